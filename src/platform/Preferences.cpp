#include "platform/Preferences.h"

#include "platform/Log.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <fcntl.h>
#include <nlohmann/json.hpp>
#include <sys/stat.h>
#include <unistd.h>

namespace soar {

namespace {

using json = nlohmann::json;
using Store = std::map<std::string, std::variant<int, std::string>>;

enum class ReadResult { Ok, Missing, Unreadable, Damaged };

std::filesystem::path WithSuffix(const std::filesystem::path& file, const char* suffix)
{
    std::filesystem::path result = file;
    result += suffix;
    return result;
}

std::string ErrnoText(int error) { return std::strerror(error); }

std::string KindOf(const json& value)
{
    if (value.is_number_float())
        return "a fraction";
    if (value.is_boolean())
        return "true or false";
    if (value.is_null())
        return "null";
    return std::string("an ") + value.type_name(); // array, object
}

// Reads the whole file; false with errno set on failure.
bool ReadAll(const std::filesystem::path& file, std::string& text)
{
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    char buffer[8192];
    for (;;) {
        const ssize_t count = ::read(fd, buffer, sizeof buffer);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0) {
            const int error = errno;
            ::close(fd);
            errno = error;
            return false;
        }
        if (count == 0)
            break;
        text.append(buffer, std::size_t(count));
    }
    ::close(fd);
    return true;
}

bool WriteAll(int fd, const std::string& text)
{
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR)
            continue;
        if (count < 0)
            return false;
        done += std::size_t(count);
    }
    return true;
}

// Fills `store` only when the whole file is good; otherwise `problem` says why.
ReadResult ReadStore(const std::filesystem::path& file, Store& store, std::string& problem)
{
    std::string text;
    if (!ReadAll(file, text)) {
        if (errno == ENOENT)
            return ReadResult::Missing;
        problem = ErrnoText(errno);
        return ReadResult::Unreadable;
    }
    if (text.empty()) {
        problem = "the file is empty";
        return ReadResult::Damaged;
    }
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& error) {
        problem = "parse error at byte " + std::to_string(error.byte);
        return ReadResult::Damaged;
    } catch (const std::exception& error) {
        problem = error.what();
        return ReadResult::Damaged;
    }
    if (!document.is_object()) {
        problem = (document.is_string() || document.is_number() ? "it holds a single value" : "it holds " + KindOf(document))
            + ", not an object";
        return ReadResult::Damaged;
    }
    Store result;
    for (const auto& [key, value] : document.items()) {
        if (value.is_string()) {
            result[key] = value.get<std::string>();
        } else if (value.is_number_unsigned()) {
            if (value.get<std::uint64_t>() > std::uint64_t(INT_MAX)) {
                problem = "key '" + key + "' holds " + value.dump() + ", beyond an integer's range";
                return ReadResult::Damaged;
            }
            result[key] = int(value.get<std::uint64_t>());
        } else if (value.is_number_integer()) {
            const std::int64_t number = value.get<std::int64_t>();
            if (number < INT_MIN || number > INT_MAX) {
                problem = "key '" + key + "' holds " + value.dump() + ", beyond an integer's range";
                return ReadResult::Damaged;
            }
            result[key] = int(number);
        } else {
            problem = "key '" + key + "' holds " + KindOf(value) + ", not an integer or a text";
            return ReadResult::Damaged;
        }
    }
    store = std::move(result);
    return ReadResult::Ok;
}

} // namespace

Preferences::Preferences(std::filesystem::path file) : file(std::move(file)) {}

bool Preferences::Load()
{
    try {
        Store loaded;
        std::string problem;
        const ReadResult result = ReadStore(file, loaded, problem);
        if (result == ReadResult::Ok) {
            values = std::move(loaded);
            return true;
        }

        const std::filesystem::path backup = WithSuffix(file, ".bak");
        Store fromBackup;
        std::string backupProblem;
        const ReadResult backupResult = ReadStore(backup, fromBackup, backupProblem);
        const bool backupGood = backupResult == ReadResult::Ok;
        values = backupGood ? std::move(fromBackup) : Store{};

        std::string start = backupGood ? "starting from the backup " + backup.string() : "starting empty";
        if (backupResult == ReadResult::Damaged || backupResult == ReadResult::Unreadable)
            start += " (the backup " + backup.string() + " is unusable too: " + backupProblem + ")";

        switch (result) {
        case ReadResult::Missing:
            // A first run is silent; a crash between the two renames of a save
            // leaves only the backup, which is a complete earlier save.
            if (backupResult != ReadResult::Missing)
                Log::Write("prefs: " + file.string() + " is missing; " + start);
            return backupResult == ReadResult::Ok || backupResult == ReadResult::Missing;
        case ReadResult::Unreadable:
            Log::Write("prefs: cannot read " + file.string() + " (" + problem + "); " + start);
            return false;
        case ReadResult::Damaged: {
            const std::filesystem::path damaged = WithSuffix(file, ".damaged");
            std::string aside = "kept it as " + damaged.string();
            if (::rename(file.c_str(), damaged.c_str()) != 0)
                aside = "could not move it to " + damaged.string() + " (" + ErrnoText(errno) + ")";
            Log::Write("prefs: " + file.string() + " is damaged (" + problem + "); " + aside + ", " + start);
            return false;
        }
        case ReadResult::Ok:
            break;
        }
        return false;
    } catch (const std::exception& error) {
        Log::Write("prefs: cannot load " + file.string() + " (" + error.what() + ")");
        return false;
    }
}

int Preferences::GetInt(const std::string& key, int fallback) const
{
    const auto found = values.find(key);
    if (found == values.end())
        return fallback;
    const int* value = std::get_if<int>(&found->second);
    return value ? *value : fallback;
}

std::string Preferences::GetString(const std::string& key, const std::string& fallback) const
{
    const auto found = values.find(key);
    if (found == values.end())
        return fallback;
    const std::string* value = std::get_if<std::string>(&found->second);
    return value ? *value : fallback;
}

void Preferences::SetInt(const std::string& key, int value) { values[key] = value; }

void Preferences::SetString(const std::string& key, const std::string& value) { values[key] = value; }

bool Preferences::HasKey(const std::string& key) const { return values.count(key) != 0; }

void Preferences::DeleteKey(const std::string& key) { values.erase(key); }

void Preferences::DeleteAll() { values.clear(); }

bool Preferences::Save()
{
    const auto fail = [this](const std::string& why) {
        Log::Write("prefs: could not save " + file.string() + " (" + why + ")");
        return false;
    };
    try {
        json document = json::object();
        for (const auto& [key, value] : values) {
            if (const int* number = std::get_if<int>(&value))
                document[key] = *number;
            else
                document[key] = std::get<std::string>(value);
        }
        // Invalid UTF-8 in a text would make dump throw; replace it instead.
        const std::string text = document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";

        const std::filesystem::path temp = WithSuffix(file, ".tmp");
        const std::filesystem::path backup = WithSuffix(file, ".bak");
        const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (fd < 0)
            return fail("cannot create " + temp.string() + ": " + ErrnoText(errno));
        if (!WriteAll(fd, text) || ::fsync(fd) != 0) {
            const int error = errno;
            ::close(fd);
            ::unlink(temp.c_str());
            return fail("cannot write " + temp.string() + ": " + ErrnoText(error));
        }
        if (::close(fd) != 0) {
            const int error = errno;
            ::unlink(temp.c_str());
            return fail("cannot write " + temp.string() + ": " + ErrnoText(error));
        }

        const bool hadFile = ::rename(file.c_str(), backup.c_str()) == 0;
        if (!hadFile && errno != ENOENT) {
            const int error = errno;
            ::unlink(temp.c_str());
            return fail("cannot move the old file to " + backup.string() + ": " + ErrnoText(error));
        }
        if (::rename(temp.c_str(), file.c_str()) != 0) {
            const int error = errno;
            if (hadFile)
                ::rename(backup.c_str(), file.c_str());
            ::unlink(temp.c_str());
            return fail("cannot rename " + temp.string() + ": " + ErrnoText(error));
        }

        // The renames are durable only once the folder itself is flushed.
        std::filesystem::path folder = file.parent_path();
        if (folder.empty())
            folder = ".";
        const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (folderFd < 0)
            return fail("cannot open the folder to flush it: " + ErrnoText(errno));
        const bool flushed = ::fsync(folderFd) == 0 || errno == EINVAL;
        const int error = errno;
        ::close(folderFd);
        if (!flushed)
            return fail("cannot flush the folder: " + ErrnoText(error));
        return true;
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

} // namespace soar
