// The dove counter's digits and best marker, and the end panel's saves, reports and ad calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/GameController.h"
#include "core/NumberLabel.h"
#include "level/LevelController.h"
#include "platform/Preferences.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "screens/DovesCounterController.h"
#include "screens/EndingController.h"
#include "services/GameServices.h"

namespace soar {
namespace {

struct CounterCase {
    int number;
    std::vector<std::string> leftToRight;
};

class CounterDigits : public testing::TestWithParam<CounterCase> {};

TEST_P(CounterDigits, LaysTheRunsCountOutLightAndCentredUnderTheTop) {
    const CounterCase c = GetParam();
    DovesCounterController* counter = nullptr;
    test::HeadlessGame game(
        [&](Scene& s) {
            GameController::Create(s);
            counter = &DovesCounterController::Create(s);
        },
        true);
    game.Step();
    GameController::instance->doveCollectedInLevel = c.number;
    game.Step();
    std::vector<std::string> shown;
    float left = 1e9f, right = -1e9f;
    for (auto it = counter->figures.rbegin(); it != counter->figures.rend(); ++it) {
        if (!(*it)->activeSelf()) continue;
        shown.push_back((*it)->renderer()->sprite->name);
        Vec2 lo, hi;
        (*it)->renderer()->Bounds(lo, hi);
        left = std::min(left, lo.x);
        right = std::max(right, hi.x);
    }
    EXPECT_EQ(shown, c.leftToRight);
    // The units digit ends half the label's width right of the camera: the number is centred.
    Vec3 cam = game.scene().camera().position;
    EXPECT_NEAR(right, cam.x + counter->labelSize * 0.5f, 0.011f);
    EXPECT_NEAR(left + right, 2 * cam.x + DovesCounterController::kGap, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Numbers, CounterDigits,
                         testing::Values(CounterCase{0, {"hud_digit_light_0"}}, CounterCase{9, {"hud_digit_light_9"}},
                                         CounterCase{10, {"hud_digit_light_1", "hud_digit_light_0"}},
                                         CounterCase{305, {"hud_digit_light_3", "hud_digit_light_0", "hud_digit_light_5"}}));

TEST(CounterBestMarker, BlinksFromOnePastTheBestAndOnlyThen) {
    DovesCounterController* counter = nullptr;
    test::HeadlessGame game(
        [&](Scene& s) {
            Runtime::Get().preferences().SetInt("bestScore", 25);
            GameController::Create(s);
            counter = &DovesCounterController::Create(s);
        },
        true);
    game.Step();
    ASSERT_EQ(counter->bestScore, 25);
    GameController::instance->doveCollectedInLevel = 25;
    game.Step(5);
    EXPECT_EQ(counter->bestDisplayCount, -1);
    GameController::instance->doveCollectedInLevel = 26;
    game.Step();
    // Armed at 140 and counted once in the same frame; 140 has bit 3 set, so it starts hidden.
    EXPECT_EQ(counter->bestDisplayCount, 139);
    EXPECT_FALSE(counter->best->activeSelf());
    int shownFrames = 0;
    for (int i = 0; i < 139; ++i) {
        game.Step();
        if (counter->best->activeSelf()) ++shownFrames;
    }
    EXPECT_GT(shownFrames, 0);
    GameController::instance->doveCollectedInLevel = 27;
    game.Step(3);
    EXPECT_EQ(counter->bestDisplayCount, -1);
    EXPECT_FALSE(counter->best->activeSelf());
}

// End panel ---------------------------------------------------------------------------------

struct EndCase {
    std::string platform;
    int best, total, crashes, run;
    bool newBest;
    std::vector<std::string> achievements;
};

class EndScreenSaves : public testing::TestWithParam<EndCase> {};

TEST_P(EndScreenSaves, SavesTheRunAndReportsItsAchievements) {
    const EndCase c = GetParam();
    GameServices::ResetForTests();
    EndingController* ending = nullptr;
    test::HeadlessGame game(
        [&](Scene& s) {
            Runtime::Get().settings().Set("platform", c.platform);
            Preferences& p = Runtime::Get().preferences();
            p.SetInt("bestScore", c.best);
            p.SetInt("totalDovesCollected", c.total);
            p.SetInt("crashCount", c.crashes);
            GameController::Create(s);
            ending = &EndingController::Create(s, s.CreateObject("Level").AddBehaviour<LevelController>());
        },
        true);
    game.Step();
    GameController::instance->doveCollectedInLevel = c.run;
    ending->ShowEnding();
    ending->ShowEnding();  // once per run, whoever calls again

    Preferences reread(game.dir.path() / "prefs.json");
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetInt("crashCount", 0), c.crashes + 1);
    EXPECT_EQ(reread.GetInt("bestScore", 0), std::max(c.best, c.run));
    EXPECT_EQ(reread.GetInt("totalDovesCollected", 0), c.total + c.run);
    EXPECT_EQ(ending->bestNewScore->activeSelf(), c.newBest);
    EXPECT_EQ(ending->score->number, c.run);
    EXPECT_EQ(ending->totalDoveCount->number, c.total + c.run);
    EXPECT_EQ(GameServices::ReportedAchievements(), c.achievements);
    EXPECT_EQ(ending->shareButton.object->activeSelf(), c.platform == "android");
    EXPECT_EQ(ending->webBarButton.object->activeSelf(), c.platform == "web");
    EXPECT_EQ(ending->playButton.object->activeSelf(), c.platform != "web");
    EXPECT_EQ(ending->twitterButton.object->activeSelf(), c.platform == "ios");
}

INSTANTIATE_TEST_SUITE_P(
    Platforms, EndScreenSaves,
    testing::Values(EndCase{"android", 0, 0, 0, 0, false, {}},
                    EndCase{"android", 10, 95, 99, 20, true,
                            {"achievement_bird_collector_100", "achievement_i_dove_it_20", "achievement_crash_test"}},
                    EndCase{"ios", 20, 0, 5, 20, false, {"achievement_i_dove_it_20"}},
                    EndCase{"ios", 0, 990, 100, 19, true, {"achievement_bird_collector_100", "achievement_bird_collector_1000"}},
                    EndCase{"web", 3, 1, 0, 120, true,
                            {"achievement_bird_collector_100", "achievement_i_dove_it_20", "achievement_i_dove_it_100"}}));

TEST(EndScreenShare, TheMessageNamesTheRunAndTheDownloadPage) {
    test::HeadlessGame game;
    Runtime::Get().settings().Set("services.downloadURL", "https://example.org/get");
    EXPECT_EQ(EndingController::ShareMessage(12),
              "I got 12 doves on Soarloop\u2026 good score! Really! Try it https://example.org/get");
}

}  // namespace
}  // namespace soar
