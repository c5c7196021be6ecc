// The daily flight's ghost: the path of the day's best, kept from its flight, flown again beside the
// player step for step, drawn where that flight was drawn, touching and waking nothing.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>

#include "TestSupport.h"
#include "app/App.h"
#include "core/DailyFlight.h"
#include "core/GameController.h"
#include "core/Launch.h"
#include "level/LevelController.h"
#include "platform/Preferences.h"
#include "player/GhostController.h"
#include "player/PlayerController.h"
#include "screens/EndingController.h"

namespace soar {
namespace {

using test::ReadAll;

constexpr const char* kDay = "2026-12-23";

struct Flown {
    bool ended = false;
    int score = -1;
};

// The day's flight with the bot at the controls, in a runtime of its own on `prefs`, at the pace of real
// play, until its end panel comes; `frame` looks at the level after every frame.
Flown FlyDaily(const std::filesystem::path& prefs, const std::function<void(Runtime&, LevelController&)>& frame = {}) {
    Flown flown;
    test::ResetSingletons();
    Log::SetQuiet(true);
    LaunchOptions launch;
    std::string error;
    EXPECT_TRUE(App::ParseOptions({"--headless", "--autoplay", "--daily", kDay}, launch, error)) << error;
    Runtime runtime(test::HeadlessOptions(prefs));
    EXPECT_TRUE(App::Prepare(runtime, launch, error)) << error;
    Launch::instance.dailyDate = launch.dailyDate;
    runtime.LoadScene("Level");
    runtime.ApplySceneChange();
    for (long f = 0; f < 60L * 60 * 5; ++f) {
        runtime.Frame(1.0 / 60);
        LevelController* level = LevelController::instance;
        if (!level) continue;
        if (frame) frame(runtime, *level);
        if (level->endingController && level->endingController->shown) {
            flown = {true, GameController::instance->doveCollectedInLevel};
            break;
        }
    }
    test::ResetSingletons();
    return flown;
}

TEST(Ghost, FliesTheDaysBestWhereThatFlightFlew) {
    test::TempDir prefs;
    const Flown best = FlyDaily(prefs.path());
    ASSERT_TRUE(best.ended) << "the bot's daily flight did not end";
    // The day's best is kept: its recording, the path its ghost flies, its score; the normal best is not touched.
    const std::string recording = ReadAll(prefs.path() / DailyFlight::RecordingFile(kDay));
    EXPECT_NE(recording.find("\nmode daily 2026-12-23\n"), std::string::npos) << recording;
    EXPECT_NE(recording.find("\nscore " + std::to_string(best.score) + "\n"), std::string::npos);
    ASSERT_TRUE(std::filesystem::exists(prefs.path() / DailyFlight::GhostFile(kDay)));
    {
        Preferences saved(prefs.path() / "prefs.json");
        saved.Load();
        EXPECT_EQ(saved.GetInt(DailyFlight::BestKey(kDay), -1), best.score);
        EXPECT_EQ(saved.GetInt("bestScore", 0), 0);
    }

    // The same flight again, with its ghost: the bot flies it the same way, so the ghost must be drawn
    // where the bird is, step for step, from the take-off to the crash.
    long compared = 0, hiddenBeforeTakeOff = 0;
    const Flown again = FlyDaily(prefs.path(), [&](Runtime& runtime, LevelController& level) {
        auto* ghost = runtime.scene().FindBehaviour<GhostController>();
        ASSERT_NE(ghost, nullptr);
        EXPECT_EQ(ghost->object().body(), nullptr);
        EXPECT_TRUE(ghost->object().colliders().empty());
        const auto& poses = ghost->path.poses;
        ASSERT_FALSE(poses.empty()) << "the day's path was not loaded";
        PlayerController& player = *level.player;
        const SpriteRenderer* drawn = ghost->object().renderer();
        ASSERT_NE(drawn, nullptr);
        if (player.getState() == PlayerController::PlayerState::WaitingForStart) {
            EXPECT_FALSE(drawn->enabled) << "the ghost waits for the take-off";
            EXPECT_EQ(ghost->index(), -1);
            ++hiddenBeforeTakeOff;
            return;
        }
        const long k = ghost->index();
        if (player.getState() != PlayerController::PlayerState::Flying || k + 1 >= static_cast<long>(poses.size()))
            return;
        // Where the ghost is drawn: between the poses of its last two steps, as far as the clock is into the next.
        const GhostPose& from = poses[static_cast<std::size_t>(k)];
        const GhostPose& to = poses[static_cast<std::size_t>(k + 1)];
        const float a = runtime.stepFraction();
        const Vec3 g = ghost->object().position();
        EXPECT_NEAR(g.x, from.x + (to.x - from.x) * a, 1e-4f) << "step " << k;
        EXPECT_NEAR(g.y, from.y + (to.y - from.y) * a, 1e-4f) << "step " << k;
        EXPECT_TRUE(drawn->enabled);
        EXPECT_LT(drawn->color.a, 1.f);
        // And the bird of this flight is where that flight's bird was after the same step.
        const Vec3 p = player.object().position();
        EXPECT_NEAR(p.x, to.x, 1e-4f) << "step " << k;
        EXPECT_NEAR(p.y, to.y, 1e-4f) << "step " << k;
        ++compared;
    });
    ASSERT_TRUE(again.ended);
    EXPECT_GT(hiddenBeforeTakeOff, 10);
    EXPECT_GT(compared, 500) << "too short a flight to tell";
    EXPECT_EQ(again.score, best.score) << "the ghost woke no dove of its own";
}

TEST(Ghost, ADamagedPathShowsNoGhostAndTheFlightGoesOn) {
    test::TempDir prefs;
    std::ofstream(prefs.path() / DailyFlight::GhostFile(kDay), std::ios::binary) << "soarloop-ghost1\nrubbish";
    Log::Capture capture;
    bool sawGhost = false;
    const Flown flown = FlyDaily(prefs.path(), [&](Runtime& runtime, LevelController&) {
        auto* ghost = runtime.scene().FindBehaviour<GhostController>();
        if (ghost && ghost->object().renderer() && ghost->object().renderer()->enabled) sawGhost = true;
    });
    EXPECT_TRUE(flown.ended);
    EXPECT_FALSE(sawGhost);
    bool logged = false;
    for (const std::string& line : capture.Lines())
        if (line.find("Ghost: ") == 0 && line.find("is damaged") != std::string::npos) logged = true;
    EXPECT_TRUE(logged);
}

}  // namespace
}  // namespace soar
