#include "platform/Preferences.h"

#ifdef __EMSCRIPTEN__
// Copies the saves to the browser's storage, one copy at a time (web/library.js).
extern "C" void soarloop_store_saves();
#endif

#include "platform/Log.h"
#include "platform/ReadFile.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <nlohmann/json.hpp>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <utility>
#include <string_view>
#include <vector>

namespace soar {

namespace {

using json = nlohmann::json;
using Store = std::map<std::string, std::variant<int, std::string>>;

enum class ReadResult { Ok, Missing, Unreadable, NotAFile, Damaged };

struct ReadOutcome {
    ReadResult result = ReadResult::Ok;
    std::string problem;
    /// One entry per value of the wrong kind that was left out.
    std::vector<std::string> dropped;
};

std::filesystem::path WithSuffix(const std::filesystem::path& file, const std::string& suffix) {
    std::filesystem::path result = file;
    result += suffix;
    return result;
}

std::string ErrnoText(int error) { return std::strerror(error); }

std::string KindOf(const json& value) {
    if (value.is_number_float()) return "a fraction";
    if (value.is_boolean()) return "true or false";
    if (value.is_null()) return "null";
    return std::string("an ") + value.type_name();  // array, object
}

bool WriteAll(int fd, const std::string& text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return false;
        done += std::size_t(count);
    }
    return true;
}

// Fills `store` only when the file is good; a value of the wrong kind is left
// out and named in `dropped`, the others are kept.
ReadOutcome ReadStore(const Preferences::OpenFunction& open, const std::filesystem::path& file, Store& store) {
    ReadOutcome outcome;
    std::string text;
    switch (ReadRegularFile(file, Preferences::maxFileBytes, text, outcome.problem, open)) {
        case FileRead::Ok: break;
        case FileRead::Missing: outcome.result = ReadResult::Missing; return outcome;
        case FileRead::Unreadable: outcome.result = ReadResult::Unreadable; return outcome;
        case FileRead::NotAFile: outcome.result = ReadResult::NotAFile; return outcome;
        case FileRead::TooLarge: outcome.result = ReadResult::Damaged; return outcome;  // no save of ours
    }
    outcome.result = ReadResult::Damaged;
    if (text.empty()) {
        outcome.problem = "the file is empty";
        return outcome;
    }
    json document;
    try {
        document = json::parse(text);
    } catch (const json::parse_error& error) {
        outcome.problem = "parse error at byte " + std::to_string(error.byte);
        return outcome;
    } catch (const std::exception& error) {
        outcome.problem = error.what();
        return outcome;
    }
    if (!document.is_object()) {
        outcome.problem = (document.is_string() || document.is_number() ? "it holds a single value"
                                                                        : "it holds " + KindOf(document)) +
                          ", not an object";
        return outcome;
    }
    Store result;
    for (const auto& [key, value] : document.items()) {
        if (value.is_string()) {
            result[key] = value.get<std::string>();
        } else if (value.is_number_integer()) {
            const bool fits = value.is_number_unsigned()
                                  ? value.get<std::uint64_t>() <= std::uint64_t(INT_MAX)
                                  : value.get<std::int64_t>() >= INT_MIN && value.get<std::int64_t>() <= INT_MAX;
            if (fits) result[key] = int(value.get<std::int64_t>());
            else outcome.dropped.push_back("key '" + key + "' holds " + value.dump() + ", beyond an integer's range");
        } else {
            std::string shown = value.dump(-1, ' ', false, json::error_handler_t::replace);
            if (shown.size() > 40) shown = shown.substr(0, 40) + "...";
            outcome.dropped.push_back("key '" + key + "' holds " + KindOf(value) + " (" + shown +
                                      "), not an integer or a text");
        }
    }
    store = std::move(result);
    outcome.result = ReadResult::Ok;
    return outcome;
}

// Renames without ever replacing what is at `to`.
bool RenameNoReplace(const std::filesystem::path& from, const std::filesystem::path& to) {
#ifdef RENAME_NOREPLACE
    if (::renameat2(AT_FDCWD, from.c_str(), AT_FDCWD, to.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // A file system without the flag: check first, then rename.
    struct stat info {};
    if (::lstat(to.c_str(), &info) == 0) {
        errno = EEXIST;
        return false;
    }
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// Moves `path` to the first free one of PATH.damaged, PATH.damaged.2, … so
// that no earlier damaged file is replaced. Gives the new name, or "" with the reason in `why`.
std::filesystem::path SetAside(const std::filesystem::path& path, std::string& why) {
    for (int number = 1; number <= 1000; ++number) {
        const std::filesystem::path aside =
            WithSuffix(path, number == 1 ? ".damaged" : ".damaged." + std::to_string(number));
        if (RenameNoReplace(path, aside)) return aside;
        if (errno != EEXIST && errno != ENOTEMPTY) {
            why = ErrnoText(errno);
            return {};
        }
    }
    why = "too many damaged files beside it";
    return {};
}

bool IsFolder(const std::filesystem::path& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

// Temporary files of saves that a crash cut short ("NAME.tmp.XXXXXX"): the preferences' own and those of
// the files saved beside them (recorded runs); only the holder of the lock clears them. Other files'
// look-alikes stay.
void RemoveStaleTemps(const std::filesystem::path& file) {
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    const std::string prefs = file.filename().string();
    constexpr std::size_t kTail = std::string_view(".tmp.XXXXXX").size();
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string name = entry.path().filename().string();
        if (name.size() <= kTail || name.compare(name.size() - kTail, 5, ".tmp.") != 0) continue;
        const std::string saved = name.substr(0, name.size() - kTail);
        const bool ours = saved == prefs || saved.ends_with(".rec") || saved.ends_with(".ghost");
        if (ours && !IsFolder(entry.path())) ::unlink(entry.path().c_str());
    }
}

// The atomic save: a temporary file of its own beside `file`, written and flushed, the old file kept as
// `backup` (none when empty), the new one renamed into place and the folder flushed.
bool WriteAtomically(const std::filesystem::path& file, const std::string& text, const std::filesystem::path& backup,
                     const std::function<bool(const std::string&)>& fail) {
    // A name of its own, created afresh: never a file or link someone else put there.
    std::string tempName = WithSuffix(file, ".tmp.XXXXXX").string();
    const int fd = ::mkostemp(tempName.data(), O_CLOEXEC);
    const std::filesystem::path temp = tempName;
    if (fd < 0) return fail("cannot create " + temp.string() + ": " + ErrnoText(errno));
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

    // A folder in either place would stop every save; it is kept, out of the way.
    for (const std::filesystem::path& path : {file, backup}) {
        std::string why;
        if (!path.empty() && IsFolder(path) && SetAside(path, why).empty()) {
            ::unlink(temp.c_str());
            return fail("a folder is in the way at " + path.string() + " and cannot be moved aside: " + why);
        }
    }

    const bool hadFile = !backup.empty() && ::rename(file.c_str(), backup.c_str()) == 0;
    if (!backup.empty() && !hadFile && errno != ENOENT) {
        const int error = errno;
        ::unlink(temp.c_str());
        return fail("cannot move the old file to " + backup.string() + ": " + ErrnoText(error));
    }
    if (::rename(temp.c_str(), file.c_str()) != 0) {
        const int error = errno;
        if (hadFile) ::rename(backup.c_str(), file.c_str());
        ::unlink(temp.c_str());
        return fail("cannot rename " + temp.string() + ": " + ErrnoText(error));
    }

    // The renames are durable only once the folder itself is flushed.
    std::filesystem::path folder = file.parent_path();
    if (folder.empty()) folder = ".";
    const int folderFd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (folderFd < 0) return fail("cannot open the folder to flush it: " + ErrnoText(errno));
    const bool flushed = ::fsync(folderFd) == 0 || errno == EINVAL;
    const int error = errno;
    ::close(folderFd);
    if (!flushed) return fail("cannot flush the folder: " + ErrnoText(error));
    return true;
}

}  // namespace

struct Preferences::Job {
    std::filesystem::path target;
    std::string bytes;
    std::filesystem::path backup;  // none when empty
    bool remove = false;
};

namespace {

bool DoJob(const std::filesystem::path& target, const std::string& bytes, const std::filesystem::path& backup,
           bool remove) {
    if (remove) return !IsFolder(target) && ::unlink(target.c_str()) == 0;
    const auto fail = [&target](const std::string& why) {
        Log::Write("prefs: could not save " + target.string() + " (" + why + ")");
        return false;
    };
    try {
        return WriteAtomically(target, bytes, backup, fail);
    } catch (const std::exception& error) {
        return fail(error.what());
    }
}

}  // namespace

struct Preferences::Writer {
    std::mutex mutex;
    std::condition_variable wake;
    std::condition_variable idle;
    std::deque<Job> queue;
    bool busy = false;
    bool stopping = false;
    bool failed = false;
    std::thread thread;

    Writer() : thread([this] { Run(); }) {}

    ~Writer() {
        {
            std::lock_guard lock(mutex);
            stopping = true;
        }
        wake.notify_one();
        thread.join();
    }

    void Add(Job job) {
        {
            std::lock_guard lock(mutex);
            // Only the newest waiting job may be replaced: the files still reach the disk in the order
            // they were saved, each state of them one the game really had.
            Job* last = queue.empty() ? nullptr : &queue.back();
            if (last && !last->remove && !job.remove && last->target == job.target) *last = std::move(job);
            else queue.push_back(std::move(job));
        }
        wake.notify_one();
    }

    bool Flush() {
        std::unique_lock lock(mutex);
        idle.wait(lock, [this] { return queue.empty() && !busy; });
        return !std::exchange(failed, false);
    }

    void Run() {
        std::unique_lock lock(mutex);
        for (;;) {
            wake.wait(lock, [this] { return stopping || !queue.empty(); });
            if (queue.empty()) return;  // stopping, and nothing left to write
            Job job = std::move(queue.front());
            queue.pop_front();
            busy = true;
            lock.unlock();
            // A removal of a file that is not there has nothing to report.
            const bool ok = DoJob(job.target, job.bytes, job.backup, job.remove) || job.remove;
            lock.lock();
            busy = false;
            failed = failed || !ok;
            if (queue.empty()) idle.notify_all();
        }
    }
};

namespace {

// One writer for the process, alive while a store uses it: a store that reads a file waits for whatever
// another store of this process is still writing.
std::mutex sharedWriterMutex;
std::weak_ptr<Preferences::Writer> sharedWriter;

}  // namespace

void Preferences::WriteInBackground() {
#ifndef __EMSCRIPTEN__
    if (writer) return;
    std::lock_guard lock(sharedWriterMutex);
    writer = sharedWriter.lock();
    if (!writer) {
        writer = std::make_shared<Writer>();
        sharedWriter = writer;
    }
#endif
}

bool Preferences::Flush() {
    if (writer) return writer->Flush();
    std::shared_ptr<Writer> other;
    {
        std::lock_guard lock(sharedWriterMutex);
        other = sharedWriter.lock();
    }
    if (other) other->Flush();
    return true;
}

Preferences::Preferences(std::filesystem::path file, OpenFunction open)
    : file(std::move(file)), open(std::move(open)) {}

Preferences::~Preferences() {
    // The queued saves reach the disk while the lock is still held.
    if (writer) writer->Flush();
    writer.reset();
    if (lockFd >= 0) ::close(lockFd);
}

bool Preferences::TakeLock() {
    if (lockTried) return !lockedOut;
    lockTried = true;
    const std::filesystem::path lock = WithSuffix(file, ".lock");
    const int fd = ::open(lock.c_str(), O_RDWR | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0600);
    if (fd < 0) return true;  // an unwritable folder: the saves will say so
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        const int error = errno;
        ::close(fd);
        if (error != EWOULDBLOCK) return true;
        lockedOut = true;
        readOnly = true;
        Log::Write("prefs: another copy of the game is using " + file.string() +
                   "; this one reads it but saves nothing");
        return false;
    }
    lockFd = fd;
    return true;
}

bool Preferences::Load() {
    // What is read back must be what was saved, and no temporary file of a save on its way may be cleared.
    Flush();
    try {
        const bool ownFolder = TakeLock();
        if (ownFolder && lockFd >= 0) RemoveStaleTemps(file);

        const auto logDropped = [](const std::filesystem::path& from, const std::vector<std::string>& dropped) {
            for (const std::string& entry : dropped)
                Log::Write("prefs: " + from.string() + ": dropped " + entry + "; kept the other values");
        };
        // Keeps a file that is no save aside, so that saves neither fail on it nor replace it.
        const auto putAside = [ownFolder](const std::filesystem::path& path) {
            if (!ownFolder) return std::string("left it in place");
            std::string why;
            const std::filesystem::path aside = SetAside(path, why);
            return aside.empty() ? "could not move it aside (" + why + ")" : "kept it as " + aside.string();
        };

        Store loaded;
        const ReadOutcome main = ReadStore(open, file, loaded);
        if (main.result == ReadResult::Ok) {
            values = std::move(loaded);
            logDropped(file, main.dropped);
            return main.dropped.empty();
        }

        const std::filesystem::path backup = WithSuffix(file, ".bak");
        Store fromBackup;
        const ReadOutcome second = ReadStore(open, backup, fromBackup);
        const bool backupGood = second.result == ReadResult::Ok;
        values = backupGood ? std::move(fromBackup) : Store{};

        std::string start = backupGood ? "starting from the backup " + backup.string() : "starting empty";
        if (second.result == ReadResult::Damaged || second.result == ReadResult::NotAFile)
            start += " (the backup " + backup.string() + " is unusable too: " + second.problem + "; " +
                     putAside(backup) + ")";
        // Both an unreadable save and an unreadable backup may hold the only progress there is.
        if (main.result == ReadResult::Unreadable || second.result == ReadResult::Unreadable) {
            if (second.result == ReadResult::Unreadable)
                start += " (cannot read the backup " + backup.string() + " either: " + second.problem + ")";
            start += "; saving nothing, so that it is not overwritten";
            readOnly = true;
        }

        bool good = false;
        switch (main.result) {
            case ReadResult::Missing:
                // A first run is silent; a crash between the two renames of a save
                // leaves only the backup, which is a complete earlier save.
                if (second.result != ReadResult::Missing)
                    Log::Write("prefs: " + file.string() + " is missing; " + start);
                good = second.result == ReadResult::Ok || second.result == ReadResult::Missing;
                break;
            case ReadResult::Unreadable:
                Log::Write("prefs: cannot read " + file.string() + " (" + main.problem + "); " + start);
                break;
            case ReadResult::NotAFile:
                Log::Write("prefs: " + file.string() + " is no save (" + main.problem + "); " + putAside(file) + ", " +
                           start);
                break;
            case ReadResult::Damaged:
                Log::Write("prefs: " + file.string() + " is damaged (" + main.problem + "); " + putAside(file) + ", " +
                           start);
                break;
            case ReadResult::Ok: break;
        }
        logDropped(backup, second.dropped);
        return good && second.dropped.empty();
    } catch (const std::exception& error) {
        Log::Write("prefs: cannot load " + file.string() + " (" + error.what() + ")");
        return false;
    }
}

int Preferences::GetInt(const std::string& key, int fallback) const {
    const auto found = values.find(key);
    if (found == values.end()) return fallback;
    const int* value = std::get_if<int>(&found->second);
    return value ? *value : fallback;
}

std::string Preferences::GetString(const std::string& key, const std::string& fallback) const {
    const auto found = values.find(key);
    if (found == values.end()) return fallback;
    const std::string* value = std::get_if<std::string>(&found->second);
    return value ? *value : fallback;
}

void Preferences::SetInt(const std::string& key, int value) { values[key] = value; }

void Preferences::SetString(const std::string& key, const std::string& value) { values[key] = value; }

bool Preferences::HasKey(const std::string& key) const { return values.count(key) != 0; }

std::vector<std::string> Preferences::Keys() const {
    std::vector<std::string> keys;
    for (const auto& entry : values) keys.push_back(entry.first);
    return keys;
}

void Preferences::DeleteKey(const std::string& key) { values.erase(key); }

void Preferences::DeleteAll() { values.clear(); }

bool Preferences::Write(Job job) {
    if (writer) {
        writer->Add(std::move(job));
        return true;
    }
    if (!DoJob(job.target, job.bytes, job.backup, job.remove)) return false;
#ifdef __EMSCRIPTEN__
    // The browser's storage holds only what is copied to it: every save goes there at once.
    soarloop_store_saves();
#endif
    return true;
}

bool Preferences::Save() {
    const auto fail = [this](const std::string& why) {
        Log::Write("prefs: could not save " + file.string() + " (" + why + ")");
        return false;
    };
    if (!TakeLock() || readOnly) return false;
    std::string text;
    try {
        json document = json::object();
        for (const auto& [key, value] : values) {
            if (const int* number = std::get_if<int>(&value)) document[key] = *number;
            else document[key] = std::get<std::string>(value);
        }
        // Invalid UTF-8 in a text would make dump throw; replace it instead.
        text = document.dump(2, ' ', false, json::error_handler_t::replace) + "\n";
    } catch (const std::exception& error) {
        return fail(error.what());
    }
    if (text.size() > maxFileBytes)
        return fail("it would be " + std::to_string(text.size()) + " bytes, more than the " +
                    std::to_string(maxFileBytes) + " a save may hold");
    return Write({file, std::move(text), WithSuffix(file, ".bak")});
}

bool Preferences::SaveFile(const std::string& name, const std::string& bytes) {
    const std::filesystem::path target = file.parent_path() / name;
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') {
        Log::Write("prefs: could not save " + target.string() + " (not a file name of ours)");
        return false;
    }
    if (!TakeLock() || readOnly) return false;
    return Write({target, bytes, {}});
}

bool Preferences::RemoveFile(const std::string& name) {
    if (name.empty() || name.find('/') != std::string::npos || name[0] == '.') return false;
    if (!TakeLock() || readOnly) return false;
    return Write({file.parent_path() / name, {}, {}, true});
}

}  // namespace soar
