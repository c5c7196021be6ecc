// The dove counter's digits and best marker, and the end panel's saves, reports and ad calls.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <filesystem>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/GameController.h"
#include "core/Launch.h"
#include "core/NumberLabel.h"
#include "core/TextLabel.h"
#include "core/Utils.h"
#include "level/LevelController.h"
#include "platform/Preferences.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "screens/DovesCounterController.h"
#include "screens/EndingController.h"
#include "screens/HighScoreTable.h"
#include "services/AdsManager.h"
#include "services/GameServices.h"
#include "services/ServicesOverlay.h"

namespace soar {
namespace {

// Frames as a window runs them: 1/60 s each, five physics steps in six frames.
void Frames(test::HeadlessGame& game, int n = 1) {
    for (int i = 0; i < n; ++i) game.runtime->Frame(1.0 / 60.0);
}

// A level screen holding just the end panel, after its first frame; `before` sets the settings and the
// saved progress the panel finds.
struct PanelGame {
    explicit PanelGame(std::function<void()> before = {})
        : before_(std::move(before)),
          game(
              [this](Scene& s) {
                  if (before_) before_();
                  GameController::Create(s);
                  ending = &EndingController::Create(s, s.CreateObject("Level").AddBehaviour<LevelController>());
              },
              true) {
        Frames(game);
    }
    std::function<void()> before_;
    EndingController* ending = nullptr;
    test::HeadlessGame game;
};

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
    Frames(game);
    GameController::instance->doveCollectedInLevel = c.number;
    Frames(game);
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
                                         CounterCase{305,
                                                     {"hud_digit_light_3", "hud_digit_light_0", "hud_digit_light_5"}}));

// A scene of the game and its dove counter, with a best score saved.
auto CounterWithBest(int best, DovesCounterController*& counter) {
    return [best, &counter](Scene& s) {
        Runtime::Get().preferences().SetInt("bestScore", best);
        GameController::Create(s);
        counter = &DovesCounterController::Create(s);
    };
}

TEST(CounterBestMarker, BlinksFromOnePastTheBestAndOnlyThen) {
    DovesCounterController* counter = nullptr;
    test::HeadlessGame game(CounterWithBest(25, counter), true);
    Frames(game);
    ASSERT_EQ(counter->bestScore, 25);
    GameController::instance->doveCollectedInLevel = 25;
    Frames(game, 5);
    EXPECT_EQ(counter->bestDisplayCount, -1);
    GameController::instance->doveCollectedInLevel = 26;
    Frames(game);
    // Armed at 140 and counted once in the same frame; 140 has bit 3 set, so it starts hidden.
    EXPECT_EQ(counter->bestDisplayCount, 139);
    EXPECT_FALSE(counter->best->activeSelf());
    int shownFrames = 0;
    for (int i = 0; i < 139; ++i) {
        Frames(game);
        if (counter->best->activeSelf()) ++shownFrames;
    }
    EXPECT_GT(shownFrames, 0);
    GameController::instance->doveCollectedInLevel = 27;
    Frames(game, 3);
    EXPECT_EQ(counter->bestDisplayCount, -1);
    EXPECT_FALSE(counter->best->activeSelf());
}

// While the count stays one past the best, every frame is a lay-out of it: each time a showing has
// run out the marker arms again, the same frame.
TEST(CounterBestMarker, ArmsAgainWhileTheCountStaysOnePastTheBest) {
    DovesCounterController* counter = nullptr;
    test::HeadlessGame game(CounterWithBest(25, counter), true);
    Frames(game);
    GameController::instance->doveCollectedInLevel = 26;
    Frames(game);
    ASSERT_EQ(counter->bestDisplayCount, 139);
    for (int showing = 0; showing < 2; ++showing) {
        // 139 frames count it down to 0 and one more runs it out; the next lay-out arms it again.
        Frames(game, 140);
        EXPECT_EQ(counter->bestDisplayCount, -1) << "showing " << showing;
        EXPECT_FALSE(counter->best->activeSelf());
        Frames(game);
        EXPECT_EQ(counter->bestDisplayCount, 139) << "showing " << showing;
    }
}

// The count follows the view every frame, also while it stays the same, and its digits are laid out
// at the pop's scale of that frame; the second digit is there from the start, so ten makes nothing.
TEST(CounterFollow, StaysCentredUnderTheTopAsTheViewMovesAndThePopEases) {
    DovesCounterController* counter = nullptr;
    test::HeadlessGame game(
        [&](Scene& s) {
            GameController::Create(s);
            counter = &DovesCounterController::Create(s);
        },
        true);
    Frames(game);
    ASSERT_EQ(counter->figures.size(), 2u);
    EXPECT_FALSE(counter->figures[1]->activeSelf());
    const std::vector<Object*> made = counter->figures;
    GameController::instance->doveCollectedInLevel = 9;
    Frames(game);
    Camera& camera = game.scene().camera();
    const float top = Utils::GetCorner(Utils::Corner::TopLeft).y;
    for (int f = 0; f < 40; ++f) {
        // A dove at frame 10, another at 25; the view moves on every frame.
        if (f == 10 || f == 25) {
            ++GameController::instance->doveCollectedInLevel;
            counter->DoveCollected();
        }
        camera.position.x += 0.05f;
        camera.position.y += f < 20 ? 0.02f : -0.03f;
        // The digits are laid out before the frame's pop easing, at the scale the frame found.
        const float laidAt = counter->object().localScale().x;
        Frames(game);
        const int n = GameController::instance->doveCollectedInLevel;
        std::string shown;
        float widths = 0, gaps = 0, right = -1e9f;
        for (auto it = counter->figures.rbegin(); it != counter->figures.rend(); ++it) {
            if (!(*it)->activeSelf()) continue;
            shown += (*it)->renderer()->sprite->name.back();
            Vec2 lo, hi;
            (*it)->renderer()->Bounds(lo, hi);
            widths += hi.x - lo.x;
            gaps += DovesCounterController::kGap;
            right = std::max(right, hi.x);
            EXPECT_NEAR((*it)->position().y, camera.position.y + top - 0.19f, 1e-5f) << "frame " << f;
        }
        EXPECT_EQ(shown, std::to_string(n)) << "frame " << f;
        EXPECT_NEAR(counter->labelSize, widths * laidAt / counter->object().localScale().x + gaps, 1e-4f)
            << "frame " << f;
        EXPECT_NEAR(right, camera.position.x + counter->labelSize * 0.5f, 0.011f) << "frame " << f;
    }
    EXPECT_EQ(counter->figures, made) << "ten and eleven use the digit made at the start";
    EXPECT_LT(counter->object().localScale().x, 1.3f);
}

// On a daily flight the marker answers to the day's best, not the normal one.
TEST(CounterBestMarker, OnADailyFlightIsTheDaysBest) {
    DovesCounterController* counter = nullptr;
    test::HeadlessGame game(
        [&](Scene& s) {
            Runtime::Get().preferences().SetInt("bestScore", 25);
            Runtime::Get().preferences().SetInt("dailyBest2026-12-23", 3);
            Launch::instance.dailyDate = "2026-12-23";
            GameController::Create(s);
            counter = &DovesCounterController::Create(s);
        },
        true);
    Frames(game);
    EXPECT_EQ(counter->bestScore, 3);
    GameController::instance->doveCollectedInLevel = 4;
    Frames(game);
    EXPECT_EQ(counter->bestDisplayCount, 139);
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
    PanelGame panel([&] {
        Runtime::Get().settings().Set("platform", c.platform);
        Preferences& p = Runtime::Get().preferences();
        p.SetInt("bestScore", c.best);
        p.SetInt("totalDovesCollected", c.total);
        p.SetInt("crashCount", c.crashes);
    });
    EndingController* ending = panel.ending;
    test::HeadlessGame& game = panel.game;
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
    testing::Values(
        EndCase{"android", 0, 0, 0, 0, false, {}},
        EndCase{"android",
                10,
                95,
                99,
                20,
                true,
                {"achievement_bird_collector_100", "achievement_i_dove_it_20", "achievement_crash_test"}},
        EndCase{"ios", 20, 0, 5, 20, false, {"achievement_i_dove_it_20"}},
        EndCase{"ios", 0, 990, 100, 19, true, {"achievement_bird_collector_100", "achievement_bird_collector_1000"}},
        EndCase{"web",
                3,
                1,
                0,
                120,
                true,
                {"achievement_bird_collector_100", "achievement_i_dove_it_20", "achievement_i_dove_it_100"}}));

// A daily flight's panel: the day's best (none before its first flight), the normal best left alone.
struct DailyEndCase {
    std::string day;  // "" for a normal run
    int dailyBest;    // -1: the day has no flight yet
    int run;
    bool newBest;
    int bestShown, dailyStored;
};

class EndScreenDaily : public testing::TestWithParam<DailyEndCase> {};

TEST_P(EndScreenDaily, KeepsTheDaysBestAndSaysItIsTheDailyFlight) {
    const DailyEndCase c = GetParam();
    PanelGame panel([&] {
        Preferences& p = Runtime::Get().preferences();
        p.SetInt("bestScore", 50);
        if (c.dailyBest >= 0) p.SetInt("dailyBest2026-12-23", c.dailyBest);
    });
    EndingController* ending = panel.ending;
    test::HeadlessGame& game = panel.game;
    GameController::instance->dailyFlightDate = c.day;
    GameController::instance->doveCollectedInLevel = c.run;
    ending->ShowEnding();

    Preferences reread(game.dir.path() / "prefs.json");
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetInt("bestScore", 0), c.day.empty() ? std::max(50, c.run) : 50);
    EXPECT_EQ(reread.GetInt("dailyBest2026-12-23", -1), c.dailyStored);
    EXPECT_EQ(ending->bestNewScore->activeSelf(), c.newBest);
    EXPECT_EQ(ending->bestScore->number, c.bestShown);
    ASSERT_NE(ending->dailyCaption, nullptr);
    EXPECT_EQ(ending->dailyCaption->object().activeInHierarchy(), !c.day.empty());
    if (!c.day.empty()) EXPECT_EQ(ending->dailyCaption->text, "DAILY FLIGHT\n" + c.day);
}

INSTANTIATE_TEST_SUITE_P(Days, EndScreenDaily,
                         testing::Values(DailyEndCase{"2026-12-23", -1, 0, false, 0, 0},
                                         DailyEndCase{"2026-12-23", -1, 5, true, 5, 5},
                                         DailyEndCase{"2026-12-23", 8, 5, false, 8, 8},
                                         DailyEndCase{"2026-12-23", 8, 9, true, 9, 9},
                                         DailyEndCase{"", 8, 60, true, 60, 8}));

// A replay's panel: the score the flight came to, no new-best badge, the best box naming the replay
// in place of a best that its own save folder does not hold; nothing saved, reported or counted.
class EndScreenReplay : public testing::TestWithParam<std::string> {};

TEST_P(EndScreenReplay, ClaimsNoBestAndKeepsNothing) {
    const std::string day = GetParam();
    GameServices::ResetForTests();
    Replay replay;
    struct Flying {
        explicit Flying(Replay* r) { Launch::instance.replay = r; }
        ~Flying() { Launch::instance.replay = nullptr; }
    } flying(&replay);
    EndingController* ending = nullptr;
    test::HeadlessGame game(
        [&](Scene& s) {
            Preferences& p = Runtime::Get().preferences();
            p.SetInt("totalDovesCollected", 90);
            p.SetInt("crashCount", 99);
            p.Save();
            GameController::Create(s);
            AdsManager::Create(s);
            ending = &EndingController::Create(s, s.CreateObject("Level").AddBehaviour<LevelController>());
        },
        true);
    Frames(game);
    ASSERT_NE(AdsManager::instance, nullptr);
    AdsManager::instance->endOfGameCount = 0;
    // Enough for a new best, the hundredth dove, the twentieth of a run and the hundredth crash.
    GameController::instance->dailyFlightDate = day;
    GameController::instance->doveCollectedInLevel = 25;
    ending->ShowEnding();
    Frames(game, 60);

    EXPECT_EQ(ending->score->number, 25);
    EXPECT_TRUE(ending->score->object().activeInHierarchy());
    EXPECT_FALSE(ending->bestNewScore->activeInHierarchy());
    ASSERT_NE(ending->bestLabel->GetBehaviour<TextLabel>(), nullptr);
    EXPECT_EQ(ending->bestLabel->GetBehaviour<TextLabel>()->text, EndingController::kReplayCaption);
    EXPECT_FALSE(ending->bestScore->object().activeInHierarchy());
    EXPECT_FALSE(ending->totalDoveCount->object().activeInHierarchy());
    EXPECT_FALSE(ending->totalLabel->activeInHierarchy());
    EXPECT_FALSE(ending->notificationBubble->activeInHierarchy());
    EXPECT_EQ(ending->dailyCaption->object().activeInHierarchy(), !day.empty());

    Preferences reread(game.dir.path() / "prefs.json");
    ASSERT_TRUE(reread.Load());
    EXPECT_EQ(reread.GetInt("bestScore", -1), -1);
    EXPECT_EQ(reread.GetInt("dailyBest2026-12-23", -1), -1);
    EXPECT_EQ(reread.GetInt("totalDovesCollected", 0), 90);
    EXPECT_EQ(reread.GetInt("crashCount", 0), 99);
    EXPECT_TRUE(GameServices::ReportedAchievements().empty());
    EXPECT_EQ(AdsManager::instance->endOfGameCount, 0);
    EXPECT_FALSE(std::filesystem::exists(game.dir.path() / "best-run.rec"));
}

INSTANTIATE_TEST_SUITE_P(Runs, EndScreenReplay, testing::Values(std::string(), std::string("2026-12-23")));

// A played run's panel names its best again, the replay's caption gone.
TEST(EndScreenBestBox, APlayedRunsPanelSaysBest) {
    PanelGame panel;
    EndingController* ending = panel.ending;
    test::HeadlessGame& game = panel.game;
    GameController::instance->doveCollectedInLevel = 3;
    ending->ShowEnding();
    EXPECT_EQ(ending->bestLabel->GetBehaviour<TextLabel>()->text, "BEST");
    EXPECT_TRUE(ending->bestNewScore->activeInHierarchy());
    EXPECT_TRUE(ending->bestScore->object().activeInHierarchy());
    EXPECT_TRUE(ending->totalLabel->activeInHierarchy());
}

// The ad scheduler hears of the end of a run when the panel shows, and of play-again when it is
// pressed; each decides by its display mode.
struct AdCase {
    AdsManager::AdsDisplayMode mode;
    int afterShow, afterPlay;
};

class EndScreenAds : public testing::TestWithParam<AdCase> {};

TEST_P(EndScreenAds, AskTheSchedulerAtTheMomentsOfItsMode) {
    const AdCase c = GetParam();
    EndingController* ending = nullptr;
    LevelController* level = nullptr;
    test::HeadlessGame game(
        [&](Scene& s) {
            GameController::Create(s);
            AdsManager::Create(s);
            level = &s.CreateObject("Level").AddBehaviour<LevelController>();
            ending = &EndingController::Create(s, *level);
        },
        true);
    Frames(game);
    ASSERT_NE(AdsManager::instance, nullptr);
    AdsManager::instance->displayMode = c.mode;
    AdsManager::instance->endOfGameCount = 0;
    ending->ShowEnding();
    EXPECT_EQ(AdsManager::instance->endOfGameCount, c.afterShow);
    Frames(game, 60);  // the panel has slid in
    EXPECT_FALSE(level->finishing);

    Object& play = *ending->playButton.object;
    const std::string at = test::WindowPixels(*game.runtime, {play.position().x, play.position().y});
    ASSERT_EQ(test::ScriptFromNextFrame(*game.runtime, "0 mouse down " + at + "\n2 mouse up\n"), 2);
    Frames(game, 2);
    EXPECT_EQ(play.renderer()->sprite, ending->playButton.frames[1]);  // held over it: pressed
    EXPECT_EQ(AdsManager::instance->endOfGameCount, c.afterShow);
    Frames(game, 1);
    EXPECT_TRUE(level->finishing);  // released over it: the level reloads behind the cover
    EXPECT_EQ(AdsManager::instance->endOfGameCount, c.afterPlay);
}

INSTANTIATE_TEST_SUITE_P(Modes, EndScreenAds,
                         testing::Values(AdCase{AdsManager::AdsDisplayMode::OnEndScreen, 1, 1},
                                         AdCase{AdsManager::AdsDisplayMode::OnRestart, 0, 1}));

// The online table is laid out on a plain sky, as in its own scene: while it is up over the end panel,
// nothing of the panel shows through its right column (the score, total and best sat under the keys),
// and the dark cover turns to that sky. Going back brings the panel again.
int DrawnSprites(const Object& o) {
    int n = o.activeInHierarchy() && o.renderer() && o.renderer()->enabled ? 1 : 0;
    for (auto& c : o.children()) n += DrawnSprites(*c);
    return n;
}

TEST(EndScreenTable, TheWebTableHidesThePanelUnderItAndBringsItBack) {
    PanelGame panel([&] {
        Runtime::Get().settings().Set("platform", "web");
        Runtime::Get().settings().Set("highscore.server", "http://127.0.0.1:9");
        Runtime::Get().preferences().SetInt("bestScore", 7);
    });
    EndingController* ending = panel.ending;
    test::HeadlessGame& game = panel.game;
    GameController::instance->doveCollectedInLevel = 3;
    ending->ShowEnding();
    Frames(game, 60);  // the panel has slid in
    ASSERT_NE(ending->highScore, nullptr);
    const int panelSprites = DrawnSprites(ending->object());
    ASSERT_GT(panelSprites, 5);

    Object& board = *ending->leaderboardButton.object;
    const std::string at = test::WindowPixels(*game.runtime, {board.position().x, board.position().y});
    ASSERT_EQ(test::ScriptFromNextFrame(*game.runtime, "0 mouse down " + at + "\n2 mouse up\n"), 2);
    Frames(game, 6);
    ASSERT_TRUE(ending->highScore->shown());
    EXPECT_EQ(DrawnSprites(ending->object()), 0);
    EXPECT_FALSE(ending->score->object().activeInHierarchy());
    EXPECT_FALSE(ending->totalDoveCount->object().activeInHierarchy());
    EXPECT_FALSE(ending->bestScore->object().activeInHierarchy());
    ASSERT_NE(ending->overlay->renderer(), nullptr);
    EXPECT_EQ(ending->overlay->renderer()->color, Color::FromBytes(139, 149, 109));

    ending->highScore->HideHighScore();
    Frames(game, 2);
    EXPECT_FALSE(ending->highScore->shown());
    EXPECT_EQ(DrawnSprites(ending->object()), panelSprites);
    EXPECT_FLOAT_EQ(ending->overlay->renderer()->color.r, 0);
    EXPECT_LT(ending->overlay->renderer()->color.a, 1);
}

// A tap on a touchpad, or a quick click, is pressed and released between two frames; a finger's tap
// ends a frame later than the mouse's release. Neither may close the list it opened.
class EndScreenQuickTap : public testing::TestWithParam<const char*> {};

TEST_P(EndScreenQuickTap, OpensTheLeaderboardAndLeavesItOpen) {
    PanelGame panel;
    EndingController* ending = panel.ending;
    test::HeadlessGame& game = panel.game;
    ending->ShowEnding();
    Frames(game, 60);
    ASSERT_EQ(ending->highScore, nullptr);
    Object& board = *ending->leaderboardButton.object;
    const std::string at = test::WindowPixels(*game.runtime, {board.position().x, board.position().y});
    std::string script = GetParam();
    for (std::size_t p; (p = script.find("AT")) != std::string::npos;) script.replace(p, 2, at);
    ASSERT_GE(test::ScriptFromNextFrame(*game.runtime, script), 0);
    Frames(game, 20);
    ServicesOverlay* overlay = ServicesOverlay::Get();
    ASSERT_NE(overlay, nullptr);
    EXPECT_EQ(overlay->panel(), ServicesOverlay::Panel::List);
    EXPECT_EQ(overlay->panelTitle(), "Leaderboard");

    // The next tap, a real one, closes it.
    ASSERT_GE(test::ScriptFromNextFrame(*game.runtime, "0 touch down 2 50% 50%\n0 touch up 2\n"), 0);
    Frames(game, 4);
    EXPECT_EQ(overlay->panel(), ServicesOverlay::Panel::None);
}

INSTANTIATE_TEST_SUITE_P(Taps, EndScreenQuickTap,
                         testing::Values("0 mouse down AT\n0 mouse up\n", "0 touch down 1 AT\n0 touch up 1\n",
                                         "0 mouse down AT\n1 mouse up\n"));

TEST(EndScreenTable, TheEnterThatOpensTheTableIsNotAlsoPressedOnIt) {
    PanelGame panel([&] {
        Runtime::Get().settings().Set("platform", "web");
        Runtime::Get().settings().Set("highscore.server", "http://127.0.0.1:9");
    });
    EndingController* ending = panel.ending;
    test::HeadlessGame& game = panel.game;
    ending->ShowEnding();
    Frames(game, 60);
    ASSERT_NE(ending->highScore, nullptr);
    HighScoreTable& table = *ending->highScore;
    // The focus starts on play; left of it is the web bar, and above the bar the table's button.
    ASSERT_EQ(test::ScriptFromNextFrame(*game.runtime, "0 key tap Left\n4 key tap Up\n8 key tap Enter\n"), 8);
    Frames(game, 10);
    ASSERT_TRUE(table.shown());
    EXPECT_FALSE(table.isFieldActive);
    EXPECT_FALSE(table.keyboard->activeInHierarchy());
    // The next Enter is the table's: it opens the name field, and types nothing.
    ASSERT_EQ(test::ScriptFromNextFrame(*game.runtime, "0 key tap Enter\n"), 0);
    Frames(game, 6);
    EXPECT_TRUE(table.isFieldActive);
    EXPECT_TRUE(table.keyboard->activeInHierarchy());
    EXPECT_EQ(table.playerName, "");
}

// Where the panel comes to rest, on a 16:9 screen and on a wide phone, for each platform's layout:
// every number stands inside the panel's art, and all that the layout shows stays in the view.
struct LayoutCase {
    std::string platform;
    int width, height;
};

class EndScreenLayout : public testing::TestWithParam<LayoutCase> {};

// The union of the drawn sprites' bounds under `o`; false when nothing under it is drawn.
bool DrawnBounds(const Object& o, Vec2& lo, Vec2& hi) {
    bool any = false;
    if (o.activeInHierarchy() && o.renderer() && o.renderer()->enabled && o.renderer()->sprite) {
        o.renderer()->Bounds(lo, hi);
        any = true;
    }
    for (auto& c : o.children()) {
        Vec2 a, b;
        if (!DrawnBounds(*c, a, b)) continue;
        lo = any ? Vec2{std::min(lo.x, a.x), std::min(lo.y, a.y)} : a;
        hi = any ? Vec2{std::max(hi.x, b.x), std::max(hi.y, b.y)} : b;
        any = true;
    }
    return any;
}

// The end panel of a run that scored `doves` against a best of `best`, slid in and at rest.
struct RestingPanel {
    RestingPanel(const LayoutCase& c, int best, int doves) {
        Log::SetQuiet(true);
        RuntimeOptions o = test::HeadlessOptions(dir.path());
        o.width = c.width;
        o.height = c.height;
        rt = std::make_unique<Runtime>(o);
        std::string error;
        EXPECT_TRUE(rt->resources().LoadSprites(error)) << error;
        rt->RegisterScene("T", [&](Scene& s) {
            rt->settings().Set("platform", c.platform);
            rt->preferences().SetInt("bestScore", best);
            rt->preferences().SetInt("totalDovesCollected", 1234);
            GameController::Create(s);
            ending = &EndingController::Create(s, s.CreateObject("Level").AddBehaviour<LevelController>());
        });
        rt->LoadScene("T");
        rt->ApplySceneChange();
        rt->Frame(1.0 / 60);
        GameController::instance->doveCollectedInLevel = doves;
        ending->ShowEnding();
        for (int i = 0; i < 90; ++i) rt->Frame(1.0 / 60);
    }
    test::TempDir dir;
    std::unique_ptr<Runtime> rt;
    EndingController* ending = nullptr;
};

TEST_P(EndScreenLayout, NumbersSitOnThePanelAndNothingLeavesTheView) {
    const LayoutCase c = GetParam();
    RestingPanel panel(c, 40, 12);
    Runtime& rt = *panel.rt;
    EndingController* ending = panel.ending;
    ASSERT_NE(ending, nullptr);

    const Camera& cam = rt.scene().camera();
    const float halfH = cam.orthographicSize, halfW = halfH * cam.aspect();
    const Vec2 viewLo{cam.position.x - halfW, cam.position.y - halfH},
        viewHi{cam.position.x + halfW, cam.position.y + halfH};
    Vec2 panelLo, panelHi;
    ASSERT_NE(ending->object().renderer(), nullptr);
    ending->object().renderer()->Bounds(panelLo, panelHi);
    auto inside = [](Vec2 lo, Vec2 hi, Vec2 outerLo, Vec2 outerHi) {
        const float e = 1e-3f;
        return lo.x >= outerLo.x - e && lo.y >= outerLo.y - e && hi.x <= outerHi.x + e && hi.y <= outerHi.y + e;
    };
    for (const NumberLabelComponent* label : {ending->score, ending->bestScore, ending->totalDoveCount}) {
        Vec2 lo, hi;
        ASSERT_TRUE(DrawnBounds(label->object(), lo, hi)) << label->object().name << " shows nothing";
        EXPECT_TRUE(inside(lo, hi, panelLo, panelHi))
            << label->object().name << " at x " << lo.x << ".." << hi.x << ", y " << lo.y << ".." << hi.y
            << " leaves the panel, x " << panelLo.x << ".." << panelHi.x << ", y " << panelLo.y << ".." << panelHi.y;
    }
    Vec2 lo, hi;
    ASSERT_TRUE(DrawnBounds(ending->object(), lo, hi));
    EXPECT_TRUE(inside(lo, hi, viewLo, viewHi))
        << "the panel and what it shows span x " << lo.x << ".." << hi.x << ", y " << lo.y << ".." << hi.y
        << ", the view x " << viewLo.x << ".." << viewHi.x << ", y " << viewLo.y << ".." << viewHi.y;
    EXPECT_EQ(ending->gameCenterObject->activeInHierarchy(), c.platform == "ios");
}

// A one-digit new best is narrower than its caption: the badge still keeps clear of the word.
TEST_P(EndScreenLayout, TheNewBestBadgeKeepsClearOfTheScoreCaption) {
    RestingPanel panel(GetParam(), 0, 1);
    ASSERT_NE(panel.ending, nullptr);
    ASSERT_TRUE(panel.ending->bestNewScore->activeInHierarchy());
    Vec2 badgeLo, badgeHi, captionLo, captionHi;
    ASSERT_TRUE(DrawnBounds(*panel.ending->bestNewScore, badgeLo, badgeHi));
    ASSERT_TRUE(DrawnBounds(*panel.ending->scoreTitle, captionLo, captionHi));
    const bool apart = badgeLo.x >= captionHi.x || badgeHi.x <= captionLo.x || badgeLo.y >= captionHi.y ||
                       badgeHi.y <= captionLo.y;
    EXPECT_TRUE(apart) << "the badge x " << badgeLo.x << ".." << badgeHi.x << ", y " << badgeLo.y << ".." << badgeHi.y
                       << " lies over the caption x " << captionLo.x << ".." << captionHi.x << ", y " << captionLo.y
                       << ".." << captionHi.y;
}

INSTANTIATE_TEST_SUITE_P(Screens, EndScreenLayout,
                         testing::Values(LayoutCase{"ios", 1280, 720}, LayoutCase{"ios", 1920, 1080},
                                         LayoutCase{"ios", 2436, 1125}, LayoutCase{"android", 1280, 720},
                                         LayoutCase{"android", 2436, 1125}, LayoutCase{"web", 1920, 1080},
                                         // Narrower screens: 16:10, 4:3, 5:4 and a window stood upright.
                                         LayoutCase{"android", 1920, 1200}, LayoutCase{"ios", 1024, 768},
                                         LayoutCase{"web", 1280, 1024}, LayoutCase{"android", 1080, 1920}));

TEST(EndScreenShare, TheMessageNamesTheRunAndTheDownloadPage) {
    test::HeadlessGame game;
    Runtime::Get().settings().Set("services.downloadURL", "https://example.org/get");
    EXPECT_EQ(EndingController::ShareMessage(12),
              "I got 12 doves on Soarloop\u2026 good score! Really! Try it https://example.org/get");
}

}  // namespace
}  // namespace soar
