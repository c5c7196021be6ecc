/*
 * Exercises Settings on real files in a temporary folder: how values layer, what a damaged or
 * unreadable file does, and how a value of the wrong kind falls back. SettingsTest makes the
 * folder and writes the files; DamagedSettings and NoSettingsFile build on it with tables of
 * cases, while WrongKindSetting needs no file at all. A test fills its own Settings through
 * LoadFile or Set, then reads the outcome back through the typed getters, LastError or the
 * captured log.
 */
#include "platform/Log.h"
#include "platform/Settings.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#include <fstream>
#include <future>

namespace soar {
namespace {

namespace fs = std::filesystem;

// GoogleTest builds a new fixture object for each test, so no test sees the files of another.
class SettingsTest : public testing::Test {
protected:
    void SetUp() override {
        // mkdtemp writes the final name over the six X's in place, so it needs a writable buffer,
        // and folder may be taken from pattern only after the call.
        std::string pattern = (fs::temp_directory_path() / "soarloop-settings-XXXXXX").string();
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
    }
    void TearDown() override {
        // The error_code overload keeps a failed clean-up from throwing out of TearDown.
        std::error_code ignored;
        fs::remove_all(folder, ignored);
    }

    // The stream is a temporary that dies at the end of its statement, so the text is flushed and
    // closed before the path is handed to LoadFile. Writing the same name twice replaces the
    // contents.
    fs::path Write(const std::string& name, const std::string& text) {
        const fs::path path = folder / name;
        std::ofstream(path, std::ios::binary) << text;
        return path;
    }

    fs::path folder;
};

TEST_F(SettingsTest, LaterFilesAndFlagsOverrideEarlierValues) {
    const fs::path base = Write("settings.json", R"({
        "highscore.url": "https://scores.example/api",
        "drift.seed": 17,
        "ads.enabled": true,
        "camera.size": 1.2,
        "platform": "desktop"
    })");
    const fs::path user = Write("user.json", R"({"drift.seed": 23, "ads.enabled": false})");

    Settings settings;
    settings.Set("platform", "headless");  // a flag wins even over files loaded after it
    ASSERT_TRUE(settings.LoadFile(base, true)) << settings.LastError();
    // The seed is 17 in the base file and 23 in this one; the later load wins, while keys that it
    // lacks, such as the URL, keep their earlier value.
    ASSERT_TRUE(settings.LoadFile(user, false)) << settings.LastError();
    EXPECT_TRUE(settings.LastError().empty());
    settings.Set("camera.size", "2.5");

    EXPECT_EQ(settings.GetString("highscore.url"), "https://scores.example/api");
    EXPECT_EQ(settings.GetInt("drift.seed"), 23);
    // The fallback is the opposite of the stored value, so false can only have come from the file.
    EXPECT_FALSE(settings.GetBool("ads.enabled", true));
    EXPECT_FLOAT_EQ(settings.GetFloat("camera.size"), 2.5f);
    EXPECT_EQ(settings.GetString("platform"), "headless");
    // A value loaded as a JSON number can also be read as text.
    EXPECT_EQ(settings.GetString("drift.seed"), "23");
    EXPECT_TRUE(settings.Has("ads.enabled"));
    EXPECT_FALSE(settings.Has("store.url"));
    EXPECT_EQ(settings.GetString("store.url", "none"), "none");
    EXPECT_EQ(settings.GetInt("store.url", 9), 9);

    // A missing optional file is a normal start, a missing required one is not.
    EXPECT_TRUE(settings.LoadFile(folder / "absent.json", false));
    // The second argument marks the file as required, and only then is its absence an error.
    EXPECT_FALSE(settings.LoadFile(folder / "absent.json", true));
    EXPECT_NE(settings.LastError().find((folder / "absent.json").string()), std::string::npos);
}

struct BadFileCase {
    const char* contents;
    // A fragment of the expected message, not the whole of it.
    const char* reason;
};

class DamagedSettings : public SettingsTest, public testing::WithParamInterface<BadFileCase> {};

// A good file is loaded first, so the test can tell a failed load that left the old values alone
// from one that cleared or overwrote them.
TEST_P(DamagedSettings, FailWithOneLineNamingTheFileAndChangeNothing) {
    Settings settings;
    ASSERT_TRUE(settings.LoadFile(Write("settings.json", R"({"drift.seed": 17})"), true));
    const fs::path bad = Write("user.json", GetParam().contents);

    // Optional covers only a file that is absent; one that exists and is damaged still fails.
    EXPECT_FALSE(settings.LoadFile(bad, false));
    const std::string& error = settings.LastError();
    EXPECT_NE(error.find(bad.string()), std::string::npos) << error;
    EXPECT_NE(error.find(GetParam().reason), std::string::npos) << error;
    EXPECT_EQ(error.find('\n'), std::string::npos) << error;
    EXPECT_EQ(settings.GetInt("drift.seed"), 17);
    // Two of the cases put a valid ads.enabled ahead of the bad key, so this fails if entries are
    // applied before the whole file is checked.
    EXPECT_FALSE(settings.Has("ads.enabled"));
}

INSTANTIATE_TEST_SUITE_P(
    Contents, DamagedSettings,
    testing::Values(BadFileCase{R"({"drift.seed": 3, "ads.enabled": tru})", "parse error at byte"},
                    BadFileCase{"", "the file is empty"},
                    BadFileCase{R"(["drift.seed", 3])", "it holds an array, not an object"},
                    BadFileCase{R"({"ads.enabled": true, "drift.seed": {"a": 1}})", "key 'drift.seed' holds an object"},
                    BadFileCase{R"({"ads.enabled": true, "drift.seed": null})", "key 'drift.seed' holds null"}));

TEST_F(SettingsTest, AFolderInPlaceOfTheFileIsReported) {
    fs::create_directory(folder / "settings.json");
    Settings settings;
    EXPECT_FALSE(settings.LoadFile(folder / "settings.json", false));
    EXPECT_NE(settings.LastError().find((folder / "settings.json").string()), std::string::npos);
}

enum class Blocker { Pipe, Huge };

struct BlockerCase {
    const char* name;
    Blocker what;
    const char* reason;
};

class NoSettingsFile : public SettingsTest, public testing::WithParamInterface<BlockerCase> {};

// A user's file is outside data: it must neither hang the start nor be read without end.
TEST_P(NoSettingsFile, IsReportedWithoutReadingIt) {
    const fs::path user = folder / "settings.json";
    if (GetParam().what == Blocker::Pipe) {
        // Opening a pipe for reading normally blocks until a writer appears, and here none does.
        ASSERT_EQ(::mkfifo(user.c_str(), 0644), 0);
    } else {
        // Well-formed, so that only its size can stop it.
        Write("settings.json", "{\"drift.seed\": 3, \"pad\": \"" + std::string(2 << 20, 'x') + "\"}");
    }
    Settings settings;
    // Loading runs on its own thread so that a hang becomes a failed wait instead of freezing the
    // test program.
    auto loading = std::async(std::launch::async, [&] { return settings.LoadFile(user, false); });
    if (loading.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
        // A future from std::async waits for its task when destroyed, so the reader must be
        // released before FAIL returns. A non-blocking open for writing succeeds only if a reader
        // is there, and closing it gives that reader end of file.
        const int writer = ::open(user.c_str(), O_WRONLY | O_NONBLOCK);  // frees the stuck reader
        if (writer >= 0) ::close(writer);
        loading.wait();
        FAIL() << "loading waited on the pipe";
    }
    EXPECT_FALSE(loading.get());
    EXPECT_NE(settings.LastError().find("cannot read " + user.string()), std::string::npos) << settings.LastError();
    EXPECT_NE(settings.LastError().find(GetParam().reason), std::string::npos) << settings.LastError();
    EXPECT_FALSE(settings.Has("drift.seed"));
}

// The huge file has 2 << 20 = 2097152 padding characters, about twice the limit named in the
// message.
INSTANTIATE_TEST_SUITE_P(Things, NoSettingsFile,
                         testing::Values(BlockerCase{"Pipe", Blocker::Pipe, "it is a pipe"},
                                         BlockerCase{"Huge", Blocker::Huge, "larger than 1048576 bytes"}),
                         [](const testing::TestParamInfo<BlockerCase>& info) { return std::string(info.param.name); });

struct WrongKindCase {
    const char* value;
    enum class Read { Int, Float, Bool } read;
};

class WrongKindSetting : public testing::TestWithParam<WrongKindCase> {};

TEST_P(WrongKindSetting, GivesTheFallbackAndLogsTheKeyOnce) {
    Settings settings;
    settings.Set("chirp.pitch", GetParam().value);
    Log::Capture log;
    for (int i = 0; i < 3; ++i) {
        switch (GetParam().read) {
            case WrongKindCase::Read::Int: EXPECT_EQ(settings.GetInt("chirp.pitch", 5), 5); break;
            case WrongKindCase::Read::Float: EXPECT_EQ(settings.GetFloat("chirp.pitch", 0.75f), 0.75f); break;
            case WrongKindCase::Read::Bool: EXPECT_TRUE(settings.GetBool("chirp.pitch", true)); break;
        }
    }
    // Three failed reads of the same key must leave one line, not three.
    ASSERT_EQ(log.Lines().size(), 1u);
    EXPECT_NE(log.Lines()[0].find("'chirp.pitch'"), std::string::npos) << log.Lines()[0];
    EXPECT_NE(log.Lines()[0].find(GetParam().value), std::string::npos) << log.Lines()[0];
}

using Read = WrongKindCase::Read;
// The Int cases cover no digits, a fraction, trailing letters and 99999999999, which does not fit
// in 32 bits.
INSTANTIATE_TEST_SUITE_P(Values, WrongKindSetting,
                         testing::Values(WrongKindCase{"abc", Read::Int}, WrongKindCase{"1.5", Read::Int},
                                         WrongKindCase{"12abc", Read::Int}, WrongKindCase{"99999999999", Read::Int},
                                         WrongKindCase{"fast", Read::Float}, WrongKindCase{"inf", Read::Float},
                                         WrongKindCase{"maybe", Read::Bool}, WrongKindCase{"2", Read::Bool}));

}  // namespace
}  // namespace soar
