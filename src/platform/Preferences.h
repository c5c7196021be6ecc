#pragma once

#include <filesystem>
#include <map>
#include <string>
#include <variant>

namespace soar {

/// The saved key-value store: each key holds either an integer or a text.
/// Setting one kind replaces the other; reading a key as the kind it does not
/// hold gives the fallback, as for a missing key. Nothing reaches the disk
/// until Save. No function here throws.
class Preferences {
public:
    explicit Preferences(std::filesystem::path file);

    /// Replaces the store with the file's contents. A missing file is a first
    /// run: the store starts from FILE.bak when that holds a good save, else
    /// empty. A damaged file is moved to FILE.damaged with one log line, and the
    /// store starts from FILE.bak or empty. False when the file was damaged or
    /// could not be read.
    bool Load();

    int GetInt(const std::string& key, int fallback = 0) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    void SetInt(const std::string& key, int value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    /// Atomic: a crash at any point leaves the previous save or this one,
    /// never a mix. The replaced file is kept as FILE.bak. On failure logs one
    /// line, returns false and keeps the store as it was.
    bool Save();

    const std::filesystem::path& File() const { return file; }

private:
    using Value = std::variant<int, std::string>;

    std::filesystem::path file;
    std::map<std::string, Value> values;
};

} // namespace soar
