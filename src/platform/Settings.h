#pragma once

#include <filesystem>
#include <map>
#include <set>
#include <string>

namespace soar {

/// Addresses, keys and tuning read from settings files and the command line.
/// Values are kept as text and converted on each read, so a file's 2 and a
/// flag's "2" are the same value.
class Settings {
public:
    /// A JSON object of text, number and true/false values; its keys override
    /// those of earlier files. A missing optional file is not an error. On any
    /// problem returns false, applies none of the file's keys, and LastError
    /// holds one line naming the file.
    bool LoadFile(const std::filesystem::path& file, bool required);
    /// From --set key=value; overrides every file, whenever it is loaded.
    void Set(const std::string& key, const std::string& value);

    /// A value of the wrong kind (GetInt of "abc") gives the fallback and logs
    /// one line naming the key, once per key and kind.
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    int GetInt(const std::string& key, int fallback = 0) const;
    float GetFloat(const std::string& key, float fallback = 0) const;
    /// true/false or 1/0, in any case.
    bool GetBool(const std::string& key, bool fallback = false) const;
    bool Has(const std::string& key) const;

    /// Empty after a LoadFile that succeeded.
    const std::string& LastError() const { return lastError; }

private:
    void ReportWrongKind(const std::string& key, const std::string& value, const char* kind,
                         const std::string& fallback) const;

    const std::string* Find(const std::string& key) const;

    std::map<std::string, std::string> values;
    std::map<std::string, std::string> overrides;
    std::string lastError;
    mutable std::set<std::string> reported;
};

}  // namespace soar
