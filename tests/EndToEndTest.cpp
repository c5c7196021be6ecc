// Whole sessions through the real binary, headless, driven by input scripts: every screen a player
// passes on the way, then what was saved.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "ScoreTestSupport.h"
#include "TestSupport.h"

namespace soar {
namespace {

struct Result {
    int status;
    std::string output;
};

Result RunBinary(const std::string& args) {
    auto r = test::RunCommand(std::string(SOARLOOP_BINARY) + " " + args);
    return {r.status, r.output};
}

Result RunGame(const std::string& args) {
    return RunBinary("--headless --seed 3 --data " + std::string(SOARLOOP_DATA_DIR) + " " + args);
}

void Write(const std::filesystem::path& p, const std::string& text) {
    std::filesystem::create_directories(p.parent_path());
    std::ofstream(p) << text;
}

// One level scene's physics steps, as the trace wrote them.
struct TracedRun {
    int flyingSteps = 0;
    bool crashed = false;
    int score = 0;
};

// The trace runs on across scene loads; a scene time that goes back marks a fresh level.
std::vector<TracedRun> ReadTrace(const std::filesystem::path& file) {
    std::vector<TracedRun> runs;
    std::ifstream in(file);
    double last = -1;
    for (std::string line; std::getline(in, line);) {
        nlohmann::json step = nlohmann::json::parse(line, nullptr, false);
        if (!step.is_object()) continue;
        double t = step.value("time", 0.0);
        if (runs.empty() || t < last) runs.emplace_back();
        last = t;
        const std::string state = step.value("state", "");
        if (state == "Flying") ++runs.back().flyingSteps;
        if (state == "Awaking") runs.back().crashed = true;
        runs.back().score = step.value("score", 0);
    }
    return runs;
}

nlohmann::json ReadPrefs(const std::filesystem::path& dir) {
    std::ifstream in(dir / "prefs.json");
    nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
    EXPECT_TRUE(doc.is_object());
    return doc.is_object() ? doc : nlohmann::json::object();
}

// Intro (skipped by a key), splash, title; play; a run that ends in a crash; the end panel; play again
// with Space; pause with back, resume with Enter on the strip's play, pause again and leave by a click
// on the strip's exit; the title again, whose Enter starts a third level.
TEST(WholeSession, ARunItsEndPlayAgainPauseAndExitAreSaved) {
    test::TempDir dir;
    const auto prefs = dir.path() / "prefs";
    Write(prefs / "prefs.json", R"({"crashCount": 7, "totalDovesCollected": 40})");
    Write(dir.path() / "session.txt",
          "5 key tap Enter\n"  // skips the intro; the splash hands over to the title by itself
          "320 key tap Enter\n"  // the title's focus starts on play
          "480 key tap Right\n"  // take-off; with no more input the bird sinks, bounces on the wind and lands
          "1120 key tap Space\n"  // the end panel is up: play again
          "1300 key tap Right\n"
          "1320 key tap Back\n"  // pause
          "1380 key tap Enter\n"  // the strip's focus starts on play: resume
          "1400 key tap Back\n"  // pause again
          "1460 mouse down 448 515\n"  // the strip's exit, left of the centre
          "1461 mouse up\n"
          "1720 key tap Enter\n"  // the title is back: play
          "1920 quit\n");
    const auto trace = dir.path() / "trace.jsonl";
    const auto title = dir.path() / "title.png", panel = dir.path() / "panel.png", paused = dir.path() / "paused.png";
    Result r = RunGame("--prefs " + prefs.string() + " --input " + (dir.path() / "session.txt").string() + " --trace " +
                       trace.string() + " --screenshot " + title.string() + "@310 --screenshot " + panel.string() +
                       "@1110 --screenshot " + paused.string() + "@1420");
    ASSERT_EQ(r.status, 0) << r.output;
    for (const auto& shot : {title, panel, paused}) EXPECT_TRUE(std::filesystem::exists(shot)) << shot;

    std::vector<TracedRun> runs = ReadTrace(trace);
    ASSERT_EQ(runs.size(), 3u) << "the title's play, the panel's play again, the title's play after the exit";
    EXPECT_TRUE(runs[0].crashed);
    EXPECT_GT(runs[0].flyingSteps, 0);
    // 160 frames from take-off to the exit: about 133 steps of flight unpaused, enough to reach the
    // ground. Paused twice, it flies about 17 steps, 17 more after the resume and the exit's cover.
    EXPECT_FALSE(runs[1].crashed);
    EXPECT_GE(runs[1].flyingSteps, 40);
    EXPECT_LE(runs[1].flyingSteps, 75);
    EXPECT_EQ(runs[2].flyingSteps, 0);

    nlohmann::json saved = ReadPrefs(prefs);
    const int n = runs[0].score;
    EXPECT_GT(n, 0) << "the run was meant to wake a dove";
    EXPECT_EQ(saved.value("crashCount", 0), 8);
    EXPECT_EQ(saved.value("bestScore", -1), n);
    EXPECT_EQ(saved.value("totalDovesCollected", -1), 40 + n);
}

// The web layout against the real score server on loopback: a run, its end panel, the online table from
// the panel's leaderboard button with a typed name sent, the shop button to the bird store, the title,
// the credits from the cog and back.
TEST(WholeSession, TheWebTableTakesANameAndTheServerKeepsIt) {
    test::ServerUnderTest server(test::Backend::Sqlite);
    ASSERT_TRUE(server.ready());
    test::TempDir dir;
    const auto prefs = dir.path() / "prefs";
    Write(prefs / "prefs.json", R"({"totalDovesCollected": 25})");
    Write(dir.path() / "session.txt",
          "5 key tap Enter\n"
          "320 key tap Enter\n"
          "480 key tap Right\n"
          "1120 mouse down 275 332\n"  // the panel's leaderboard button
          "1121 mouse up\n"
          "1160 mouse down 952 186\n"  // the name field opens the entry
          "1161 mouse up\n"
          "1180 text \"Robin\"\n"
          "1200 mouse down 952 468\n"  // submit
          "1201 mouse up\n"
          "1320 mouse down 952 630\n"  // the table's way back to the panel
          "1321 mouse up\n"
          "1340 mouse down 415 330\n"  // the panel's shop
          "1341 mouse up\n"
          "1520 key tap Back\n"  // the store leads to the title
          "1720 mouse down 1226 28\n"  // the title's cog: the credits
          "1721 mouse up\n"
          "1870 key tap Back\n"
          "2070 quit\n");
    const auto table = dir.path() / "table.png", store = dir.path() / "store.png", credits = dir.path() / "credits.png",
               title = dir.path() / "title.png";
    Result r = RunGame("--platform web --set highscore.server=" + server.address() + " --prefs " + prefs.string() +
                       " --input " + (dir.path() / "session.txt").string() + " --screenshot " + table.string() +
                       "@1270 --screenshot " + store.string() + "@1470 --screenshot " + credits.string() +
                       "@1820 --screenshot " + title.string() + "@2060");
    ASSERT_EQ(r.status, 0) << r.output;
    // The table asked for the ranks, and after the submission for them again, now with the name.
    EXPECT_NE(r.output.find("_robin"), std::string::npos) << r.output;
    // Every screen looked different from the one before it.
    std::vector<std::string> shots;
    for (const auto& shot : {table, store, credits, title}) {
        std::ifstream in(shot, std::ios::binary);
        shots.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
        EXPECT_GT(shots.back().size(), 100u) << shot;
    }
    for (std::size_t i = 1; i < shots.size(); ++i) EXPECT_NE(shots[i], shots[i - 1]) << i;

    nlohmann::json saved = ReadPrefs(prefs);
    const int best = saved.value("bestScore", -1);
    EXPECT_GT(best, 0);
    EXPECT_EQ(saved.value("crashCount", 0), 1);
    EXPECT_EQ(saved.value("totalDovesCollected", -1), 25 + best);
    EXPECT_EQ(saved.value("HighscorePlayerName", ""), "ROBIN");
    EXPECT_EQ(saved.value("lastScoreSubmitted", -1), best);

    Result list = RunBinary("highscore list --data " + std::string(SOARLOOP_DATA_DIR) +
                            " --set highscore.server=" + server.address());
    ASSERT_EQ(list.status, 0) << list.output;
    EXPECT_NE(list.output.find("1 robin " + std::to_string(best)), std::string::npos) << list.output;
}

}  // namespace
}  // namespace soar
