/*
 * Checks the game's key-value store against real files and, in places, real processes. The usual
 * path is to fill one store and save it, let it go out of scope, disturb the folder (cut a file
 * short, block a path, deny an open, kill the saving process) and then load a second store on the
 * same path. What that store answers, the log lines it wrote and the files left in the folder are
 * compared with what the player should keep. Scopes matter here: a store that is still open keeps
 * the folder's lock, so a later one can read but not save. Saving is tested both in the call and
 * through the background writer, which should leave the same files apart from the backup.
 */
#include "platform/Log.h"
#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <fstream>
#include <future>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>

namespace soar {
namespace {

namespace fs = std::filesystem;

// googletest builds a new fixture for each test and parameter, so no test sees another's folder,
// lock or backup.
class PreferencesTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X's in place, so the pattern has to be a
        // mutable string.
        std::string pattern = (fs::temp_directory_path() / "soarloop-prefs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        file = folder / "prefs.json";
    }
    void TearDown() override {
        ::chmod(folder.c_str(), 0755);
        // With an error_code, remove_all reports a failure instead of throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The temporary stream is closed at the end of the statement, so the text can be read back on
    // the next line. Binary mode keeps the bytes as given, and an existing file is replaced.
    static void WriteText(const fs::path& path, const std::string& text) {
        std::ofstream(path, std::ios::binary) << text;
    }
public:
    // Public because FolderAfter, a free function, calls it too. A file that cannot be opened
    // reads as an empty string, the same as an empty file.
    static std::string ReadText(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

protected:
    fs::path folder;
    fs::path file;
};

// The inner block ends the first store before the second opens the file, so the values can only
// come from the disk.
TEST_F(PreferencesTest, ValuesSurviveARestart) {
    {
        Preferences prefs(file);
        EXPECT_TRUE(prefs.Load());  // first run: no file yet
        prefs.SetInt("highscore", 1234);
        prefs.SetInt("negative", -7);
        // The quotes need escaping in JSON and the last letter is two bytes of UTF-8, so both must
        // come back unchanged.
        prefs.SetString("name", "Ann \"Ace\" \xc3\xa9");
        prefs.SetString("switched", "text first");
        prefs.SetInt("switched", 5);  // the new kind replaces the old one
        prefs.SetInt("gone", 1);
        prefs.DeleteKey("gone");
        ASSERT_TRUE(prefs.Save());
    }
    Preferences restarted(file);
    ASSERT_TRUE(restarted.Load());
    EXPECT_EQ(restarted.GetInt("highscore"), 1234);
    EXPECT_EQ(restarted.GetInt("negative"), -7);
    EXPECT_EQ(restarted.GetString("name"), "Ann \"Ace\" \xc3\xa9");
    EXPECT_EQ(restarted.GetInt("switched"), 5);
    // The number replaced the text under this key, so asking for text gives the fallback. The next
    // line checks the opposite mix: text asked for as a number.
    EXPECT_EQ(restarted.GetString("switched", "none"), "none");
    EXPECT_EQ(restarted.GetInt("name", -1), -1);
    EXPECT_FALSE(restarted.HasKey("gone"));
    EXPECT_EQ(restarted.GetInt("gone", 42), 42);

    // The emptied store has to be saved before the third store can see that the keys are gone.
    restarted.DeleteAll();
    ASSERT_TRUE(restarted.Save());
    Preferences cleared(file);
    ASSERT_TRUE(cleared.Load());
    EXPECT_FALSE(cleared.HasKey("highscore"));
    EXPECT_FALSE(cleared.HasKey("name"));
}

// The reason is a piece of text that the one log line must contain. Without keepBackup the test
// deletes the backup first, so the load has nothing to fall back on.
struct DamageCase {
    const char* contents;
    bool keepBackup;
    const char* reason;
};

class DamagedPreferences : public PreferencesTest, public testing::WithParamInterface<DamageCase> {};

// Level 1 is in the backup and level 2 in the save, so the number loaded tells where it came from:
// 1 is the backup, -1 an empty store.
TEST_P(DamagedPreferences, AreSetAsideAndTheBackupOrDefaultsUsed) {
    const DamageCase& damage = GetParam();
    {
        Preferences prefs(file);
        prefs.SetInt("level", 1);
        ASSERT_TRUE(prefs.Save());
        prefs.SetInt("level", 2);  // the first save becomes the backup
        ASSERT_TRUE(prefs.Save());
    }
    if (!damage.keepBackup) fs::remove(fs::path(file.string() + ".bak"));
    WriteText(file, damage.contents);

    Preferences prefs(file);
    Log::Capture log;
    EXPECT_FALSE(prefs.Load());

    // Some of the damaged texts still show level 2 to a reader. Getting 1 or -1 proves that
    // nothing was salvaged from them.
    EXPECT_EQ(prefs.GetInt("level", -1), damage.keepBackup ? 1 : -1);
    EXPECT_EQ(ReadText(file.string() + ".damaged"), damage.contents);
    // The damaged file was moved, not copied, so its old path is free for the next save.
    EXPECT_FALSE(fs::exists(file));
    // Has to be an ASSERT: the lines below index the first entry and must not run on an empty
    // list.
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string& line = log.Lines()[0];
    EXPECT_NE(line.find(file.string() + " is damaged"), std::string::npos) << line;
    EXPECT_NE(line.find(damage.reason), std::string::npos) << line;
    EXPECT_NE(line.find(damage.keepBackup ? "starting from the backup" : "starting empty"), std::string::npos) << line;

    // The next save works although the damaged file is gone.
    prefs.SetInt("level", 3);
    ASSERT_TRUE(prefs.Save());
    Preferences restarted(file);
    EXPECT_TRUE(restarted.Load());
    EXPECT_EQ(restarted.GetInt("level"), 3);
}

// The first two texts stop inside a string and fail to parse. The last two are valid JSON and are
// refused for not being an object at the top level.
INSTANTIATE_TEST_SUITE_P(Contents, DamagedPreferences,
                         testing::Values(DamageCase{"{\"level\": 2, \"name\": \"Ann", true, "parse error at byte"},
                                         DamageCase{"{\"level\": 2, \"name\": \"Ann", false, "parse error at byte"},
                                         DamageCase{"", true, "the file is empty"},
                                         DamageCase{"[1, 2, 3]", true, "an array, not an object"},
                                         DamageCase{"\"level\"", false, "a single value, not an object"}));

TEST_F(PreferencesTest, EveryDamagedFileIsKept) {
    const std::vector<std::string> damages = {"{\"first", "{\"second", "{\"third"};
    for (const std::string& damage : damages) {
        // The previous round's load moved the file away, so this writes a new one at the same
        // path.
        WriteText(file, damage);
        Preferences prefs(file);
        Log::Capture log;
        EXPECT_FALSE(prefs.Load());
        ASSERT_EQ(log.Lines().size(), 1u);
    }
    // The first damaged file takes the plain suffix and later ones count up from 2, so an earlier
    // one is not overwritten.
    EXPECT_EQ(ReadText(file.string() + ".damaged"), damages[0]);
    EXPECT_EQ(ReadText(file.string() + ".damaged.2"), damages[1]);
    EXPECT_EQ(ReadText(file.string() + ".damaged.3"), damages[2]);
    EXPECT_FALSE(fs::exists(file));
}

TEST_F(PreferencesTest, AFileTooLargeForASaveIsSetAsideUnread) {
    {
        Preferences prefs(file);
        prefs.SetInt("level", 1);
        ASSERT_TRUE(prefs.Save());
        ASSERT_TRUE(prefs.Save());  // the same save as the backup
    }
    // Well-formed, so only its size tells it apart from a save.
    const std::string huge = "{\"level\": 2, \"pad\": \"" + std::string(Preferences::maxFileBytes, 'x') + "\"}";
    // The JSON around the padding adds 23 bytes, so the file is just 23 bytes over the limit.
    WriteText(file, huge);

    Preferences prefs(file);
    Log::Capture log;
    EXPECT_FALSE(prefs.Load());
    // 1 is the backup's level; 2 would mean that the oversized file had been parsed after all.
    EXPECT_EQ(prefs.GetInt("level"), 1);
    EXPECT_FALSE(prefs.HasKey("pad"));
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("larger than " + std::to_string(Preferences::maxFileBytes) + " bytes"),
              std::string::npos)
        << log.Lines()[0];
    EXPECT_EQ(fs::file_size(file.string() + ".damaged"), huge.size());
}

// The value is raw JSON pasted into the file without quotes, so false here is a boolean, while
// "false" in quotes would be text.
struct WrongKindCase {
    const char* key;
    const char* value;
    const char* reason;
};

class WrongKindValue : public PreferencesTest, public testing::WithParamInterface<WrongKindCase> {};

// One odd value must not cost the player the rest of the progress.
TEST_P(WrongKindValue, IsDroppedAndTheOthersKept) {
    // The odd key is written between good ones, so the loader also has to keep what follows it.
    // For bestScore the text holds "bestScore": 1.5 between birdType and sfxEnabled.
    const WrongKindCase& odd = GetParam();
    const std::string contents = std::string("{\"totalDovesCollected\": 340, \"birdType\": \"owl\", \"") + odd.key +
                                 "\": " + odd.value + ", \"sfxEnabled\": \"false\"}";
    WriteText(file, contents);

    Preferences prefs(file);
    Log::Capture log;
    // Load answers false because a value was lost, although the rest is in use. The return value
    // alone therefore doesn't mean that the store is empty.
    EXPECT_FALSE(prefs.Load());
    EXPECT_EQ(prefs.GetInt("totalDovesCollected"), 340);
    EXPECT_EQ(prefs.GetString("birdType"), "owl");
    EXPECT_EQ(prefs.GetString("sfxEnabled"), "false");
    EXPECT_FALSE(prefs.HasKey(odd.key));
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string& line = log.Lines()[0];
    EXPECT_NE(line.find(std::string("dropped key '") + odd.key + "'"), std::string::npos) << line;
    EXPECT_NE(line.find(odd.reason), std::string::npos) << line;
    EXPECT_EQ(ReadText(file), contents);  // not set aside: it is the save
    EXPECT_FALSE(fs::exists(file.string() + ".damaged"));

    // A reload without complaint shows that the dropped key was not written back in its bad form.
    ASSERT_TRUE(prefs.Save());
    Preferences restarted(file);
    EXPECT_TRUE(restarted.Load());
    EXPECT_EQ(restarted.GetInt("totalDovesCollected"), 340);
}

// 99999999999 is a whole number but above 2147483647, the largest 32-bit int, so it must be
// refused and not wrapped. The bare false is dropped, while the quoted one under sfxEnabled in the
// same file is kept.
INSTANTIATE_TEST_SUITE_P(Values, WrongKindValue,
                         testing::Values(WrongKindCase{"bestScore", "1.5", "holds a fraction (1.5)"},
                                         WrongKindCase{"musicEnabled", "false", "holds true or false (false)"},
                                         WrongKindCase{"crashCount", "99999999999", "beyond an integer's range"},
                                         WrongKindCase{"sessionNumber", "null", "holds null"},
                                         WrongKindCase{"lastScoreSubmitted", "[1, 2]", "holds an array"}));

enum class InTheWay { Pipe, Folder, FolderAtBackup };

struct InTheWayCase {
    const char* name;
    InTheWay what;
};

class NotAFile : public PreferencesTest, public testing::WithParamInterface<InTheWayCase> {};

// Something other than a file where a save belongs neither hangs the start nor stops the saves.
TEST_P(NotAFile, IsSetAsideAndSavesGoOn) {
    const InTheWay what = GetParam().what;
    {
        // Two saves of the same value leave an equal save and backup, so level 1 can be found
        // whichever of the two paths is blocked afterwards.
        Preferences prefs(file);
        prefs.SetInt("level", 1);
        ASSERT_TRUE(prefs.Save());
        ASSERT_TRUE(prefs.Save());
    }
    const fs::path blocked = what == InTheWay::FolderAtBackup ? fs::path(file.string() + ".bak") : file;
    // The path must be free first, since mkfifo fails where something already exists.
    fs::remove(blocked);
    if (what == InTheWay::Pipe) {
        ASSERT_EQ(::mkfifo(blocked.c_str(), 0644), 0);
    } else {
        fs::create_directory(blocked);
        // A file inside shows later that the folder was moved whole and not emptied or replaced.
        WriteText(blocked / "keep.txt", "someone's notes");
    }

    Preferences prefs(file);
    Log::Capture log;
    // Opening a pipe for reading blocks until somebody opens it for writing. Loading on another
    // thread turns such a hang into a failed test instead of a stuck run.
    auto loading = std::async(std::launch::async, [&prefs] { return prefs.Load(); });
    if (loading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // Free the stuck reader so that the test can end.
        const int writer = ::open(blocked.c_str(), O_WRONLY | O_NONBLOCK);
        // Opening the write end briefly and closing it releases the reader, which then finds the
        // end of the file. O_NONBLOCK keeps this open itself from waiting if no reader is there.
        if (writer >= 0) ::close(writer);
        // The load must be over before the test returns, because the thread uses the local store.
        loading.wait();
        FAIL() << "loading waited on the pipe";
    }
    const bool loaded = loading.get();
    // Holds in the three cases: read from the backup when the save's path is blocked, and from the
    // save when the backup's path is.
    EXPECT_EQ(prefs.GetInt("level"), 1);
    const fs::path aside = blocked.string() + ".damaged";
    if (what == InTheWay::FolderAtBackup) {
        EXPECT_TRUE(loaded);  // the save itself is good; the backup is only needed later
    } else {
        EXPECT_FALSE(loaded);
        ASSERT_EQ(log.Lines().size(), 1u);
        EXPECT_NE(log.Lines()[0].find(what == InTheWay::Pipe ? "it is a pipe" : "it is a folder"), std::string::npos)
            << log.Lines()[0];
        EXPECT_NE(log.Lines()[0].find("kept it as " + aside.string()), std::string::npos) << log.Lines()[0];
    }

    // Two saves, because the second has to turn the first into the backup and so needs both paths
    // usable.
    for (int level : {2, 3}) {
        prefs.SetInt("level", level);
        ASSERT_TRUE(prefs.Save()) << "save of level " << level;
    }
    Preferences restarted(file);
    EXPECT_TRUE(restarted.Load());
    EXPECT_EQ(restarted.GetInt("level"), 3);
    // A pipe has no contents to compare, so its type is checked instead. Both folder cases look
    // for the note inside.
    if (what == InTheWay::Pipe) EXPECT_TRUE(fs::is_fifo(aside));
    else EXPECT_EQ(ReadText(aside / "keep.txt"), "someone's notes");
}

INSTANTIATE_TEST_SUITE_P(Things, NotAFile,
                         testing::Values(InTheWayCase{"Pipe", InTheWay::Pipe}, InTheWayCase{"Folder", InTheWay::Folder},
                                         InTheWayCase{"FolderAtBackup", InTheWay::FolderAtBackup}),
                         [](const testing::TestParamInfo<InTheWayCase>& info) { return std::string(info.param.name); });

// In the first two the save is there but cannot be opened. In the last it is missing and the
// backup, the only copy left, cannot be opened.
enum class Unreadable { SaveDenied, SaveLinkLoop, BackupDeniedSaveMissing };

struct UnreadableCase {
    const char* name;
    Unreadable how;
    bool keepBackup;
};

class UnreadablePreferences : public PreferencesTest, public testing::WithParamInterface<UnreadableCase> {};

// Root reads every file, so the lack of permission is injected at the open;
// a link that points at itself fails for every user.
TEST_P(UnreadablePreferences, AreNeverSavedOver) {
    // A file that exists but cannot be read may still hold good progress, so the store must go
    // read-only instead of treating it as missing or damaged.
    const UnreadableCase& unreadable = GetParam();
    const fs::path backup = file.string() + ".bak";
    {
        Preferences prefs(file);
        prefs.SetInt("bestScore", 120);
        ASSERT_TRUE(prefs.Save());
        ASSERT_TRUE(prefs.Save());
    }
    if (!unreadable.keepBackup) fs::remove(backup);
    fs::path denied;
    if (unreadable.how == Unreadable::SaveDenied) {
        denied = file;
    } else if (unreadable.how == Unreadable::SaveLinkLoop) {
        fs::remove(file);
        // The target is the bare file name, resolved in the link's own folder, so the link leads
        // back to itself and opening it fails.
        fs::create_symlink(file.filename(), file);
    } else {
        fs::remove(file);
        denied = backup;
    }
    // Joins what both files hold with the number of entries in the folder. The number catches a
    // new file under any name, such as a temporary or a set-aside one, even when both files are
    // unchanged.
    const auto snapshot = [&] {
        std::string seen;
        // A link is described by its target, because reading through the looping one would give an
        // empty text and hide a change.
        for (const fs::path& path : {file, backup})
            seen += fs::is_symlink(path) ? "link to " + fs::read_symlink(path).string() : ReadText(path);
        return seen + "|" + std::to_string(std::distance(fs::directory_iterator(folder), fs::directory_iterator()));
    };
    const std::string before = snapshot();

    // Stands in for the system's open. It sets errno before returning -1, as the real call does,
    // so the store sees an ordinary refusal. In the link case the denied path is empty and the
    // real open fails by itself.
    Preferences prefs(file, [denied](const char* path, int flags) {
        if (!denied.empty() && denied == path) {
            errno = EACCES;
            return -1;
        }
        return ::open(path, flags);
    });
    Log::Capture log;
    EXPECT_FALSE(prefs.Load());
    EXPECT_TRUE(prefs.ReadOnly());
    // 120 is expected only if a readable backup stands beside the unreadable save. In the last
    // case the backup exists but is the denied file, so the score is 0.
    const bool fromBackup = unreadable.keepBackup && unreadable.how != Unreadable::BackupDeniedSaveMissing;
    EXPECT_EQ(prefs.GetInt("bestScore"), fromBackup ? 120 : 0);

    // Two tries, so that the single log line below also shows that a refused save does not log
    // again.
    for (int score : {130, 140}) {
        prefs.SetInt("bestScore", score);
        EXPECT_FALSE(prefs.Save());
    }
    EXPECT_EQ(prefs.GetInt("bestScore"), 140);  // play goes on in memory
    ASSERT_EQ(log.Lines().size(), 1u) << "said once, at the start";
    EXPECT_NE(log.Lines()[0].find("cannot read"), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find("saving nothing"), std::string::npos) << log.Lines()[0];
    EXPECT_EQ(snapshot(), before);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UnreadablePreferences,
    testing::Values(UnreadableCase{"SaveDeniedWithBackup", Unreadable::SaveDenied, true},
                    UnreadableCase{"SaveDeniedAlone", Unreadable::SaveDenied, false},
                    UnreadableCase{"SaveIsALinkLoop", Unreadable::SaveLinkLoop, false},
                    UnreadableCase{"BackupDeniedAndSaveMissing", Unreadable::BackupDeniedSaveMissing, true}),
    [](const testing::TestParamInfo<UnreadableCase>& info) { return std::string(info.param.name); });

// The link sits at the save's name plus .tmp. A save that wrote through it would overwrite the
// other file.
TEST_F(PreferencesTest, ALinkPlantedWhereTheTemporaryFileWasIsNotFollowed) {
    const fs::path precious = folder / "precious.txt";
    WriteText(precious, "not a save");
    fs::create_symlink(precious, file.string() + ".tmp");

    Preferences prefs(file);
    prefs.SetInt("bestScore", 9);
    ASSERT_TRUE(prefs.Save());
    ASSERT_TRUE(prefs.Save());

    EXPECT_EQ(ReadText(precious), "not a save");
    // A link here would mean that the old .tmp entry itself had been renamed into the save's
    // place.
    EXPECT_FALSE(fs::is_symlink(file));
    Preferences restarted(file);
    EXPECT_TRUE(restarted.Load());
    EXPECT_EQ(restarted.GetInt("bestScore"), 9);
}

TEST_F(PreferencesTest, TemporaryFilesOfSavesACrashCutShortAreClearedAndLookAlikesKept) {
    // These names end in .tmp. and exactly six letters or digits, after the name of a file the
    // game writes.
    const std::vector<std::string> stale = {"prefs.json.tmp.Ab3xYz", "best-run.rec.tmp.q1W2e3",
                                            "daily-2026-12-23.ghost.tmp.ZZZZZZ"};
    // Near misses: a name that is not the game's, no suffix after .tmp, a suffix of eight
    // characters, and no .tmp at all.
    const std::vector<std::string> kept = {"notes.txt.tmp.ABCDEF", "best-run.rec.tmp", "best-run.rec.tmp.toolong1",
                                           "best-run.rec", "holiday.rec.bak"};
    for (const auto& name : stale) WriteText(folder / name, "half a save");
    for (const auto& name : kept) WriteText(folder / name, "someone's");
    // The word folder also has six letters, so this name fits the pattern; being a directory is
    // what must spare it.
    fs::create_directory(folder / "prefs.json.tmp.folder");

    Preferences prefs(file);
    ASSERT_TRUE(prefs.Load());
    for (const auto& name : stale) EXPECT_FALSE(fs::exists(folder / name)) << name;
    for (const auto& name : kept) EXPECT_EQ(ReadText(folder / name), "someone's") << name;
    EXPECT_TRUE(fs::is_directory(folder / "prefs.json.tmp.folder"));
}

TEST_F(PreferencesTest, ASecondCopyOnTheSameFolderReadsButDoesNotSave) {
    {
        Preferences prefs(file);
        prefs.SetInt("bestScore", 50);
        ASSERT_TRUE(prefs.Save());
    }
    // This store has to load first, since the one that holds the folder is the one that may save.
    Preferences first(file);
    ASSERT_TRUE(first.Load());
    EXPECT_FALSE(first.ReadOnly());

    Preferences second(file);
    Log::Capture log;
    // Load still succeeds because the values are whole. ReadOnly is what tells that saves will be
    // refused.
    EXPECT_TRUE(second.Load());
    EXPECT_TRUE(second.ReadOnly());
    EXPECT_EQ(second.GetInt("bestScore"), 50);
    second.SetInt("bestScore", 10);
    EXPECT_FALSE(second.Save());
    EXPECT_FALSE(second.Save());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("another copy of the game"), std::string::npos) << log.Lines()[0];

    first.SetInt("bestScore", 70);
    EXPECT_TRUE(first.Save());
    // 70 shows that the first store's save arrived and that the second store's 10 did not.
    Preferences reader(file);
    reader.Load();
    EXPECT_EQ(reader.GetInt("bestScore"), 70);
}

// The block ends the first store, which gives up the folder before the next one loads.
TEST_F(PreferencesTest, TheNextCopyOfTheGameSavesOnceTheFirstHasEnded) {
    {
        Preferences first(file);
        ASSERT_TRUE(first.Load());
        first.SetInt("bestScore", 5);
        ASSERT_TRUE(first.Save());
    }
    Preferences next(file);
    EXPECT_TRUE(next.Load());
    EXPECT_FALSE(next.ReadOnly());
    next.SetInt("bestScore", 6);
    EXPECT_TRUE(next.Save());
}

TEST_F(PreferencesTest, AMissingFileFallsBackToItsBackup) {
    {
        Preferences prefs(file);
        prefs.SetString("bird", "owl");
        // The first save has no earlier one to keep; the second turns it into the backup that the
        // test relies on.
        ASSERT_TRUE(prefs.Save());
        ASSERT_TRUE(prefs.Save());
    }
    // What a crash between the two renames of a save leaves behind.
    fs::remove(file);

    Preferences prefs(file);
    Log::Capture log;
    // True, unlike after damage: the backup is a complete save and nothing had to be set aside.
    // The log still says where the values came from.
    EXPECT_TRUE(prefs.Load());
    EXPECT_EQ(prefs.GetString("bird"), "owl");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("starting from the backup"), std::string::npos) << log.Lines()[0];
}

// Root is not bound by folder permissions, so the case that depends on them is skipped for that
// user.
struct UnwritableCase {
    const char* name;
    bool needsNonRoot;
};

class UnwritablePreferences : public PreferencesTest, public testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritablePreferences, SaveFailsLogsAndKeepsTheStore) {
    fs::path target;
    if (GetParam().needsNonRoot) {
        if (::geteuid() == 0) GTEST_SKIP() << "root writes into read-only folders";
        fs::create_directory(folder / "locked");
        ::chmod((folder / "locked").c_str(), 0555);
        target = folder / "locked" / "prefs.json";
    } else {
        // A regular file where the folder should be: fails for every user.
        WriteText(folder / "notafolder", "x");
        target = folder / "notafolder" / "prefs.json";
    }

    Preferences prefs(target);
    prefs.SetInt("coins", 40);
    prefs.SetString("name", "Bo");
    Log::Capture log;
    EXPECT_FALSE(prefs.Save());

    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("could not save " + target.string()), std::string::npos) << log.Lines()[0];
    EXPECT_EQ(prefs.GetInt("coins"), 40);
    EXPECT_EQ(prefs.GetString("name"), "Bo");
    // Neither a finished save nor a partial one may appear under the real name.
    EXPECT_FALSE(fs::exists(target));
}

INSTANTIATE_TEST_SUITE_P(Folders, UnwritablePreferences,
                         testing::Values(UnwritableCase{"FolderIsAFile", false},
                                         UnwritableCase{"ReadOnlyFolder", true}),
                         [](const testing::TestParamInfo<UnwritableCase>& info) {
                             return std::string(info.param.name);
                         });

// The payload's length and letters follow from the count, so a file that
// mixed two saves would not match.
std::string Payload(int count) {
    std::string payload;
    // The length runs from 0 to 9975 and starts over every 400 counts. Count 3 gives 75 letters
    // starting at d, so leftovers of a longer save or letters of another one would show.
    const int length = (count % 400) * 25;
    for (int i = 0; i < length; ++i) payload += char('a' + (count + i) % 26);
    return payload;
}

// Runs in the forked child until it is killed, and must not return into the test framework copied
// by the fork.
[[noreturn]] void SaveForever(const fs::path& file, int readyPipe, bool inBackground) {
    Preferences prefs(file);
    prefs.Load();
    if (inBackground) prefs.WriteInBackground();
    // Continues from the save the previous child left, so counts grow from round to round and a
    // step back can be noticed.
    int count = prefs.GetInt("count");
    bool told = false;
    for (;;) {
        ++count;
        prefs.SetInt("count", count);
        prefs.SetString("payload", Payload(count));
        // Queued is not yet saved: the parent hears of a save once one is on the disk.
        if (prefs.Save() && prefs.Flush() && !told) {
            told = ::write(readyPipe, "s", 1) == 1;
        }
        // Flushing on every pass would keep emptying the queue, so the background case moves on to
        // a loop without it. Saving in the call stays in this loop until the kill.
        if (told && inBackground) break;
    }
    for (;;) {  // the writer's queue always holds the newest save
        ++count;
        prefs.SetInt("count", count);
        prefs.SetString("payload", Payload(count));
        prefs.Save();
    }
}

class KilledSave : public PreferencesTest, public testing::WithParamInterface<bool> {};

TEST_P(KilledSave, LeavesACompleteSave) {
    const bool inBackground = GetParam();
    int lastCount = 0;
    // The rounds share one folder, so each child starts from whatever the last kill left. The
    // delays vary to hit different moments of a save.
    for (int killAfterMs : {0, 3, 10, 25, 60, 1, 40}) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            SaveForever(file, ready[1], inBackground);
        }
        ::close(ready[1]);
        // The parent has closed its own write end, so the read below ends without a byte if the
        // child dies early, instead of waiting forever.
        char byte = 0;
        const bool saved = ::read(ready[0], &byte, 1) == 1;  // at least one save is complete
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
        ::kill(child, SIGKILL);
        // Waiting for the child makes sure that it has stopped writing and its lock is gone before
        // the parent loads.
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(saved) << "the saving child died before its first save";
        ASSERT_TRUE(WIFSIGNALED(status));

        Preferences prefs(file);
        Log::Capture log;
        EXPECT_TRUE(prefs.Load()) << "killed after " << killAfterMs << " ms";
        // Log lines as such are allowed: a kill between a save's two renames leaves just the
        // backup, and the load mentions that. Damage is what must not appear.
        for (const std::string& line : log.Lines()) EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
        const int count = prefs.GetInt("count");
        // The child counts up from lastCount and reports after its first finished save. With 7
        // loaded in the last round, at least 8 must be found now.
        EXPECT_GE(count, lastCount + 1) << "the load went back before a save the child reported";
        EXPECT_EQ(prefs.GetString("payload"), Payload(count)) << "count " << count;
        lastCount = count;
    }
}

INSTANTIATE_TEST_SUITE_P(Writers, KilledSave, testing::Bool(),
                         [](const testing::TestParamInfo<bool>& info) {
                             return info.param ? "InTheBackground" : "InTheCall";
                         });

// What a sequence of calls leaves on the disk, every file of the folder but the lock.
std::map<std::string, std::string> FolderAfter(const fs::path& file, const std::string& calls, bool inBackground) {
    {
        Preferences prefs(file);
        prefs.Load();
        if (inBackground) prefs.WriteInBackground();
        // One counter serves the three kinds of write, so the contents show which call made them:
        // "sgrs" ends with ghost 2, run 3 and count 4.
        int count = 0;
        for (char call : calls) {
            switch (call) {
                case 's': prefs.SetInt("count", ++count); prefs.SetString("payload", Payload(count)); prefs.Save(); break;
                case 'g': prefs.SaveFile("day.ghost", "ghost " + std::to_string(++count)); break;
                case 'r': prefs.SaveFile("day.rec", "run " + std::to_string(++count)); break;
                case 'x': prefs.RemoveFile("day.ghost"); break;
            }
        }
    }  // the store's end waits for its queue
    // Unknown names are collected too, so a leftover temporary or set-aside file would make the
    // two runs differ.
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(file.parent_path())) {
        const std::string name = entry.path().filename().string();
        if (!name.ends_with(".lock")) files[name] = PreferencesTest::ReadText(entry.path());
    }
    return files;
}

class BackgroundSaves : public PreferencesTest, public testing::WithParamInterface<const char*> {};

// Saves waiting in the queue give way to a newer one of the same file, so the backup is the save that was
// on the disk before, which may be older than the one before in the call, or none.
TEST_P(BackgroundSaves, LeaveTheDiskAsSavesInTheCallDo) {
    auto inCall = FolderAfter(file, GetParam(), false);
    // The second run must start from an empty folder, or it would go on counting from the first
    // run's files.
    fs::remove_all(folder);
    fs::create_directory(folder);
    auto inBackground = FolderAfter(file, GetParam(), true);
    // Guards the comparison below, which two empty results would pass.
    ASSERT_FALSE(inCall.empty());

    const std::string backup = "prefs.json.bak";
    // There may be no backup: with "ss" the second save can replace the first while it is still
    // queued.
    if (inBackground.count(backup)) {
        // Loading a copy under another name puts the backup through the store's own checks without
        // touching the files being compared.
        WriteText(folder / "check.json", inBackground[backup]);
        Preferences before(folder / "check.json");
        EXPECT_TRUE(before.Load());
        const int count = before.GetInt("count");
        EXPECT_GE(count, 1);
        // The backup must be older than the save. For "ss" the save holds 2, so a backup can hold
        // only 1.
        EXPECT_LT(count, nlohmann::json::parse(inBackground["prefs.json"])["count"].get<int>());
        EXPECT_EQ(before.GetString("payload"), Payload(count));
    }
    inCall.erase(backup);
    inBackground.erase(backup);
    EXPECT_EQ(inBackground, inCall);
}

// "gxg" must end with ghost 2, though a removal lies between the two writes. "grgrgrxsss" must end
// without the ghost, with run 6 and count 9, so a write queued before the removal may not land
// after it.
INSTANTIATE_TEST_SUITE_P(Calls, BackgroundSaves,
                         testing::Values("s", "ss", "ssssssssss", "sgrs", "gxg", "gsx", "sxgsrsxs", "grgrgrxsss"),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

TEST_F(PreferencesTest, AStoreReadingTheFileWaitsForTheSavesOnTheirWay) {
    Preferences game(file);
    game.Load();
    game.WriteInBackground();
    for (int count = 1; count <= 60; ++count) {
        game.SetInt("count", count);
        game.SetString("payload", Payload(count));
        ASSERT_TRUE(game.Save());
    }
    // No Flush comes before this: the loading store itself has to wait until the other one's queue
    // is written.
    Preferences reader(file);
    EXPECT_TRUE(reader.Load()) << "nothing damaged, nothing lost";
    EXPECT_EQ(reader.GetInt("count"), 60);
    EXPECT_EQ(reader.GetString("payload"), Payload(60));
}

TEST_F(PreferencesTest, ASaveThatFailsInTheBackgroundIsLoggedAndFlushSaysSo) {
    Preferences prefs(file);
    prefs.Load();
    prefs.WriteInBackground();
    prefs.SetInt("bestScore", 9);
    ASSERT_TRUE(prefs.Save());
    // Shows that the background writer works first, so the later failure can only come from the
    // missing folder.
    ASSERT_TRUE(prefs.Flush());
    fs::remove_all(folder);  // the disk goes from under the game

    // Capturing starts before the save is queued, so the line is caught whenever the writer gets
    // to it.
    Log::Capture log;
    prefs.SetInt("bestScore", 10);
    EXPECT_TRUE(prefs.Save()) << "queued";
    EXPECT_FALSE(prefs.Flush());
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("prefs: could not save " + file.string()), std::string::npos) << log.Lines()[0];
    EXPECT_EQ(prefs.GetInt("bestScore"), 10) << "the store keeps what it holds";

    fs::create_directory(folder);
    EXPECT_TRUE(prefs.Save());
    EXPECT_TRUE(prefs.Flush()) << "a failure is told once";
    Preferences reread(file);
    reread.Load();
    EXPECT_EQ(reread.GetInt("bestScore"), 10);
}

// The game's real second copy is another process.
TEST_F(PreferencesTest, ACopyRunningInAnotherProcessKeepsThisOneFromSaving) {
    // The child reports over the first pipe that it has saved. The second one keeps it alive until
    // the parent closes its end.
    int ready[2];
    int finish[2];
    ASSERT_EQ(::pipe(ready), 0);
    ASSERT_EQ(::pipe(finish), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::close(ready[0]);
        ::close(finish[1]);
        Preferences prefs(file);
        prefs.Load();
        prefs.SetInt("bestScore", 11);
        const bool saved = prefs.Save();
        char byte = saved ? 's' : 'f';
        // _exit leaves without running destructors or the fixture's TearDown, which in the child
        // would delete the folder that the parent is still using.
        if (::write(ready[1], &byte, 1) != 1) ::_exit(2);
        ::read(finish[0], &byte, 1);  // holds the folder until the parent is done
        ::_exit(0);
    }
    ::close(ready[1]);
    ::close(finish[0]);
    char byte = 0;
    // Waits for the child's report, so the folder is already held when the parent loads.
    const bool told = ::read(ready[0], &byte, 1) == 1;
    ::close(ready[0]);

    Preferences prefs(file);
    Log::Capture log;
    // The answers are stored and checked later, because an ASSERT that returned here would leave
    // the child waiting and unreaped.
    const bool loaded = prefs.Load();
    const bool readOnly = prefs.ReadOnly();
    prefs.SetInt("bestScore", 3);
    const bool saved = prefs.Save();
    ::close(finish[1]);
    // Closing the parent's end finishes the child's read. That works because the child closed its
    // own copy of that end at the start.
    int status = 0;
    ::waitpid(child, &status, 0);

    ASSERT_TRUE(told);
    EXPECT_EQ(byte, 's') << "the first copy could not save";
    EXPECT_TRUE(loaded);
    EXPECT_TRUE(readOnly);
    EXPECT_FALSE(saved);
    // The parent's earlier store is still open here, so this also shows that a read-only store
    // does not hold the folder itself.
    Preferences after(file);
    EXPECT_TRUE(after.Load());
    EXPECT_EQ(after.GetInt("bestScore"), 11);
    EXPECT_FALSE(after.ReadOnly()) << "the lock ends with the copy that held it";
}

}  // namespace
}  // namespace soar
