/*
 * Merges flat JSON settings files and single overrides into one text lookup that typed getters
 * convert on demand. Loading reads the file with a size cap, checks that every entry is a simple
 * value, and only then merges it into the shared map. Lookups try the overrides before the file
 * values, and every getter goes through that one search. A missing key quietly yields the caller's
 * fallback, while text that doesn't convert yields it with a log line.
 */
#include "platform/Settings.h"

#include "platform/Log.h"
#include "platform/ReadFile.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstring>
#include <nlohmann/json.hpp>
#include <sstream>

namespace soar {

namespace {

using json = nlohmann::json;

// Far more than any settings file needs; a bigger one is a mistake, not settings.
constexpr std::size_t maxFileBytes = 1 << 20;

// Accepts text only if the number uses up all of it: "12" passes, while "12abc" stops at the a and
// fails, as do "", " 12" and "+12". A value out of range for Number fails too. The out value may
// be written even on failure (12 for "12abc"), so check the result first.
template <typename Number>
bool ParseWhole(const std::string& text, Number& out) {
    const char* end = text.data() + text.size();
    const auto [last, error] = std::from_chars(text.data(), end, out);
    return error == std::errc() && last == end && !text.empty();
}

std::string Described(const json& value) {
    if (value.is_array()) return "an array";
    if (value.is_object()) return "an object";
    if (value.is_string()) return "a single text";
    if (value.is_boolean()) return "a single true or false";
    if (value.is_null()) return "null";
    return "a single number";
}

std::string FormatFloat(float value) {
    std::ostringstream out;
    out << value;
    return out.str();
}

}  // namespace

bool Settings::LoadFile(const std::filesystem::path& file, bool required) {
    lastError.clear();
    try {
        std::string text;
        std::string problem;
        switch (ReadRegularFile(file, maxFileBytes, text, problem)) {
            case FileRead::Ok: break;
            case FileRead::Missing:
                // An optional file that is absent counts as success and leaves earlier values as
                // they are.
                if (!required) return true;
                lastError = "settings: cannot read " + file.string() + " (no such file)";
                return false;
            case FileRead::Unreadable:
            case FileRead::NotAFile:
            case FileRead::TooLarge:
                lastError = "settings: cannot read " + file.string() + " (" + problem + ")";
                return false;
        }

        const auto damaged = [&](const std::string& why) {
            lastError = "settings: " + file.string() + " is damaged (" + why + ")";
            return false;
        };
        json document;
        try {
            document = json::parse(text);
        } catch (const json::parse_error& error) {
            return damaged(text.empty() ? "the file is empty" : "parse error at byte " + std::to_string(error.byte));
        }
        // Needed before the loop: items() also walks arrays, so [5, 6] would otherwise load as
        // keys "0" and "1".
        if (!document.is_object()) return damaged("it holds " + Described(document) + ", not an object");

        // Entries gather here first, so a bad one late in the file returns before the shared map
        // is touched.
        std::map<std::string, std::string> loaded;
        for (const auto& [key, value] : document.items()) {
            if (value.is_string()) loaded[key] = value.get<std::string>();
            else if (value.is_boolean()) loaded[key] = value.get<bool>() ? "true" : "false";
            else if (value.is_number()) loaded[key] = value.dump();
            else
                return damaged("key '" + key + "' holds " + Described(value) +
                               "; values must be text, numbers or true/false");
        }
        for (auto& [key, value] : loaded) values[key] = std::move(value);
        return true;
    } catch (const std::exception& error) {
        lastError = "settings: cannot load " + file.string() + " (" + error.what() + ")";
        return false;
    }
}

void Settings::Set(const std::string& key, const std::string& value) { overrides[key] = value; }

// The pointer leads into the map's own string, so a later Set or LoadFile can change the text
// behind it. Null means that neither map has the key.
const std::string* Settings::Find(const std::string& key) const {
    if (const auto found = overrides.find(key); found != overrides.end()) return &found->second;
    if (const auto found = values.find(key); found != values.end()) return &found->second;
    return nullptr;
}

bool Settings::Has(const std::string& key) const { return Find(key) != nullptr; }

std::string Settings::GetString(const std::string& key, const std::string& fallback) const {
    const std::string* value = Find(key);
    return value ? *value : fallback;
}

int Settings::GetInt(const std::string& key, int fallback) const {
    const std::string* text = Find(key);
    if (!text) return fallback;
    int value = 0;
    if (ParseWhole(*text, value)) return value;
    ReportWrongKind(key, *text, "an integer", std::to_string(fallback));
    return fallback;
}

float Settings::GetFloat(const std::string& key, float fallback) const {
    const std::string* text = Find(key);
    if (!text) return fallback;
    float value = 0;
    // from_chars reads "inf" and "nan" as valid floats; the finite check sends them to the
    // fallback.
    if (ParseWhole(*text, value) && std::isfinite(value)) return value;
    ReportWrongKind(key, *text, "a number", FormatFloat(fallback));
    return fallback;
}

bool Settings::GetBool(const std::string& key, bool fallback) const {
    const std::string* text = Find(key);
    if (!text) return fallback;
    std::string lower = *text;
    // The unsigned char parameter matters: tolower is undefined for negative values, which plain
    // char can give for non-ASCII bytes.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    if (lower == "true" || lower == "1") return true;
    if (lower == "false" || lower == "0") return false;
    ReportWrongKind(key, *text, "true or false", fallback ? "true" : "false");
    return fallback;
}

void Settings::ReportWrongKind(const std::string& key, const std::string& value, const char* kind,
                               const std::string& fallback) const {
    // The set is never cleared, so a second bad value for the same key and kind stays silent.
    if (!reported.insert(key + '\n' + kind).second) return;
    Log::Write("settings: '" + key + "' is '" + value + "', not " + kind + "; using " + fallback);
}

}  // namespace soar
