// The scene flow: the tiled cover, the intro, the splash, the stand-in screens, the pause menu and
// the shared buttons, driven frame by frame at 1/60 s with scripted input, and the real binary end to end.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "TestSupport.h"
#include "core/GameController.h"
#include "level/LevelController.h"
#include "platform/Runtime.h"
#include "player/PlayerController.h"
#include "screens/Button.h"
#include "screens/IntroController.h"
#include "screens/PauseController.h"
#include "screens/Scenes.h"
#include "screens/SplashController.h"
#include "screens/TransitionController.h"

namespace soar {
namespace {

using State = TransitionController::State;

/// The real game's scenes and art in a headless runtime of a real window size; frames of 1/60 s.
class Game {
public:
    // Sprites are loaded and the scenes registered before the first scene is built. LoadScene only
    // asks for the change; ApplySceneChange carries it out here, so a test can find behaviours and
    // set fields on them before any frame has run.
    explicit Game(const std::string& first, int width = 1280, int height = 720) {
        Log::SetQuiet(true);
        RuntimeOptions o = test::HeadlessOptions(dir.path());
        o.width = width;
        o.height = height;
        runtime = std::make_unique<Runtime>(o);
        std::string error;
        EXPECT_TRUE(runtime->resources().LoadSprites(error)) << error;
        RegisterScenes(*runtime);
        // The builder reads `bare` when the scene is built, not when it is registered. A test
        // starts the game on "Bare", which builds an empty scene, then sets `bare` and loads
        // "Bare" again to get its own objects.
        runtime->RegisterScene("Bare", [this](Scene& s) {
            if (bare) bare(s);
        });
        runtime->LoadScene(first);
        runtime->ApplySceneChange();
    }
    void Frames(int n = 1) {
        for (int i = 0; i < n; ++i) runtime->Frame(1.0 / 60.0);
    }
    /// Runs frames until `done` holds (at most `limit`); returns the frames it took, or -1.
    template <class Fn>
    int FramesUntil(Fn done, int limit = 600) {
        // A frame runs before the first check, so the result is at least 1 even when `done`
        // already held. That lets callers tell success from the -1 of a timeout with a plain
        // "greater than 0".
        for (int i = 1; i <= limit; ++i) {
            Frames();
            if (done()) return i;
        }
        return -1;
    }
    /// Input lines whose frames count from the next frame: "0 key tap Back" acts in the next frame.
    void Script(const std::string& lines) { test::ScriptFromNextFrame(*runtime, lines); }
    /// Window pixels (from the top-left) of a world point, as an input script gives them.
    std::string At(Vec2 world) { return test::WindowPixels(*runtime, world); }
    const std::string& scene() { return runtime->scene().name(); }
    template <class T>
    T* Find() {
        // The result can be null, and it belongs to the scene that is current now. Fetch it again
        // after a scene change.
        return runtime->scene().FindBehaviour<T>();
    }
    // Looks at root objects only, and skips those marked destroyed that are still in the list, so
    // an object destroyed and replaced within the same frame counts once.
    int Count(const std::string& name) {
        int n = 0;
        for (auto& r : runtime->scene().roots())
            if (r->name == name && !r->destroyed()) ++n;
        return n;
    }

    // Members are destroyed from the last to the first: the runtime goes before `bare`, which its
    // "Bare" builder uses, and before the folder it was given. Keep `runtime` last.
    test::TempDir dir;
    std::function<void(Scene&)> bare;
    std::unique_ptr<Runtime> runtime;
};

Vec2 Centre(const Object& o) {
    Vec2 lo, hi;
    o.renderer()->Bounds(lo, hi);
    return (lo + hi) * 0.5f;
}

// The cover ---------------------------------------------------------------------------------------

struct GridCase {
    // Expected grid for one window and camera size. For 1280x720 at 1.2: 1.2 / 0.16 x 2 = 15, plus
    // 4 gives 19 rows; 19 x 1278 / 720 = 33.7 gives 33 columns. At 0.6 the 7.5 is cut to 7, so 11
    // rows and 19 columns.
    int width, height;
    float orthographicSize;
    int rows, columns;
};

class CoverGrid : public testing::TestWithParam<GridCase> {};

// Checks the grid's size while idle, then moves the camera, closes the cover and compares the
// joined bounds of the tiles with the edges of the camera's view.
TEST_P(CoverGrid, CoversTheWholeViewAndFollowsTheCamera) {
    const GridCase c = GetParam();
    Game game("Bare", c.width, c.height);
    game.bare = [&](Scene& s) {
        s.camera().orthographicSize = c.orthographicSize;
        TransitionController::Create(s);
    };
    game.runtime->LoadScene("Bare");
    game.runtime->ApplySceneChange();
    game.Frames();
    auto* t = game.Find<TransitionController>();
    ASSERT_NE(t, nullptr);
    EXPECT_EQ(t->h, c.rows);
    EXPECT_EQ(t->w, c.columns);
    ASSERT_EQ(t->tiles.size(), static_cast<std::size_t>(c.rows * c.columns));
    for (Object* tile : t->tiles) EXPECT_FALSE(tile->renderer()->enabled) << "an idle cover draws nothing";

    // The camera moves away from the origin on both axes before the fade is asked for, so tiles
    // left where they were created would fail the edge checks below.
    Camera& cam = game.runtime->scene().camera();
    cam.position = {3.5f, -1.25f, -10};
    t->Fade(State::FadeIn);
    game.FramesUntil([&] { return t->state == State::None; });
    // Starts inside out, with the low corner far above and the high corner far below any tile, so
    // the first tile sets both corners and the others only widen them.
    Vec2 lo{1e9f, 1e9f}, hi{-1e9f, -1e9f};
    for (Object* tile : t->tiles) {
        ASSERT_TRUE(tile->renderer()->enabled);
        EXPECT_EQ(tile->renderer()->sprite, t->inSprites.back()) << "a finished cover stays closed";
        Vec2 a, b;
        tile->renderer()->Bounds(a, b);
        lo = {std::min(lo.x, a.x), std::min(lo.y, a.y)};
        hi = {std::max(hi.x, b.x), std::max(hi.y, b.y)};
        EXPECT_FLOAT_EQ(tile->position().z, TransitionController::kDepth);
    }
    // orthographicSize is half the view's height in world units; the aspect turns it into half the
    // width. The tiles may reach past the edges but must not stop short of them.
    float halfH = c.orthographicSize, halfW = halfH * cam.aspect();
    EXPECT_LE(lo.x, cam.position.x - halfW);
    EXPECT_GE(hi.x, cam.position.x + halfW);
    EXPECT_LE(lo.y, cam.position.y - halfH);
    EXPECT_GE(hi.y, cam.position.y + halfH);
}

// Rows: truncate(size / 0.16 x 2) + 4. Columns: rows x the drawn view's width / height, where the drawn
// view is the window's largest whole multiple of 240 pixels high (1278x720 and 2400x960).
INSTANTIATE_TEST_SUITE_P(Screens, CoverGrid,
                         testing::Values(GridCase{1280, 720, 1.2f, 19, 33}, GridCase{2400, 1080, 1.2f, 19, 47},
                                         GridCase{1280, 720, 0.6f, 11, 19}));

// Plays one full cover and one full reveal at time scale 0, with a second request thrown in early
// in the cover. Progress is judged by counting frames of 1/60 s.
TEST(Cover, RunsOnRealTimeAndDropsARequestWhileRunning) {
    Game game("Bare");
    game.bare = [](Scene& s) { TransitionController::Create(s); };
    game.runtime->LoadScene("Bare");
    game.runtime->ApplySceneChange();
    game.Frames();
    auto* t = game.Find<TransitionController>();
    ASSERT_NE(t, nullptr);
    // The game's time stands still (a paused run); the cover must play anyway.
    Time::setTimeScale(0);
    t->Fade(State::FadeIn);
    game.Frames(3);
    t->Fade(State::FadeOut);
    EXPECT_EQ(t->state, State::FadeIn) << "a request while a transition runs is dropped";
    const Sprite* shown = t->tiles.front()->renderer()->sprite;
    EXPECT_NE(std::find(t->inSprites.begin(), t->inSprites.end(), shown), t->inSprites.end());
    // Ten frames at 30 a second: a third of a second of real time.
    game.Frames(12);
    // Ten pictures at 30 a second last 20 frames of 1/60 s. Only 3 + 12 = 15 have run, so the
    // cover must still be closing; about 5 more should end it, and the limit of 10 leaves some
    // slack.
    EXPECT_EQ(t->state, State::FadeIn);
    int more = game.FramesUntil([&] { return t->state == State::None; }, 30);
    EXPECT_GT(more, 0);
    EXPECT_LE(more, 10);
    EXPECT_TRUE(t->tiles.front()->renderer()->enabled);

    // The same request that was dropped above is accepted now, because the state is back to None.
    t->Fade(State::FadeOut);
    EXPECT_EQ(t->state, State::FadeOut);
    game.FramesUntil([&] { return t->state == State::None; }, 40);
    for (Object* tile : t->tiles) EXPECT_FALSE(tile->renderer()->enabled) << "a finished reveal leaves nothing";
    // The time scale is set through a static function and is not part of this Game, so the test
    // puts it back itself.
    Time::setTimeScale(1);
}

// The flow ------------------------------------------------------------------------------------------

/// Frames until the scene is `name`, or -1 when it never came.
int FramesToScene(Game& game, const std::string& name, int limit = 900) {
    return game.FramesUntil([&] { return game.scene() == name; }, limit);
}

// The tap lands in the second and third frames, long before the opening reveal has ended. The
// splash must remember that it is leaving, let the reveal finish, and change scene without ever
// showing a closing picture.
TEST(SceneFlow, SplashTapDuringItsOpeningFadeLeavesWithoutACover) {
    Game game("Splash");
    auto* splash = game.Find<SplashController>();
    ASSERT_NE(splash, nullptr);
    game.Script("1 mouse down 640 360\n2 mouse up\n");
    game.Frames(3);
    TransitionController* t = splash->transition;
    EXPECT_TRUE(splash->starting);
    EXPECT_EQ(t->state, State::FadeOut) << "the cover request is dropped while the splash is revealed";
    bool covered = false;
    int frames = game.FramesUntil([&] {
        // The scene is checked first because `t` belongs to the splash: once another scene is
        // current, its tiles must not be touched. `covered` keeps any hit from an earlier frame.
        if (game.scene() != "Splash") return true;
        for (const Sprite* s : t->inSprites) covered = covered || t->tiles.front()->renderer()->sprite == s;
        return false;
    });
    EXPECT_GT(frames, 0);
    EXPECT_FALSE(covered);
    EXPECT_EQ(game.scene(), "TitleScreen");
}

TEST(SceneFlow, SplashTapAfterItsOpeningFadeCoversThenLeaves) {
    Game game("Splash");
    auto* splash = game.Find<SplashController>();
    game.FramesUntil([&] { return splash->transition->state == State::None; });
    game.Frames(10);
    // Only the touch down has been played when the next frame ends, so `starting` being true there
    // shows that the splash leaves on the press and does not wait for the finger to lift.
    game.Script("0 touch down 1 30% 40%\n1 touch up 1\n");
    game.Frames();
    EXPECT_TRUE(splash->starting);
    EXPECT_EQ(splash->transition->state, State::FadeIn);
    int frames = FramesToScene(game, "TitleScreen");
    // The whole cover (a third of a second) plays first.
    EXPECT_GE(frames, 19);
    // A third of a second is 20 frames. The range allows one fewer, since the frame that took the
    // touch has already run, and a few more for the scene change itself.
    EXPECT_LE(frames, 23);
}

TEST(SceneFlow, SplashLeavesByItselfAfterItsTime) {
    Game game("Splash");
    auto* splash = game.Find<SplashController>();
    // 60 x 3.7 is 222 frames, just before the splash leaves by itself. The 8 frames further down
    // bring it to 230, or 3.83 s, by which time it must have started to leave, so the moment is
    // pinned between the two.
    game.Frames(60 * 3.7);
    EXPECT_FALSE(splash->starting);
    EXPECT_TRUE(splash->startFlying);
    // The doves fly a fixed share of the way each frame and never arrive.
    EXPECT_LT(splash->doves[0]->position().x, -0.5f);
    // The first dove flies to the left, towards a smaller x. Moving a share of the remaining way
    // each frame brings it ever closer to the target but keeps it to the right of it.
    EXPECT_GT(splash->doves[0]->position().x, SplashController::kDoveTarget0.x);
    EXPECT_FLOAT_EQ(splash->shadows[1]->position().x, splash->doves[1]->position().x);
    game.Frames(8);
    EXPECT_TRUE(splash->starting);
    EXPECT_EQ(splash->transition->state, State::FadeIn);
    EXPECT_GT(FramesToScene(game, "TitleScreen", 40), 0);
}

// What must have happened after `frame` frames. `plays` counts sounds really played, while
// `chirps`, `puff` and `logo` are the splash's own marks. At frame 110 (1.83 s) two chirps and the
// thud make 3 plays.
struct SoundCase {
    bool sfx;
    int frame;
    int plays;
    int chirps;
    bool puff, logo;
};

class SplashSounds : public testing::TestWithParam<SoundCase> {};

TEST_P(SplashSounds, PlayOnTheirTimesAndOnlyWithEffectsOn) {
    const SoundCase c = GetParam();
    Game game("Splash");
    // Set after the scene exists and before its first frame, so that even the first chirp sees it.
    // With effects off the marks still advance as usual and only the play count stays 0, as the
    // last case expects.
    GameController::instance->sfxEnabled = c.sfx;
    auto* splash = game.Find<SplashController>();
    game.Frames(c.frame);
    EXPECT_EQ(splash->audio->playCount(), c.plays);
    EXPECT_EQ(splash->chirpSoundPlayed, c.chirps);
    EXPECT_EQ(splash->puffSoundPlayed, c.puff);
    EXPECT_EQ(splash->quenlixSoundPlayed, c.logo);
}

// Chirps after 0.15 s and 0.95 s, the thud at 1.75 s, the logo's sound at 2.25 s.
INSTANTIATE_TEST_SUITE_P(
    Times, SplashSounds,
    testing::Values(SoundCase{true, 5, 0, 0, false, false}, SoundCase{true, 20, 1, 1, false, false},
                    SoundCase{true, 60, 2, 2, false, false}, SoundCase{true, 110, 3, 2, true, false},
                    SoundCase{true, 140, 4, 2, true, true}, SoundCase{false, 140, 0, 2, true, true}));

// The frame counts add up: 50 is 0.83 s, when the badge is still hidden, 60 is 1.0 s, and 105 is
// 1.75 s, the same moment at which the thud is heard.
TEST(SceneFlow, SplashShowsTheBadgeThenTheDust) {
    Game game("Splash");
    auto* splash = game.Find<SplashController>();
    game.Frames(50);
    EXPECT_FALSE(splash->quenlix->renderer()->enabled);
    game.Frames(10);  // 1.0 s
    EXPECT_TRUE(splash->quenlix->renderer()->enabled);
    EXPECT_FALSE(splash->dustPuff->renderer()->enabled);
    game.Frames(45);  // 1.75 s
    EXPECT_TRUE(splash->dustPuff->renderer()->enabled);
}

TEST(SceneFlow, IntroAnimationEndsOnceAndLeadsToTheSplash) {
    Game game("Intro");
    auto* intro = game.Find<IntroController>();
    auto* anim = game.Find<IntroAnimation>();
    ASSERT_NE(intro, nullptr);
    ASSERT_NE(anim, nullptr);
    TransitionController* t = intro->transition;
    EXPECT_EQ(t->state, State::None) << "the intro starts uncovered";
    // 170 frames are 2.83 s, shortly before the animation ends. It then gets 30 more, and the
    // intro must react in the very frame in which ended() turns true, because no further frame
    // runs before the checks.
    game.Frames(170);
    EXPECT_FALSE(intro->starting);
    game.FramesUntil([&] { return anim->ended(); }, 30);
    EXPECT_TRUE(intro->starting);
    EXPECT_EQ(t->state, State::FadeIn);
    int frames = FramesToScene(game, "Splash", 60);
    EXPECT_GE(frames, 19);
}

TEST(SceneFlow, ALeaveAskedWhileTheCoverRunsWaitsForIt) {
    Game game("Intro");
    auto* intro = game.Find<IntroController>();
    TransitionController* t = intro->transition;
    // A reveal is running when the intro is skipped: its cover request is dropped, the leave is not.
    t->Fade(State::FadeOut);
    game.Script("2 key tap Enter\n");
    // Four frames play the script's frames 0 to 3, which include the tap at 2. The reveal needs
    // about 20, so it is still running when the state is checked.
    game.Frames(4);
    EXPECT_TRUE(intro->starting);
    EXPECT_EQ(t->state, State::FadeOut);
    EXPECT_EQ(game.scene(), "Intro");
    EXPECT_GT(FramesToScene(game, "Splash", 40), 0);
}

// The title and the end screen stay put until there is input; the pack selection moves on without
// any. LoadScene is used here without ApplySceneChange, since the next frame carries out the
// change itself.
TEST(SceneFlow, StandInScreensLeadOn) {
    Game game("TitleScreen");
    game.Frames(30);
    EXPECT_EQ(game.scene(), "TitleScreen") << "the title waits for the player";
    game.Script("0 key tap Space\n");
    EXPECT_GT(FramesToScene(game, "Level", 60), 0);

    game.runtime->LoadScene("EndScreen");
    game.Frames(60);
    EXPECT_EQ(game.scene(), "EndScreen");
    game.Script("0 mouse down 100 100\n1 mouse up\n");
    EXPECT_GT(FramesToScene(game, "TitleScreen", 60), 0);

    game.runtime->LoadScene("PackSelection");
    game.Frames();
    EXPECT_EQ(game.scene(), "PackSelection");
    EXPECT_GT(FramesToScene(game, "TitleScreen", 90), 0);
}

// The pause menu --------------------------------------------------------------------------------

/// A level whose opening reveal has ended.
class PauseTest : public testing::Test {
protected:
    // The pause menu ignores the back key while a transition runs, so each test waits for the
    // opening reveal to end; otherwise its first key press could be lost.
    void SetUp() override {
        game = std::make_unique<Game>("Level");
        level = game->Find<LevelController>();
        pause = game->Find<PauseController>();
        ASSERT_NE(level, nullptr);
        ASSERT_NE(pause, nullptr);
        game->FramesUntil([&] { return level->transition->state == State::None; });
        game->Frames();
    }
    void Tap(const std::string& key) {
        game->Script("0 key tap " + key + "\n");
        game->Frames(2);
    }
    // The press and the release fall in the two frames run here, so the click is complete on
    // return. The world point is turned into pixels with the camera as it stands at the call, so
    // pass a position read just before.
    void Click(Vec2 world) {
        game->Script("0 mouse down " + game->At(world) + "\n1 mouse up\n");
        game->Frames(2);
    }
    // Goes through SDL's event queue, as a real window event would, and the frame that follows
    // picks it up. SDL_PushEvent returns 1 only when the event was queued. A failed ASSERT leaves
    // this helper, not the calling test.
    void PushFocusLost() {
        SDL_Event e{};
        e.type = SDL_WINDOWEVENT;
        e.window.event = SDL_WINDOWEVENT_FOCUS_LOST;
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
        game->Frames();
    }
    // Paused and Running are not opposites: each needs the time scale and the menu to agree. A
    // stopped clock without a menu, or a menu over a running game, fails both.
    bool Paused() { return Time::timeScale() == 0 && pause->shown(); }
    bool Running() { return Time::timeScale() == 1 && !pause->shown(); }

    std::unique_ptr<Game> game;
    LevelController* level = nullptr;
    PauseController* pause = nullptr;
};

TEST_F(PauseTest, BackKeyAndCogPauseAndResume) {
    Tap("Back");
    EXPECT_TRUE(Paused());
    EXPECT_EQ(game->Count("PauseStripe"), 1);
    Tap("Back");
    EXPECT_TRUE(Running());
    EXPECT_EQ(game->Count("PauseStripe"), 0);
    Click(pause->object().position().xy());
    EXPECT_TRUE(Paused());
    Click(pause->object().position().xy());
    EXPECT_TRUE(Running());
    // A launch caused by the click might show a little later than the click itself, so a few
    // frames run before the bird's state is read.
    game->Frames(5);
    EXPECT_EQ(level->player->state, PlayerController::PlayerState::WaitingForStart)
        << "a tap on the cog never launches the bird";
}

// The cog's centre is placed by fixed distances from the view's corner: 0.18 in from the right and
// 0.21 down from the top. With a half height of 1.2 it sits 0.99 above the camera's centre.
TEST_F(PauseTest, CogSitsInTheTopRightCorner) {
    Vec3 c = game->runtime->scene().camera().position;
    float halfW = 1.2f * game->runtime->scene().camera().aspect();
    Vec3 p = pause->object().position();
    EXPECT_NEAR(p.x, c.x + halfW - 0.18f, 1e-4f);
    EXPECT_NEAR(p.y, c.y + 1.2f - 0.21f, 1e-4f);
    EXPECT_FLOAT_EQ(p.z, c.z + 1);
}

TEST_F(PauseTest, APressThatSlidesOffTheCogDoesNothing) {
    Vec2 cog = pause->object().position().xy();
    game->Script("0 mouse down " + game->At(cog) + "\n4 mouse move " + game->At({cog.x - 0.6f, cog.y - 0.6f}) +
                 "\n8 mouse up\n");
    // The three runs of 2, 4 and 4 frames stop between the script's events: after the press at 0,
    // after the slide at 4 and after the release at 8. Changing one means moving the others along.
    game->Frames(2);
    EXPECT_TRUE(pause->isFingerOnCog());
    EXPECT_EQ(pause->object().renderer()->sprite, pause->cogButtonStates[1]);
    game->Frames(4);
    EXPECT_FALSE(pause->isFingerOnCog());
    EXPECT_EQ(pause->object().renderer()->sprite, pause->cogButtonStates[0]);
    game->Frames(4);
    EXPECT_TRUE(Running());
}

// Both frames of the first Tap fall inside the cover's 20 or so. The press must be dropped and not
// kept for later, or the second Tap would close a menu that had opened in the meantime.
TEST_F(PauseTest, BackKeyDuringATransitionDoesNothing) {
    level->transition->Fade(State::FadeIn);
    Tap("Back");
    EXPECT_TRUE(Running());
    game->FramesUntil([&] { return level->transition->state == State::None; });
    // Once it ended, the back key acts as a tap on the cog. (The level leaves for nothing: no flag is up.)
    Tap("Back");
    EXPECT_TRUE(Paused());
}

TEST_F(PauseTest, LostWindowFocusPausesOnceAndNotAfterTheCrash) {
    PushFocusLost();
    EXPECT_TRUE(Paused()) << "the player who switches away comes back to a paused run";
    PushFocusLost();
    game->runtime->NotifyApplicationPause(false);
    game->Frames();
    EXPECT_EQ(game->Count("PauseStripe"), 1) << "only one menu is ever built";
    Tap("Back");
    EXPECT_TRUE(Running());

    // The player's state is set by hand instead of flying into something. In this state a lost
    // focus must leave the clock running and build no menu.
    level->player->state = PlayerController::PlayerState::Awaking;
    PushFocusLost();
    EXPECT_TRUE(Running());
}

TEST_F(PauseTest, AMenuThatGoesMissingIsBuiltAgain) {
    Tap("Back");
    game->runtime->scene().Destroy(*pause->stripe.object);
    // The handle is cleared along with the object, so the controller does not go on using a
    // destroyed one. Count skips the destroyed stripe, so the 1 below is the newly built one.
    pause->stripe = {};
    game->Frames(2);
    EXPECT_TRUE(Paused());
    EXPECT_EQ(game->Count("PauseStripe"), 1);
}

// `finishing` and `exiting` are the level's flags expected after the choice: restart raises the
// first, exit the second, play neither. Empty `keys` leaves the focus on play, and "R" from there
// wraps round to exit.
struct MenuCase {
    const char* button;
    const char* keys;  // the same choice by keyboard: focus moves, then Enter
    bool finishing, exiting;
};

// WithParamInterface adds only the parameter. TestWithParam would bring in a second testing::Test
// beside the one that PauseTest already has.
class PauseMenu : public PauseTest, public testing::WithParamInterface<MenuCase> {
protected:
    // The objects exist only while the menu is up, so call this after pausing. Any name other than
    // "play" or "restart" gives the exit button.
    Object* ButtonObject(const std::string& name) {
        if (name == "play") return pause->play.object;
        if (name == "restart") return pause->restart.object;
        return pause->exit.object;
    }
};

TEST_P(PauseMenu, PointerReleaseOverAButtonActs) {
    const MenuCase c = GetParam();
    Tap("Back");
    ASSERT_TRUE(Paused());
    Object* b = ButtonObject(c.button);
    ASSERT_NE(b, nullptr);
    // Held over it: its pressed frame; released over it: it acts and the game runs again.
    Vec2 at = b->position().xy();
    game->Script("0 mouse down " + game->At(at) + "\n3 mouse up\n");
    game->Frames(2);
    // Two frames have played only the press, so the button is still held. Its sprite must be
    // looked at now, because the release at 3 closes the menu that the button belongs to.
    EXPECT_EQ(b->renderer()->sprite->name.back(), '1');
    game->Frames(3);
    EXPECT_TRUE(Running());
    EXPECT_EQ(level->finishing, c.finishing);
    EXPECT_EQ(level->exiting, c.exiting);
}

TEST_P(PauseMenu, KeyboardFocusActsWithEnter) {
    const MenuCase c = GetParam();
    Tap("Back");
    ASSERT_TRUE(Paused());
    std::string keys = c.keys;
    for (std::size_t i = 0; i < keys.size(); ++i) Tap(keys[i] == 'L' ? "Left" : "Right");
    // The mark frames the focused button.
    Object* b = ButtonObject(c.button);
    // The comparisons fix the order of the corners: the first is the upper left and the last the
    // lower right, with y growing upwards. Each must lie outside the button's bounds.
    const auto& corners = pause->focus().corners();
    ASSERT_EQ(corners.size(), 4u);
    Vec2 lo, hi;
    b->renderer()->Bounds(lo, hi);
    EXPECT_TRUE(corners[0]->renderer()->enabled);
    EXPECT_LT(corners[0]->position().x, lo.x);
    EXPECT_GT(corners[3]->position().x, hi.x);
    EXPECT_GT(corners[0]->position().y, hi.y);
    EXPECT_LT(corners[3]->position().y, lo.y);
    Tap("Enter");
    EXPECT_TRUE(Running());
    EXPECT_EQ(level->finishing, c.finishing);
    EXPECT_EQ(level->exiting, c.exiting);
}

// Left to right: exit, restart, play; the focus starts on play.
INSTANTIATE_TEST_SUITE_P(Buttons, PauseMenu,
                         testing::Values(MenuCase{"play", "", false, false}, MenuCase{"restart", "L", true, false},
                                         MenuCase{"exit", "LL", false, true}, MenuCase{"exit", "R", false, true}));

TEST_F(PauseTest, AReleaseOverNoButtonDoesNothing) {
    Tap("Back");
    Vec3 c = game->runtime->scene().camera().position;
    Click({c.x, c.y + 0.6f});
    EXPECT_TRUE(Paused());
    // Pressed on play, slid off, released beside it.
    Vec2 play = pause->play.object->position().xy();
    game->Script("0 mouse down " + game->At(play) + "\n2 mouse move " + game->At({play.x, play.y + 0.5f}) +
                 "\n3 mouse up\n");
    game->Frames(5);
    EXPECT_TRUE(Paused());
}

// Leaving from the menu starts with the clock stopped, so the title must be reached and time must
// be running at 1 again by then.
TEST_F(PauseTest, ExitLeavesForTheTitleAndRestartForANewRun) {
    Tap("Back");
    Click(pause->exit.object->position().xy());
    EXPECT_GT(FramesToScene(*game, "TitleScreen", 60), 0);
    EXPECT_EQ(Time::timeScale(), 1);
}

// Buttons -----------------------------------------------------------------------------------------

struct PointerCase {
    // Where the pointer goes down and where it is let go, in world units. Only the release
    // decides: the third case presses far away, slides onto the button and still acts, while the
    // second presses on it, slides off and does not.
    Vec2 press, release;
    bool acts;
};

class ButtonPointer : public testing::TestWithParam<PointerCase> {};

TEST_P(ButtonPointer, ActsOnReleaseOverItsCollider) {
    const PointerCase c = GetParam();
    Game game("Bare");
    Object* object = nullptr;
    game.bare = [&](Scene& s) {
        object = &s.CreateObject("Button");
        object->setPosition({0.5f, 0.25f, 0});
        object->AddSpriteRenderer(Runtime::Get().resources().GetSprite("pause_play_0"));
        object->AddBoxCollider({0.30f, 0.26f}, {}, true);
    };
    game.runtime->LoadScene("Bare");
    game.runtime->ApplySceneChange();
    // `object` is null until the scene has been built, so the button can only be made after
    // ApplySceneChange.
    Button button(object, Runtime::Get().resources().GetSprites("pause_play"));
    game.Script("0 mouse down " + game.At(c.press) + "\n2 mouse move " + game.At(c.release) + "\n4 mouse up\n");
    int acted = 0;
    for (int i = 0; i < 8; ++i) {
        game.Frames();
        // The button is a local of the test and no behaviour of the scene, so nothing else updates
        // it. UpdatePointer is called once after each frame and returns true in the frame where
        // the button acts.
        if (button.UpdatePointer()) ++acted;
        // In the second frame the pointer is still held at the press point, as the move comes at
        // 2. The pressed picture must show exactly when the pointer is over the button, so this
        // holds for presses on and off it.
        if (i == 1) EXPECT_EQ(object->renderer()->sprite == button.frames[1], button.IsUnderPointer());
    }
    EXPECT_EQ(acted, c.acts ? 1 : 0);
    EXPECT_EQ(object->renderer()->sprite, button.frames[0]) << "at rest once the pointer is gone";
}

INSTANTIATE_TEST_SUITE_P(Releases, ButtonPointer,
                         testing::Values(PointerCase{{0.5f, 0.25f}, {0.55f, 0.3f}, true},
                                         PointerCase{{0.5f, 0.25f}, {1.2f, 0.25f}, false},
                                         PointerCase{{-1, -0.5f}, {0.5f, 0.2f}, true},
                                         PointerCase{{-1, -0.5f}, {-0.9f, -0.5f}, false}));

// A quick click, down and up before a physics step saw it, acts once: the touch that mirrors the mouse
// stays ended for a frame longer and must not reach the button as a second release.
struct QuickClickCase {
    // Starting the click at 1 to 6 shifts it against the physics steps, so it meets them at
    // different points. A time scale of 0 is what the pause menu's buttons run under.
    int downFrame;
    float timeScale;
};

class ButtonQuickClick : public testing::TestWithParam<QuickClickCase> {};

TEST_P(ButtonQuickClick, ActsOnce) {
    const QuickClickCase c = GetParam();
    Game game("Bare");
    Object* object = nullptr;
    game.bare = [&](Scene& s) {
        object = &s.CreateObject("Button");
        object->AddSpriteRenderer(Runtime::Get().resources().GetSprite("pause_play_0"));
        object->AddBoxCollider({0.30f, 0.26f}, {}, true);
    };
    game.runtime->LoadScene("Bare");
    game.runtime->ApplySceneChange();
    Time::setTimeScale(c.timeScale);
    Button button(object, Runtime::Get().resources().GetSprites("pause_play"));
    game.Script(std::to_string(c.downFrame) + " mouse down " + game.At({0, 0}) + "\n" +
                std::to_string(c.downFrame + 1) + " mouse up\n");
    int acted = 0;
    // Runs on for six frames after the release so that a late second action would be counted. With
    // downFrame 6 the release is at 7 and the loop ends with frame 13.
    for (int i = 0; i < c.downFrame + 8; ++i) {
        game.Frames();
        if (button.UpdatePointer()) ++acted;
    }
    EXPECT_EQ(acted, 1);
}

INSTANTIATE_TEST_SUITE_P(EveryFrameOfTheCycle, ButtonQuickClick,
                         testing::Values(QuickClickCase{1, 1}, QuickClickCase{2, 1}, QuickClickCase{3, 1},
                                         QuickClickCase{4, 1}, QuickClickCase{5, 1}, QuickClickCase{6, 1},
                                         QuickClickCase{2, 0}, QuickClickCase{5, 0}));

// The real binary ---------------------------------------------------------------------------------

TEST(EndToEnd, IntroSplashTitleRunPauseRestartExit) {
    // Plays a whole session in the real program from a script of frame numbers, then judges it by
    // its exit status, the screenshot and the trace. The folder holds all of these and is also
    // given as the place for preferences.
    test::TempDir dir;
    // Intro 3 s + cover, splash 3.8 s + cover: the title shows from about frame 460.
    std::ofstream(dir.path() / "play.txt") << "520 key tap Enter\n"  // title -> level (its focus starts on play)
                                              "640 key tap Back\n"  // pause before the take-off
                                              "650 key down Right\n"  // moves the focus; must not launch the bird
                                              "700 key up Right\n"
                                              "720 key tap Back\n"  // resume
                                              "760 key tap Right\n"  // take off
                                              "800 key tap Back\n"  // pause in flight
                                              "810 key tap Left\n"  // focus on restart
                                              "815 key tap Enter\n"  // a new run
                                              "920 key tap Back\n"
                                              "925 key tap Left\n"
                                              "930 key tap Left\n"  // focus on exit
                                              "935 key tap Enter\n"  // the title
                                              "1040 key tap Space\n"  // and a third run from it
                                              "1140 quit\n";
    // The screenshot at frame 700 falls in the first pause, which lasts from 640 to 720. Standard
    // error is merged into the output so that a failure can print both.
    std::string cmd = std::string(SOARLOOP_BINARY) + " --headless --seed 5 --data " + SOARLOOP_DATA_DIR + " --prefs " +
                      dir.path().string() + " --input " + (dir.path() / "play.txt").string() + " --trace " +
                      (dir.path() / "trace.jsonl").string() + " --screenshot " + (dir.path() / "paused.png").string() +
                      "@700 2>&1";
    FILE* pipe = popen(cmd.c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::array<char, 4096> buf{};
    std::string out;
    while (std::fgets(buf.data(), buf.size(), pipe)) out += buf.data();
    // The output has been read to its end by now, so the program cannot be stuck on a full pipe.
    // pclose gives a wait status, which has to be taken apart before it can be compared with 0.
    int rc = pclose(pipe);
    ASSERT_TRUE(WIFEXITED(rc) && WEXITSTATUS(rc) == 0) << out;
    EXPECT_TRUE(std::filesystem::exists(dir.path() / "paused.png"));

    // Each run starts its scene clock again; the trace tells the runs apart by that.
    std::ifstream trace(dir.path() / "trace.jsonl");
    std::string line;
    std::vector<std::vector<std::string>> runs;
    // The high start value makes the first line open a run, so runs.back() never meets an empty
    // list. After that a run begins whenever time falls: 0.1, 0.2, 0.0 makes two.
    float last = 1e9f;
    while (std::getline(trace, line)) {
        auto j = nlohmann::json::parse(line);
        float t = j["time"].get<float>();
        if (t < last) runs.emplace_back();
        last = t;
        // The state may be written as text or as a number. A number is kept as its digits, which
        // is why `flying` accepts "1" as well as a name containing "Flying".
        runs.back().push_back(j["state"].is_string() ? j["state"].get<std::string>() : j["state"].dump());
    }
    ASSERT_EQ(runs.size(), 3u) << "a run, its restart, and one more from the title";
    auto flying = [](const std::vector<std::string>& run) {
        return std::find_if(run.begin(), run.end(), [](const std::string& s) {
                   return s.find("Flying") != std::string::npos || s == "1";
               }) != run.end();
    };
    EXPECT_TRUE(flying(runs[0])) << "the bird took off after the pause";
    // The second run comes from the restart at 815 and gets only the back key, two focus moves and
    // Enter. None of these may launch the bird, not even the Enter that started the run.
    EXPECT_FALSE(flying(runs[1])) << "a fresh run waits for the take-off";
}

}  // namespace
}  // namespace soar
