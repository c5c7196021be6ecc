#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <SDL2/SDL.h>

#include "TestSupport.h"

namespace soar {
namespace {

using test::HeadlessGame;

// Reads input where the player does: in the physics step.
struct InputWatcher : BehaviourOf<InputWatcher> {
    std::vector<long> touchFrames, keyFrames;
    void FixedUpdate() override {
        Input& in = Runtime::Get().input();
        for (const Touch& t : in.touches())
            if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Stationary || t.phase == TouchPhase::Moved)
                touchFrames.push_back(Time::frameCount());
        if (in.GetKey(Key::Right)) keyFrames.push_back(Time::frameCount());
    }
};

// A tap quicker than a frame (a touchpad's tap-to-click, say) still counts as held for one frame.
TEST(Headless, APressAndReleaseWithinOneFrameIsHeldForThatFrame) {
    std::string error;
    auto script = InputScript::Parse(
        "10 touch down 0 75% 50%\n10 touch up 0\n"
        "20 key down Right\n20 key up Right\n"
        "30 mouse down 10 10\n30 mouse up\n",
        error);
    ASSERT_TRUE(script) << error;
    InputWatcher* watcher = nullptr;
    HeadlessGame game([&](Scene& s) { watcher = &s.CreateObject("w").AddBehaviour<InputWatcher>(); });
    game.runtime->SetInputScript(*script);
    ASSERT_EQ(Time::frameCount(), 0);
    Input& in = game.runtime->input();
    std::vector<TouchPhase> tapPhases;
    bool pressed = false, released = false;
    for (long f = 1; f <= 40; ++f) {
        game.Step();
        if (f == 10 || f == 11)
            for (const Touch& t : in.touches()) tapPhases.push_back(t.phase);
        if (f == 20) {
            EXPECT_TRUE(in.GetKeyDown(Key::Right));
            EXPECT_FALSE(in.GetKeyUp(Key::Right));
        }
        if (f == 21) EXPECT_TRUE(in.GetKeyUp(Key::Right));
        if (f == 30) pressed = in.pointerPressed(), released = in.pointerReleased();
    }
    // A click counts as a touch too.
    EXPECT_EQ(watcher->touchFrames, (std::vector<long>{10, 30}));
    EXPECT_EQ(watcher->keyFrames, std::vector<long>{20});
    EXPECT_EQ(tapPhases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(released);
    EXPECT_TRUE(in.touches().empty());
    EXPECT_FALSE(in.GetKey(Key::Right));
}

// A move that arrives after the finger was lifted, in the same frame, does not bring the touch back.
TEST(Headless, AMoveAfterTheLiftLeavesTheTouchEnded) {
    std::string error;
    auto script = InputScript::Parse("5 touch down 0 10 10\n8 touch up 0\n8 touch move 0 30 10\n", error);
    ASSERT_TRUE(script) << error;
    HeadlessGame game;
    game.runtime->SetInputScript(*script);
    Input& in = game.runtime->input();
    game.Step(8);
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches().front().phase, TouchPhase::Ended);
    game.Step();
    EXPECT_TRUE(in.touches().empty());
}

// A key's press and release waiting in the event queue, as the keyboard leaves them for the next frame.
bool QueueTap(SDL_Scancode scancode, SDL_Keycode sym) {
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = scancode;
        e.key.keysym.sym = sym;
        if (SDL_PushEvent(&e) != 1) return false;
    }
    return true;
}

// A key pressed and let go between two looks at the keyboard (a stalled frame, say) still counts.
TEST(Headless, AKeyTappedBetweenTwoFramesIsHeldForOne) {
    test::TempDir dir;
    Log::SetQuiet(true);
    RuntimeOptions o = test::HeadlessOptions(dir.path());
    o.fixedFrameTime = 0.02;  // one physics step a frame
    Runtime rt(o);
    InputWatcher* watcher = nullptr;
    rt.RegisterScene("T", [&](Scene& s) { watcher = &s.CreateObject("w").AddBehaviour<InputWatcher>(); });
    rt.LoadScene("T");
    rt.ApplySceneChange();
    rt.Run(1);
    ASSERT_TRUE(QueueTap(SDL_SCANCODE_RIGHT, SDLK_RIGHT)) << SDL_GetError();
    rt.Run(2);
    EXPECT_EQ(watcher->keyFrames, std::vector<long>{2});
    EXPECT_FALSE(rt.input().GetKey(Key::Right));
}

// Menus read presses in the frame: each frame in which Down went down.
struct PressWatcher : BehaviourOf<PressWatcher> {
    std::vector<long> downFrames;
    void Update() override {
        if (Runtime::Get().input().GetKeyDown(Key::Down)) downFrames.push_back(Time::frameCount());
    }
};

class QuickTaps : public testing::TestWithParam<int> {};

// A slow frame (a busy browser tab) may take in several taps of one key at once: each still counts, a
// frame apart, and the key is let go after the last.
TEST_P(QuickTaps, BetweenTwoFramesCountOnceEach) {
    const int taps = GetParam();
    test::TempDir dir;
    Log::SetQuiet(true);
    Runtime rt(test::HeadlessOptions(dir.path()));
    PressWatcher* watcher = nullptr;
    rt.RegisterScene("T", [&](Scene& s) { watcher = &s.CreateObject("w").AddBehaviour<PressWatcher>(); });
    rt.LoadScene("T");
    rt.ApplySceneChange();
    rt.Run(3);
    for (int t = 0; t < taps; ++t) ASSERT_TRUE(QueueTap(SDL_SCANCODE_DOWN, SDLK_DOWN)) << SDL_GetError();
    rt.Run(4 * taps + 6);
    ASSERT_EQ(watcher->downFrames.size(), static_cast<std::size_t>(taps));
    EXPECT_TRUE(std::adjacent_find(watcher->downFrames.begin(), watcher->downFrames.end()) ==
                watcher->downFrames.end());
    EXPECT_FALSE(rt.input().GetKey(Key::Down));
}

INSTANTIATE_TEST_SUITE_P(Taps, QuickTaps, testing::Values(1, 2, 3, 5));

// What each physics step saw, as the player reads it: keys held, touches down and touches that began.
struct StepWatcher : BehaviourOf<StepWatcher> {
    int keySteps = 0, touchSteps = 0, beganSteps = 0;
    void FixedUpdate() override {
        Input& in = Runtime::Get().input();
        if (in.GetKey(Key::Right)) ++keySteps;
        bool down = false, began = false;
        for (const Touch& t : in.touches()) {
            down = down || t.phase == TouchPhase::Began || t.phase == TouchPhase::Stationary ||
                   t.phase == TouchPhase::Moved;
            began = began || t.phase == TouchPhase::Began;
        }
        touchSteps += down;
        beganSteps += began;
    }
};

// The script's lines, with %d for the frame and %e for the next, and the frame.
class OneFrameTaps : public testing::TestWithParam<std::tuple<const char*, int>> {};

// At 60 frames and 50 steps a second one frame in six runs no physics step: a press made for one
// frame must still reach a step, whatever the frame.
TEST_P(OneFrameTaps, AreSeenByAPhysicsStep) {
    auto [press, frame] = GetParam();
    std::string text = press;
    for (auto [key, value] : {std::pair{"%d", frame}, std::pair{"%e", frame + 1}})
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key))
            text.replace(at, 2, std::to_string(value));
    std::string error;
    auto script = InputScript::Parse(text, error);
    ASSERT_TRUE(script) << error;
    StepWatcher* watcher = nullptr;
    HeadlessGame game([&](Scene& s) { watcher = &s.CreateObject("w").AddBehaviour<StepWatcher>(); });
    game.runtime->SetInputScript(*script);
    for (int f = 1; f <= frame + 4; ++f) game.runtime->Frame(1 / 60.0);
    bool isKey = text.find("key") != std::string::npos;
    EXPECT_EQ(isKey ? watcher->keySteps : watcher->touchSteps, 1) << text;
    if (!isKey) EXPECT_EQ(watcher->beganSteps, 1) << text;
    // And it is let go afterwards.
    Input& in = game.runtime->input();
    EXPECT_FALSE(in.GetKey(Key::Right));
    EXPECT_TRUE(in.touches().empty());
    EXPECT_FALSE(in.pointerHeld());
}

INSTANTIATE_TEST_SUITE_P(EveryFrameOfASixFrameCycle, OneFrameTaps,
                         testing::Combine(testing::Values("%d key tap Right", "%d key down Right\n%d key up Right",
                                                          "%d touch down 1 75% 50%\n%e touch up 1",
                                                          "%d touch down 1 75% 50%\n%d touch up 1",
                                                          "%d mouse down 900 300\n%e mouse up"),
                                          testing::Range(55, 67)));

// A press made while time stands still is not owed to the steps that come after.
TEST(Headless, AKeyTappedWhilePausedIsNotHeldAfterwards) {
    std::string error;
    auto script = InputScript::Parse("10 key tap Right\n", error);
    ASSERT_TRUE(script) << error;
    StepWatcher* watcher = nullptr;
    HeadlessGame game([&](Scene& s) { watcher = &s.CreateObject("w").AddBehaviour<StepWatcher>(); });
    game.runtime->SetInputScript(*script);
    game.runtime->setTimeScale(0);
    for (int f = 1; f <= 20; ++f) game.runtime->Frame(1 / 60.0);
    EXPECT_FALSE(game.runtime->input().GetKey(Key::Right));
    game.runtime->setTimeScale(1);
    for (int f = 1; f <= 20; ++f) game.runtime->Frame(1 / 60.0);
    EXPECT_EQ(watcher->keySteps, 0);
}

// The script, the real keyboard and the bot each hold their own keys, and a key is held while any does.
TEST(InputSources, AddUp) {
    HeadlessGame game;
    Input& in = game.runtime->input();
    in.SetKey(Key::Right, true, InputSource::Script);
    for (int f = 0; f < 5; ++f) {
        game.Step();
        in.SetKey(Key::Right, false, InputSource::Device);  // what the keyboard says every frame
    }
    EXPECT_TRUE(in.GetKey(Key::Right));
    in.SetKey(Key::Right, true, InputSource::Device);
    in.SetKey(Key::Right, false, InputSource::Script);
    game.Step();
    EXPECT_TRUE(in.GetKey(Key::Right));
    in.SetKey(Key::Right, false, InputSource::Device);
    game.Step();
    EXPECT_FALSE(in.GetKey(Key::Right));

    in.PointerDown({10, 10}, InputSource::Script);
    in.PointerMove({500, 500}, InputSource::Device);  // a mouse passing by does not drag the script's finger
    EXPECT_EQ(in.pointerPosition(), (Vec2{10, 10}));
    in.PointerDown({20, 20}, InputSource::Device);
    in.PointerUp(InputSource::Script);
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_FALSE(in.pointerReleased());
    in.PointerUp(InputSource::Device);
    EXPECT_TRUE(in.pointerReleased());
}

// A script's first finger is the primary pointer, as on a phone; a second finger does not take over.
TEST(Headless, AScriptedTouchDrivesThePrimaryPointer) {
    std::string error;
    auto script = InputScript::Parse(
        "10 touch down 4 25% 50%\n12 touch down 5 75% 50%\n13 touch move 5 80% 50%\n"
        "14 touch move 4 30% 50%\n16 touch up 4\n17 touch up 5\n",
        error);
    ASSERT_TRUE(script) << error;
    HeadlessGame game;
    game.runtime->SetInputScript(*script);
    Input& in = game.runtime->input();
    std::vector<long> pressed, held, released;
    std::vector<float> xs;
    for (long f = 1; f <= 20; ++f) {
        game.runtime->Frame(1 / 60.0);
        if (in.pointerPressed()) pressed.push_back(f);
        if (in.pointerHeld()) held.push_back(f), xs.push_back(in.pointerPosition().x);
        if (in.pointerReleased()) released.push_back(f);
    }
    float w = static_cast<float>(Screen::width());
    EXPECT_EQ(pressed, std::vector<long>{10});
    EXPECT_EQ(held, (std::vector<long>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(released, std::vector<long>{16});
    ASSERT_EQ(xs.size(), 6u);
    EXPECT_NEAR(xs[3], 0.25f * w, 2);  // finger 5 moved; the pointer stayed with finger 4
    EXPECT_NEAR(xs[4], 0.30f * w, 2);
}

struct WindowCase {
    int width, height;
};

class ScriptPoints : public testing::TestWithParam<WindowCase> {};

// Script points are window pixels from the top-left: the middle of the window is the middle of the
// drawn view whatever the letterbox around it.
TEST_P(ScriptPoints, LandThroughTheLetterbox) {
    const WindowCase c = GetParam();
    test::TempDir dir;
    Log::SetQuiet(true);
    RuntimeOptions o = test::HeadlessOptions(dir.path());
    o.width = c.width;
    o.height = c.height;
    Runtime rt(o);
    rt.RegisterScene("T", [](Scene&) {});
    rt.LoadScene("T");
    rt.ApplySceneChange();
    std::string mid = std::to_string(c.width / 2) + " " + std::to_string(c.height / 2);
    std::string error;
    auto script = InputScript::Parse("2 mouse down " + mid +
                                         "\n3 mouse up\n4 touch down 1 50% 50%\n"
                                         "5 touch up 1\n6 mouse down 0 0\n",
                                     error);
    ASSERT_TRUE(script) << error;
    rt.SetInputScript(*script);
    Vec2 middle{Screen::width() / 2.f, Screen::height() / 2.f};
    // The window's corner lies in the letterbox, up and left of the view's top-left corner.
    Vec2 corner{-static_cast<float>((c.width - Screen::width()) / 2),
                static_cast<float>(Screen::height() + (c.height - Screen::height()) / 2)};
    std::vector<Vec2> points;
    for (int f = 1; f <= 6; ++f) {
        rt.Frame(1 / 60.0);
        if (rt.input().pointerPressed()) points.push_back(rt.input().pointerPosition());
        if (f == 4) {
            ASSERT_EQ(rt.input().touches().size(), 1u);
            EXPECT_NEAR(rt.input().touches()[0].position.x, middle.x, 1);
            EXPECT_NEAR(rt.input().touches()[0].position.y, middle.y, 1);
        }
    }
    ASSERT_EQ(points.size(), 3u);
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(points[i].x, middle.x, 1) << i;
        EXPECT_NEAR(points[i].y, middle.y, 1) << i;
    }
    EXPECT_NEAR(points[2].x, corner.x, 1);
    EXPECT_NEAR(points[2].y, corner.y, 1);
}

INSTANTIATE_TEST_SUITE_P(Windows, ScriptPoints,
                         testing::Values(WindowCase{1280, 720}, WindowCase{1280, 800}, WindowCase{1920, 1080},
                                         WindowCase{1081, 500}));

}  // namespace
}  // namespace soar
