// The daily flight through the real binary: one level per UTC day whatever else the launch draws, its
// best kept per day for the last days only, and its recordings flown again like any other.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "app/App.h"
#include "core/DailyFlight.h"
#include "platform/Preferences.h"

namespace soar {
namespace {

using test::ReadAll;

// Begins with a space, because it is appended directly to the other arguments.
const std::string kData = std::string(" --data ") + SOARLOOP_DATA_DIR;

test::CommandResult Game(const std::string& args) {
    return test::RunCommand(std::string(SOARLOOP_BINARY) + " " + args + kData);
}

// The bot's flight of a day's level: the same day gives the same flight whatever the launch's seed,
// another day another level.
TEST(DailyFlight, ADayIsOneLevelOnEveryRunAndAnotherDayAnother) {
    test::TempDir dir;
    // Trace and preferences are named after both day and seed, so no flight starts from what
    // another one saved.
    auto fly = [&](const std::string& day, int seed) {
        const auto trace = dir.path() / (day + "-" + std::to_string(seed) + ".jsonl");
        auto r = Game("--headless --autoplay --frames 1500 --daily " + day + " --seed " + std::to_string(seed) +
                      " --prefs " + (dir.path() / ("p" + day + std::to_string(seed))).string() + " --trace " +
                      trace.string());
        EXPECT_EQ(r.status, 0) << r.output;
        return ReadAll(trace);
    };
    // The first two flights differ only in the seed, the first and third only in the day, so each
    // comparison tests one cause.
    const std::string a = fly("2026-12-23", 1), b = fly("2026-12-23", 2), c = fly("2026-12-24", 1);
    // Flights that never left the ground could agree without showing anything about the level, so
    // a long trace is required first.
    ASSERT_GT(a.size(), 100000u) << "the bird did not fly";
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

// The day after --daily may be left out, both before another option and at the end of the line;
// today's date then stands in.
TEST(DailyFlight, TheOptionTakesADayOrToday) {
    struct Case {
        std::vector<std::string> args;
        std::string day;
    };
    const std::string today = DailyFlight::Today();
    for (const Case& c : {Case{{"--daily", "2026-12-23", "--headless"}, "2026-12-23"},
                          Case{{"--daily", "--headless"}, today}, Case{{"--headless", "--daily"}, today}}) {
        LaunchOptions o;
        std::string error;
        ASSERT_TRUE(App::ParseOptions(c.args, o, error)) << error;
        EXPECT_EQ(o.dailyDate, c.day);
        // Shows that --headless was still read as an option and not taken for the day.
        EXPECT_TRUE(o.headless);
    }
}

// One day is well formed but not in the calendar, one lacks a digit and one is no date at all. The
// output is compared whole, so an extra line would fail the test.
TEST(DailyFlight, ADayThatIsNoneIsRefusedInOneLine) {
    for (const char* day : {"2026-02-30", "2026-1-01", "tomorrow"}) {
        auto r = Game(std::string("--headless --frames 3 --daily ") + day);
        EXPECT_EQ(r.status, 2) << day;
        EXPECT_EQ(r.output, std::string("soarloop: --daily needs a day written YYYY-MM-DD, not '") + day + "'\n");
    }
}

// A take-off and three nudges: the bird wakes a dove of the opening room and comes down on its floor.
constexpr const char* kNudges = "40 key tap Right\n64 key down Right\n70 key up Right\n88 key down Right\n94 key up Right\n112 key down Right\n118 key up Right\n";

// Plants results of two earlier days, flies a new day by script, then checks three things: what
// was kept, what was dropped, and that the new recording replays to the same score.
TEST(DailyFlight, KeepsTheBestOfEachOfTheLastDaysAndFliesItAgain) {
    test::TempDir dir;
    const auto prefs = dir.path() / "prefs";
    std::filesystem::create_directories(prefs);
    // These sit on either side of the limit. With the new day counted as one of the kept days, the
    // one kDaysKept days before it falls out, and the one a day later is the oldest that stays.
    const std::string day = "2026-12-23", old = DailyFlight::DaysBefore(day, DailyFlight::kDaysKept),
                      recent = DailyFlight::DaysBefore(day, DailyFlight::kDaysKept - 1);
    for (const std::string& d : {old, recent}) {
        // A header line is enough for these, because the test asks only whether the files are
        // still there afterwards.
        std::ofstream(prefs / DailyFlight::RecordingFile(d)) << "soarloop-run 1\n";
        std::ofstream(prefs / DailyFlight::GhostFile(d)) << "soarloop-ghost1\n";
    }
    {
        // The block ends this object before the game opens the same file.
        Preferences p(prefs / "prefs.json");
        p.Load();
        p.SetInt(DailyFlight::BestKey(old), 5);
        p.SetInt(DailyFlight::BestKey(recent), 4);
        // Stands for the best of normal play, which the daily flight must leave at 9.
        p.SetInt("bestScore", 9);
        ASSERT_TRUE(p.Save());
    }
    std::ofstream(dir.path() / "nudges.txt") << kNudges;
    auto r = Game("--headless --frames 900 --daily " + day + " --input " + (dir.path() / "nudges.txt").string() +
                  " --prefs " + prefs.string());
    ASSERT_EQ(r.status, 0) << r.output;

    // Loaded afresh, so the checks see what the game wrote to disk.
    Preferences p(prefs / "prefs.json");
    p.Load();
    // The default of -1 makes a missing key fail the check below.
    const int score = p.GetInt(DailyFlight::BestKey(day), -1);
    EXPECT_GT(score, 0);
    EXPECT_EQ(p.GetInt("bestScore"), 9) << "a daily flight keeps a best of its own";
    EXPECT_FALSE(p.HasKey(DailyFlight::BestKey(old)));
    EXPECT_EQ(p.GetInt(DailyFlight::BestKey(recent)), 4);
    EXPECT_FALSE(std::filesystem::exists(prefs / DailyFlight::RecordingFile(old)));
    EXPECT_FALSE(std::filesystem::exists(prefs / DailyFlight::GhostFile(old)));
    EXPECT_TRUE(std::filesystem::exists(prefs / DailyFlight::RecordingFile(recent)));
    EXPECT_TRUE(std::filesystem::exists(prefs / DailyFlight::GhostFile(day)));
    EXPECT_FALSE(std::filesystem::exists(prefs / "best-run.rec")) << "nor is it the best normal run";

    const auto recording = prefs / DailyFlight::RecordingFile(day);
    // Drops stderr within the parentheses, so the captured output is the JSON alone and can be
    // parsed.
    auto info = test::RunCommand("(" + std::string(SOARLOOP_BINARY) + " replay " + recording.string() + " --info 2>/dev/null)");
    ASSERT_EQ(info.status, 0);
    auto j = nlohmann::json::parse(info.output);
    EXPECT_EQ(j["mode"], "daily");
    EXPECT_EQ(j["date"], day);
    // Read as 64 bits without a sign, so a large seed is not cut short before it is compared with
    // the one derived from the day.
    EXPECT_EQ(j["seed"].get<std::uint64_t>(), DailyFlight::Seed(day));
    EXPECT_EQ(j["score"].get<int>(), score);
    // Has the game check its own recording; the score it reports must equal the one kept in the
    // preferences.
    auto verify = test::RunCommand("(" + std::string(SOARLOOP_BINARY) + " replay " + recording.string() + " --verify" +
                                   kData + " 2>/dev/null)");
    EXPECT_EQ(verify.status, 0);
    EXPECT_EQ(verify.output, "verified " + std::to_string(score) + "\n");
}

}  // namespace
}  // namespace soar
