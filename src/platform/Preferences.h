#pragma once

#include "platform/ReadFile.h"

#include <cstddef>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <variant>
#include <vector>

namespace soar {

/// The saved key-value store: each key holds either an integer or a text.
/// Setting one kind replaces the other; reading a key as the kind it does not
/// hold gives the fallback, as for a missing key. Nothing reaches the disk
/// until Save. No function here throws.
class Preferences {
public:
    /// Opens a file for reading as ::open does; tests pass one that fails.
    using OpenFunction = soar::OpenFunction;

    /// A save is never larger; a bigger file is no save of ours.
    static constexpr std::size_t maxFileBytes = 1 << 20;

    explicit Preferences(std::filesystem::path file, OpenFunction open = {});
    ~Preferences();
    Preferences(const Preferences&) = delete;
    Preferences& operator=(const Preferences&) = delete;

    /// Replaces the store with the file's contents. A missing file is a first
    /// run: the store starts from FILE.bak when that holds a good save, else
    /// empty. A damaged file, or something other than a file, is moved aside to
    /// FILE.damaged (FILE.damaged.2, .3, … when that is taken) with one log
    /// line, and the store starts from FILE.bak or empty. A value of the wrong
    /// kind is dropped with a log line naming it; the others are kept. A file
    /// that exists but cannot be read is left alone and the store becomes read
    /// only. False when anything of the file was lost, damaged or unreadable.
    bool Load();

    int GetInt(const std::string& key, int fallback = 0) const;
    std::string GetString(const std::string& key, const std::string& fallback = "") const;
    void SetInt(const std::string& key, int value);
    void SetString(const std::string& key, const std::string& value);
    bool HasKey(const std::string& key) const;
    /// Every key held, in order.
    std::vector<std::string> Keys() const;
    void DeleteKey(const std::string& key);
    void DeleteAll();

    /// Atomic: a crash at any point leaves the previous save or this one,
    /// never a mix. The replaced file is kept as FILE.bak. On failure logs one
    /// line, returns false and keeps the store as it was. A read-only store
    /// returns false without a line: Load said why.
    bool Save();

    /// Writes `bytes` to the file `name` beside the store with the same atomic save (without a backup),
    /// refused like Save while the store is read only. On failure logs one line and returns false.
    bool SaveFile(const std::string& name, const std::string& bytes);
    /// Removes the file `name` beside the store; nothing while the store is read only.
    bool RemoveFile(const std::string& name);

    /// From here on the disk's part of each save, removal included (the flushes and renames, which a busy
    /// disk can hold for a second), is done by a thread of this store in the order the calls were made, so
    /// that the frame never waits for it; a save still waiting when a newer one of the same file comes is
    /// replaced by it. Save, SaveFile and RemoveFile then return once the work is queued; a failure on the
    /// disk logs its line when it happens. The store's end waits for the queue. Without threads (the
    /// browser) every save stays in the call.
    void WriteInBackground();
    /// Waits for everything queued so far, by any store of the process; Load does too. False when a save
    /// of this store's writer failed since the last Flush.
    bool Flush();

    /// Saves are refused: the save on disk could not be read, or another copy
    /// of the game holds the folder (FILE.lock) and this one only reads.
    bool ReadOnly() const { return readOnly; }

    const std::filesystem::path& File() const { return file; }

    struct Writer;

private:
    using Value = std::variant<int, std::string>;

    bool TakeLock();
    struct Job;
    /// Writes in the call without a writer, else queues.
    bool Write(Job job);

    std::filesystem::path file;
    OpenFunction open;
    std::map<std::string, Value> values;
    int lockFd = -1;
    bool lockTried = false;
    bool lockedOut = false;
    bool readOnly = false;
    std::shared_ptr<Writer> writer;
};

}  // namespace soar
