// The real binary, headless, with scripted input: runs that crash, the end panel, play again by
// mouse and by keyboard, and what the saved progress holds afterwards.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <regex>
#include <string>
#include <vector>

#include "TestSupport.h"

namespace soar {
namespace {

std::string RunGame(const std::string& args) {
    auto r = test::RunCommand(std::string(SOARLOOP_BINARY) + " " + args);
    EXPECT_EQ(r.status, 0) << r.output;
    return r.output;
}

TEST(EndScreenRun, ThreeRunsEndOnThePanelAndTheirResultsAreSaved) {
    test::TempDir dir;
    {
        std::ofstream script(dir.path() / "input.txt");
        // Take off and let the bird sink, bounce on the opening room's wind and land; the panel is up
        // by frame 750. Its play button sits 0.3 below the view's centre (90 px at 720 px), and Enter
        // acts on the focused one.
        script << "30 key tap Right\n"
                  "750 mouse down 640 450\n"
                  "751 mouse up\n"
                  "820 key tap Right\n"
                  "1540 key tap Enter\n"
                  "1610 key tap Right\n";
    }
    std::string out = RunGame("--headless --seed 7 --scene Level --size 1280x720 --data " +
                              std::string(SOARLOOP_DATA_DIR) + " --prefs " + dir.path().string() + " --input " +
                              (dir.path() / "input.txt").string() + " --frames 2360");

    // One leaderboard submission per end of run.
    std::regex submitted("score (\\d+) to \\S+ reported");
    std::vector<int> scores;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), submitted); it != std::sregex_iterator(); ++it)
        scores.push_back(std::stoi((*it)[1]));
    ASSERT_EQ(scores.size(), 3u) << out;

    std::ifstream in(dir.path() / "prefs.json");
    nlohmann::json prefs = nlohmann::json::parse(in, nullptr, false);
    ASSERT_TRUE(prefs.is_object());
    EXPECT_EQ(prefs.value("crashCount", -1), 3);
    int sum = 0;
    for (int s : scores) sum += s;
    EXPECT_EQ(prefs.value("totalDovesCollected", -1), sum);
    EXPECT_EQ(prefs.value("bestScore", -1), *std::max_element(scores.begin(), scores.end()));
    EXPECT_GT(sum, 0) << "the runs woke no dove: the check of the saved best proves little";
}

}  // namespace
}  // namespace soar
