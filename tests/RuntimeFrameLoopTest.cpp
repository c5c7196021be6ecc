/*
 * Drives the runtime frame by frame to check its clocks, its fixed physics step, its routines and
 * its repeatability. Frame takes a frame time in seconds, which the time scale stretches before it
 * becomes scene time and physics steps. Routines and Invoke calls wait on that scene time and
 * belong to an owner object, or to none. Tests record progress in counters or an event list and
 * compare it after a set number of frames. The last part replays a seeded, scripted run and
 * expects the same end position.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "RuntimeTestSupport.h"
#include "TestSupport.h"
#include "platform/Physics.h"
#include "platform/Random.h"

namespace soar {
namespace {

using test::HeadlessGame;

// Counts physics steps and drawn frames apart, since one frame may run none, one or several steps.
struct StepCounter : BehaviourOf<StepCounter> {
    int steps = 0;
    int frames = 0;
    void FixedUpdate() override { ++steps; }
    void Update() override { ++frames; }
};

// For example, 60 frames of 1/60 s make one second and give 50 steps, so a step is 0.02 s; at time
// scale 0.5 the same frames give 25.
struct StepCase {
    double frameTime;
    int frames;
    float timeScale;
    int expectedSteps;
};

class FixedStep : public testing::TestWithParam<StepCase> {};

TEST_P(FixedStep, AccumulatesScaledFrameTime) {
    const StepCase c = GetParam();
    StepCounter* counter = nullptr;
    HeadlessGame game([&](Scene& s) { counter = &s.CreateObject("c").AddBehaviour<StepCounter>(); });
    game.runtime->setTimeScale(c.timeScale);
    for (int i = 0; i < c.frames; ++i) game.runtime->Frame(c.frameTime);
    EXPECT_EQ(counter->steps, c.expectedSteps);
    // Update runs once a frame whatever the time scale, even at 0, where no physics step runs.
    EXPECT_EQ(counter->frames, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Rates, FixedStep,
                         testing::Values(StepCase{1 / 60.0, 60, 1, 50}, StepCase{1 / 30.0, 30, 1, 50},
                                         StepCase{1 / 120.0, 120, 1, 50}, StepCase{1 / 60.0, 60, 0, 0},
                                         StepCase{1 / 60.0, 60, 0.5f, 25},
                                         // A stalled frame runs at most eight steps instead of spiralling.
                                         StepCase{1.0, 1, 1, 8}));

TEST(Clocks, SceneTimeStopsAtTimeScaleZeroButRealTimeRuns) {
    HeadlessGame game;
    game.runtime->Frame(0.5);
    game.runtime->setTimeScale(0);
    game.runtime->Frame(0.5);
    // Only the first frame counts here. It counts in full, although half a second is worth 25
    // steps and a frame runs at most eight.
    EXPECT_FLOAT_EQ(Time::time(), 0.5f);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 1.0f);
}

TEST(Routines, InvokeAndRoutinesRunOnSceneTime) {
    HeadlessGame game;
    Scene& s = game.scene();
    Object& owner = s.CreateObject("owner");
    std::vector<std::string> events;
    s.Invoke(&owner, 0.1f, [&] { events.push_back("invoke"); });
    // The lambda is kept in a named variable because a coroutine reads its captures through the
    // lambda object, which must outlive every resume.
    auto routine = [&]() -> Routine {
        events.push_back("begin");
        co_await WaitSeconds{0.2};
        events.push_back("after wait");
        bool flag = false;
        // With no owner given, the call is tied to no object. The flag lives in the suspended
        // routine, so the reference stays good while the routine waits for it.
        s.Invoke(nullptr, 0.1f, [&flag] { flag = true; });
        auto raised = [&flag] { return flag; };
        co_await WaitUntil(raised);
        events.push_back("after until");
    };
    s.StartRoutine(&owner, routine());
    // StartRoutine runs the routine up to its first wait at once, before any frame.
    EXPECT_EQ(events, std::vector<std::string>{"begin"});
    // Six steps pass 0.1 s but not 0.2 s; five more pass 0.2 s, and the last six cover the 0.1 s
    // of the second Invoke.
    game.Step(6);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "invoke"}));
    game.Step(5);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "invoke", "after wait"}));
    game.Step(6);
    EXPECT_EQ(events.back(), "after until");
}

// The pointer is taken by value, so the routine holds its own share while suspended, and the
// condition holds another.
Routine WaitForSix(std::shared_ptr<int> value) {
    auto six = [value] { return *value == 6; };
    co_await WaitUntil(six);
}

TEST(Routines, ARoutineEndedWhileWaitingLetsGoOfWhatItHeld) {
    auto value = std::make_shared<int>(5);
    {
        Routine r = WaitForSix(value);
        // Step returns true while the routine still waits and false once it has run to its end.
        EXPECT_TRUE(r.Step(0));
        EXPECT_GT(value.use_count(), 1);  // the routine holds it while it waits
    }
    // Leaving the block destroys the routine in the middle of its wait, which must release both
    // the parameter and the captured copy.
    EXPECT_EQ(value.use_count(), 1);
    Routine r = WaitForSix(value);
    *value = 6;
    EXPECT_FALSE(r.Step(0));
    EXPECT_TRUE(r.done());
}

TEST(Routines, EndWithTheirOwner) {
    HeadlessGame game;
    Scene& s = game.scene();
    Object& owner = s.CreateObject("owner");
    int ticks = 0;
    auto routine = [&]() -> Routine {
        for (;;) {
            ++ticks;
            co_await NextFrame{};
        }
    };
    s.StartRoutine(&owner, routine());
    game.Step(3);
    s.Destroy(owner);
    game.Step(3);
    // The count is taken a few steps after Destroy, so a last tick in the frame of the removal
    // would not matter.
    int at = ticks;
    game.Step(3);
    EXPECT_EQ(ticks, at);
}

// A body pushed at random by a seeded generator and steered by a script ends in the same place.
struct Wobbler : BehaviourOf<Wobbler> {
    void FixedUpdate() override {
        auto* b = object().body();
        Input& in = Runtime::Get().input();
        float push = in.GetKey(Key::Left) ? -1.f : in.GetKey(Key::Right) ? 1.f : 0.f;
        // Only the horizontal speed is changed; gravity keeps the vertical one. Each step draws
        // one random number, so the result depends on the number of steps as well as on the seed.
        b->setVelocity(b->velocity() + Vec2{push * 0.1f + (Random::Value() - 0.5f) * 0.2f, 0});
    }
};

Vec3 RunScripted(std::uint64_t seed) {
    // The generator is shared by the whole program, so each run seeds it anew before the scene is
    // built.
    Random::Seed(seed);
    std::string error;
    auto script = InputScript::Parse("5 key down Right\n40 key up Right\n60 key tap Left\n", error);
    EXPECT_TRUE(script) << error;
    Object* ball = nullptr;
    HeadlessGame game([&](Scene& s) {
        ball = &Ball(s, {0, 1});
        ball->AddBehaviour<Wobbler>();
        Block(s, "floor", {0, 0}, {20, 0.1f});
    });
    game.runtime->SetInputScript(*script);
    for (int i = 0; i < 120; ++i) game.runtime->Frame(1 / 60.0);
    // The position is returned by value, because the ball goes away with the game at the end of
    // this function.
    return ball->position();
}

TEST(Headless, SameSeedAndScriptGiveTheSameRun) {
    Vec3 a = RunScripted(42), b = RunScripted(42), c = RunScripted(43);
    // Exact equality, with no tolerance: the slightest drift between two equal runs must fail. The
    // run with seed 43 shows that the seed does affect the result.
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(Routines, ARoutineMayStartOthersWhileItRuns) {
    HeadlessGame game;
    Scene& s = game.scene();
    Object& owner = s.CreateObject("owner");
    std::vector<std::string> events;
    // The number is a parameter and so is stored in each routine; a reference to the loop variable
    // would not outlive the loop.
    auto inner = [&events](int n) -> Routine {
        co_await NextFrame{};
        events.push_back("inner " + std::to_string(n));
    };
    auto outer = [&]() -> Routine {
        co_await NextFrame{};
        // Enough new routines to make the scene's list grow while this one is being resumed.
        for (int i = 0; i < 8; ++i) s.StartRoutine(&owner, inner(i));
        co_await NextFrame{};
        events.push_back("outer");
    };
    s.StartRoutine(&owner, outer());
    game.Step(4);
    // Exactly one, so the outer routine was neither lost nor resumed twice when the list grew.
    EXPECT_EQ(std::count(events.begin(), events.end(), "outer"), 1);
    EXPECT_EQ(
        std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("inner", 0) == 0; }), 8);
}

}  // namespace
}  // namespace soar
