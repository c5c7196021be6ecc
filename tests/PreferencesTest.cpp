#include "platform/Log.h"
#include "platform/Preferences.h"

#include <gtest/gtest.h>

#include <csignal>
#include <fstream>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace soar {
namespace {

namespace fs = std::filesystem;

class PreferencesTest : public testing::Test {
protected:
    void SetUp() override
    {
        std::string pattern = (fs::temp_directory_path() / "soarloop-prefs-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        file = folder / "prefs.json";
    }
    void TearDown() override
    {
        ::chmod(folder.c_str(), 0755);
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    static void WriteText(const fs::path& path, const std::string& text)
    {
        std::ofstream(path, std::ios::binary) << text;
    }
    static std::string ReadText(const fs::path& path)
    {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    fs::path folder;
    fs::path file;
};

TEST_F(PreferencesTest, ValuesSurviveARestart)
{
    {
        Preferences prefs(file);
        EXPECT_TRUE(prefs.Load()); // first run: no file yet
        prefs.SetInt("highscore", 1234);
        prefs.SetInt("negative", -7);
        prefs.SetString("name", "Ann \"Ace\" \xc3\xa9");
        prefs.SetString("switched", "text first");
        prefs.SetInt("switched", 5); // the new kind replaces the old one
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
    EXPECT_EQ(restarted.GetString("switched", "none"), "none");
    EXPECT_EQ(restarted.GetInt("name", -1), -1);
    EXPECT_FALSE(restarted.HasKey("gone"));
    EXPECT_EQ(restarted.GetInt("gone", 42), 42);

    restarted.DeleteAll();
    ASSERT_TRUE(restarted.Save());
    Preferences cleared(file);
    ASSERT_TRUE(cleared.Load());
    EXPECT_FALSE(cleared.HasKey("highscore"));
    EXPECT_FALSE(cleared.HasKey("name"));
}

struct DamageCase {
    const char* contents;
    bool keepBackup;
    const char* reason;
};

class DamagedPreferences : public PreferencesTest, public testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedPreferences, AreSetAsideAndTheBackupOrDefaultsUsed)
{
    const DamageCase& damage = GetParam();
    {
        Preferences prefs(file);
        prefs.SetInt("level", 1);
        ASSERT_TRUE(prefs.Save());
        prefs.SetInt("level", 2); // the first save becomes the backup
        ASSERT_TRUE(prefs.Save());
    }
    if (!damage.keepBackup)
        fs::remove(fs::path(file.string() + ".bak"));
    WriteText(file, damage.contents);

    Preferences prefs(file);
    Log::Capture log;
    EXPECT_FALSE(prefs.Load());

    EXPECT_EQ(prefs.GetInt("level", -1), damage.keepBackup ? 1 : -1);
    EXPECT_EQ(ReadText(file.string() + ".damaged"), damage.contents);
    EXPECT_FALSE(fs::exists(file));
    ASSERT_EQ(log.Lines().size(), 1u);
    const std::string& line = log.Lines()[0];
    EXPECT_NE(line.find(file.string() + " is damaged"), std::string::npos) << line;
    EXPECT_NE(line.find(damage.reason), std::string::npos) << line;
    EXPECT_NE(line.find(damage.keepBackup ? "starting from the backup" : "starting empty"), std::string::npos)
        << line;

    // The next save works although the damaged file is gone.
    prefs.SetInt("level", 3);
    ASSERT_TRUE(prefs.Save());
    Preferences restarted(file);
    EXPECT_TRUE(restarted.Load());
    EXPECT_EQ(restarted.GetInt("level"), 3);
}

INSTANTIATE_TEST_SUITE_P(Contents, DamagedPreferences,
    testing::Values(DamageCase{"{\"level\": 2, \"name\": \"Ann", true, "parse error at byte"},
        DamageCase{"{\"level\": 2, \"name\": \"Ann", false, "parse error at byte"},
        DamageCase{"", true, "the file is empty"},
        DamageCase{"[1, 2, 3]", true, "an array, not an object"},
        DamageCase{"{\"level\": true}", false, "key 'level' holds true or false"},
        DamageCase{"{\"level\": 2.5}", true, "key 'level' holds a fraction"},
        DamageCase{"{\"level\": 99999999999}", false, "beyond an integer's range"}));

TEST_F(PreferencesTest, AMissingFileFallsBackToItsBackup)
{
    {
        Preferences prefs(file);
        prefs.SetString("bird", "owl");
        ASSERT_TRUE(prefs.Save());
        ASSERT_TRUE(prefs.Save());
    }
    // What a crash between the two renames of a save leaves behind.
    fs::remove(file);

    Preferences prefs(file);
    Log::Capture log;
    EXPECT_TRUE(prefs.Load());
    EXPECT_EQ(prefs.GetString("bird"), "owl");
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("starting from the backup"), std::string::npos) << log.Lines()[0];
}

struct UnwritableCase {
    const char* name;
    bool needsNonRoot;
};

class UnwritablePreferences : public PreferencesTest, public testing::WithParamInterface<UnwritableCase> {};

TEST_P(UnwritablePreferences, SaveFailsLogsAndKeepsTheStore)
{
    fs::path target;
    if (GetParam().needsNonRoot) {
        if (::geteuid() == 0)
            GTEST_SKIP() << "root writes into read-only folders";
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
    EXPECT_FALSE(fs::exists(target));
}

INSTANTIATE_TEST_SUITE_P(Folders, UnwritablePreferences,
    testing::Values(UnwritableCase{"FolderIsAFile", false}, UnwritableCase{"ReadOnlyFolder", true}),
    [](const testing::TestParamInfo<UnwritableCase>& info) { return std::string(info.param.name); });

// The payload's length and letters follow from the count, so a file that
// mixed two saves would not match.
std::string Payload(int count)
{
    std::string payload;
    const int length = (count % 400) * 25;
    for (int i = 0; i < length; ++i)
        payload += char('a' + (count + i) % 26);
    return payload;
}

[[noreturn]] void SaveForever(const fs::path& file, int readyPipe)
{
    Preferences prefs(file);
    prefs.Load();
    int count = prefs.GetInt("count");
    bool told = false;
    for (;;) {
        ++count;
        prefs.SetInt("count", count);
        prefs.SetString("payload", Payload(count));
        if (prefs.Save() && !told) {
            told = ::write(readyPipe, "s", 1) == 1;
        }
    }
}

TEST_F(PreferencesTest, AKilledSaveLeavesACompleteSave)
{
    int lastCount = 0;
    for (int killAfterMs : {0, 3, 10, 25, 60, 1, 40}) {
        int ready[2];
        ASSERT_EQ(::pipe(ready), 0);
        const pid_t child = ::fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(ready[0]);
            SaveForever(file, ready[1]);
        }
        ::close(ready[1]);
        char byte = 0;
        const bool saved = ::read(ready[0], &byte, 1) == 1; // at least one save is complete
        ::close(ready[0]);
        std::this_thread::sleep_for(std::chrono::milliseconds(killAfterMs));
        ::kill(child, SIGKILL);
        int status = 0;
        ::waitpid(child, &status, 0);
        ASSERT_TRUE(saved) << "the saving child died before its first save";
        ASSERT_TRUE(WIFSIGNALED(status));

        Preferences prefs(file);
        Log::Capture log;
        EXPECT_TRUE(prefs.Load()) << "killed after " << killAfterMs << " ms";
        for (const std::string& line : log.Lines())
            EXPECT_EQ(line.find("damaged"), std::string::npos) << line;
        const int count = prefs.GetInt("count");
        EXPECT_GE(count, lastCount + 1) << "the load went back before a save the child reported";
        EXPECT_EQ(prefs.GetString("payload"), Payload(count)) << "count " << count;
        lastCount = count;
    }
}

} // namespace
} // namespace soar
