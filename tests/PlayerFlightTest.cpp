// The flight step: turning, the speed ramp, sinking and air flows, boosts, half rolls, touches.
#include <gtest/gtest.h>

#include <cmath>
#include <ostream>

#include "PlayerTestStage.h"
#include "player/ShadowController.h"

namespace soar {
namespace {

using test::AngleGap;
using test::PlayerStage;
using PS = PlayerController::PlayerState;
using PA = PlayerController::PlayerAnimation;
using IS = PlayerController::InputState;

constexpr float kV = 2.99f;  // degrees per step at take-off

float Heading(PlayerStage& stage) { return stage.playerObject().rotation(); }

// ---------------------------------------------------------------------------------------------
// Turning under input and the wrap into 0..360.

struct TurnCase {
    float start;
    bool left, right;
    float expected;
};

class PlayerTurn : public testing::TestWithParam<TurnCase> {};

TEST_P(PlayerTurn, TurnsByTheRateOfTurnAndWraps) {
    const TurnCase c = GetParam();
    PlayerStage stage;
    stage.Step();
    stage.FlyAt(c.start);
    stage.input().SetKey(Key::Left, c.left);
    stage.input().SetKey(Key::Right, c.right);
    stage.Step();
    EXPECT_NEAR(Heading(stage), c.expected, 1e-3f);
    const Vec2 v = stage.playerObject().body()->velocity();
    // The velocity follows the wrapped heading at 1.46 units a second (gravity adds a hair of fall).
    EXPECT_NEAR(v.x, 1.46f * std::cos(c.expected * kDegToRad), 1e-3f);
    EXPECT_NEAR(v.y, 1.46f * std::sin(c.expected * kDegToRad), 0.03f);
}

INSTANTIATE_TEST_SUITE_P(Headings, PlayerTurn,
                         testing::Values(TurnCase{30, true, false, 30 + kV},  // left: counter-clockwise
                                         TurnCase{30, false, true, 30 - kV},  // right: clockwise
                                         TurnCase{30, true, true, 30 - kV},  // both held: right wins
                                         TurnCase{359, true, false, 359 + kV - 360},  // past a whole turn, folded back
                                         TurnCase{1, false, true, 361 - kV},  // below 0, folded up
                                         TurnCase{-90, true, false,
                                                  270 + kV}));  // a heading out of range is brought in

// ---------------------------------------------------------------------------------------------
// The ramp: speed and rate of turn grow by 20 % over the first 80 s of flight, then hold.

TEST(PlayerRamp, GrowsOverEightySecondsThenHolds) {
    PlayerStage stage;
    stage.TakeOff();
    PlayerController& p = stage.player();
    const float takeOff = p.levelStartedTime;
    EXPECT_GE(takeOff, 0.f);

    float at40 = -1, at40v = -1, at40r = -1, last = 0;
    int heldSteps = 0;
    for (int i = 0; i < 4100; ++i) {
        stage.Step();
        // The step ran at the scene time before this frame's end.
        const float t = Time::time() - 0.02f - takeOff;
        if (std::abs(t - 40) < 0.005f) {
            at40 = p.velocityFactor;
            at40v = p.flyingVelocity;
            at40r = p.rotationgVelocity;
        }
        if (t > 80.05f) heldSteps += p.velocityFactor == last ? 1 : 0;
        last = p.velocityFactor;
        stage.playerObject().setPosition({0, 0, 0});  // keep the bird in the open
    }
    EXPECT_NEAR(at40, 1.1f, 1e-4f);
    EXPECT_NEAR(at40v, 1.606f, 1e-4f);
    EXPECT_NEAR(at40r, 3.289f, 1e-4f);
    EXPECT_LT(p.velocityFactor, 1.2f);
    EXPECT_GT(p.velocityFactor, 1.1999f);
    EXPECT_GT(heldSteps, 40);  // unchanged on every step past the 80 s mark
    EXPECT_EQ(p.state, PS::Flying);
}

// ---------------------------------------------------------------------------------------------
// Sinking without input, toward straight down or the air flow just crossed, with each row's snap.

struct SinkCase {
    float airFlow;
    float start;
    float expected;
    const char* why;
};

void PrintTo(const SinkCase& c, std::ostream* os) {
    *os << "flow " << c.airFlow << ", from " << c.start << ": " << c.why;
}

class PlayerSink : public testing::TestWithParam<SinkCase> {};

TEST_P(PlayerSink, TurnsTowardTheAirFlowAndSnaps) {
    const SinkCase c = GetParam();
    PlayerStage stage;
    stage.Step();
    stage.FlyAt(c.start);
    stage.player().airFlowAngle = c.airFlow;
    stage.player().airFlowCount = c.airFlow == 270 ? 0 : 6;
    stage.Step();
    EXPECT_NEAR(Heading(stage), c.expected, 2e-3f) << c.why;
}

INSTANTIATE_TEST_SUITE_P(
    Rows, PlayerSink,
    testing::Values(
        // No air flow: toward 270; the window is 2v below and v above.
        SinkCase{270, 45, 45 - kV, "below 90 turns clockwise"},
        SinkCase{270, 90, 90 + kV, "exactly 90 sinks counter-clockwise"},
        SinkCase{270, 180, 180 + kV, "on the left side turns counter-clockwise"},
        SinkCase{270, 300, 300 - kV, "above 270 turns clockwise"}, SinkCase{270, 262, 270, "lands 2v below: snapped"},
        SinkCase{270, 261, 261 + kV, "lands just outside 2v below: not snapped"},
        SinkCase{270, 274, 270, "lands within v above: snapped"},
        SinkCase{270, 276, 276 - kV, "lands just outside v above: not snapped"},
        // Air flow up: toward 90, window v either side.
        SinkCase{90, 45, 45 + kV, "below 90 turns counter-clockwise"},
        SinkCase{90, 300, 300 + kV, "above 270 turns counter-clockwise through 0"},
        SinkCase{90, 270, 270 - kV, "exactly 270 turns clockwise through 180"},
        SinkCase{90, 180, 180 - kV, "on the left side turns clockwise"}, SinkCase{90, 88, 90, "within v: snapped"},
        SinkCase{90, 95, 90, "within v from above: snapped"},
        // Air flow right: toward 0, window 3v, snapped to 360.
        SinkCase{0, 90, 90 - kV, "below 180 turns clockwise"},
        SinkCase{0, 180, 180 + kV, "from 180 turns counter-clockwise"},
        SinkCase{0, 20, 20 - kV, "outside 3v: not snapped"}, SinkCase{0, 10, 360, "within 3v above 0: snapped to 360"},
        SinkCase{0, 1, 360, "through 0, wrapped then snapped"}, SinkCase{0, 352, 360, "within 3v below 360: snapped"},
        // Air flow left: toward 180, window 3v.
        SinkCase{180, 90, 90 + kV, "below 180 turns counter-clockwise"},
        SinkCase{180, 270, 270 - kV, "above 180 turns clockwise"},
        SinkCase{180, 0, kV, "from 0 turns counter-clockwise"}, SinkCase{180, 175, 180, "within 3v below: snapped"},
        SinkCase{180, 190, 180, "within 3v above: snapped"}, SinkCase{180, 200, 200 - kV, "outside 3v: not snapped"}));

TEST(PlayerSinking, FromFortyFiveWrapsUnderZeroAndSettlesStraightDown) {
    PlayerStage stage;
    stage.Step();
    stage.FlyAt(45);
    const PlayerController& p = stage.player();
    bool wrapped = false;
    float previous = 45;
    for (int i = 0; i < 60; ++i) {
        stage.Step();
        const float h = Heading(stage);
        wrapped = wrapped || h > 300;
        // Never counter-clockwise on the way down; a step turns v, the snap at most v more.
        const float turned = std::fmod(previous - h + 540.f, 360.f) - 180;
        EXPECT_GT(turned, -1e-3f) << "step " << i;
        EXPECT_LT(turned, 2 * p.rotationgVelocity + 1e-3f) << "step " << i;
        previous = h;
    }
    EXPECT_TRUE(wrapped);
    EXPECT_NEAR(Heading(stage), 270, 1e-3f);
}

TEST(PlayerAirFlow, CountsDownOnlyInStepsWithoutInput) {
    Object* flow = nullptr;
    PlayerStage stage([&](Scene&, PlayerStage& st) { flow = &st.AddTrigger("AirFlowRight", {40, 40}); });
    stage.Step();
    stage.FlyAt(90);
    PlayerController& p = stage.player();
    p.OnTriggerEnter2D(*flow->collider());
    EXPECT_EQ(p.airFlowAngle, 0);
    EXPECT_EQ(p.airFlowCount, 6);

    // Steering does not use up the pull.
    stage.input().SetKey(Key::Left, true);
    stage.Step(4);
    stage.input().SetKey(Key::Left, false);
    EXPECT_EQ(p.airFlowCount, 6);
    const float steered = Heading(stage);

    for (int i = 1; i <= 6; ++i) {
        const float before = Heading(stage);
        stage.Step();
        EXPECT_NEAR(AngleGap(Heading(stage), before), p.rotationgVelocity, 1e-2f) << "step " << i;
        EXPECT_LT(Heading(stage), before) << "pulled clockwise toward 0, step " << i;
        EXPECT_EQ(p.airFlowCount, 6 - i);
        EXPECT_EQ(p.airFlowAngle, i < 6 ? 0.f : 270.f);
    }
    EXPECT_LT(Heading(stage), steered);
}

TEST(PlayerAirFlow, TheTriggerTagsSetTheirAngles) {
    PlayerStage stage([](Scene&, PlayerStage& st) {
        st.AddTrigger("AirFlowUp", {40, 40});
        st.AddTrigger("AirFlowLeft", {42, 40});
        st.AddTrigger("AirFlowRight", {44, 40});
    });
    stage.Step();
    PlayerController& p = stage.player();
    const std::pair<const char*, float> rows[] = {{"AirFlowUp", 90}, {"AirFlowLeft", 180}, {"AirFlowRight", 0}};
    for (auto [tag, angle] : rows) {
        p.airFlowCount = 2;
        p.OnTriggerEnter2D(*stage.scene().FindWithTag(tag)->collider());
        EXPECT_EQ(p.airFlowAngle, angle) << tag;
        EXPECT_EQ(p.airFlowCount, 6) << tag;
    }
}

// ---------------------------------------------------------------------------------------------
// Boosts: a burst of speed decaying by 0.98 a step, a trail while it is above 1.

TEST(PlayerBoost, DecaysAndTrailsForTwentyOneSteps) {
    Object* boost = nullptr;
    PlayerStage stage([&](Scene&, PlayerStage& st) { boost = &st.AddTrigger("Boost", {40, 40}); });
    stage.Step();
    stage.FlyAt(0);
    PlayerController& p = stage.player();
    p.OnTriggerEnter2D(*boost->collider());
    EXPECT_FLOAT_EQ(p.boostVelocity, 1.5f);

    const int f0 = p.frameCount;
    int expectedTrail = 0;
    for (int n = 0; n <= 20; ++n) expectedTrail += (f0 + n) % 3 == 0 ? 1 : 0;

    stage.Step();
    // The step flies on the burst before it decays.
    EXPECT_NEAR(stage.playerObject().body()->velocity().x, 1.46f + 1.5f, 1e-3f);
    EXPECT_NEAR(p.boostVelocity, 1.5f * 0.98f, 1e-5f);
    stage.Step(19);
    EXPECT_GT(p.boostVelocity, 1.f);  // after 20 steps: 1.5 x 0.98^20
    stage.Step();
    EXPECT_LT(p.boostVelocity, 1.f);  // after 21
    stage.Step(9);
    EXPECT_EQ(stage.CountCopies("trail_particle"), expectedTrail);
}

struct PickUpCase {
    float burstBefore;
    int sparks;
};

class PlayerBoostPickUp : public testing::TestWithParam<PickUpCase> {};

TEST_P(PlayerBoostPickUp, SparksOnlyWhenTheBurstIsSpent) {
    const PickUpCase c = GetParam();
    Object* boost = nullptr;
    PlayerStage stage([&](Scene&, PlayerStage& st) { boost = &st.AddTrigger("Boost", {40, 40}); });
    stage.Step();
    stage.FlyAt(30);
    PlayerController& p = stage.player();
    p.boostVelocity = c.burstBefore;
    p.OnTriggerEnter2D(*boost->collider());
    EXPECT_FLOAT_EQ(p.boostVelocity, 1.5f);
    EXPECT_EQ(stage.CountCopies("spark"), c.sparks);
    ASSERT_NE(p.boostAudio, nullptr);
    ASSERT_NE(p.boostAudio->clip, nullptr);
    EXPECT_EQ(p.boostAudio->clip->path, "sfx/boost2");
    if (c.sparks) {
        // Just ahead of the bird, turned with it, nearer than the bird.
        Object* spark = stage.scene().Find("spark");
        ASSERT_NE(spark, nullptr);
        const Vec3 d = spark->position() - stage.playerObject().position();
        EXPECT_NEAR(d.x, 0.05f * std::cos(30 * kDegToRad), 1e-4f);
        EXPECT_NEAR(d.y, 0.05f * std::sin(30 * kDegToRad), 1e-4f);
        EXPECT_NEAR(d.z, -1, 1e-5f);
        EXPECT_NEAR(spark->rotation(), 30, 1e-3f);
        stage.Step(11);  // removed after 0.2 s
        EXPECT_EQ(stage.CountCopies("spark"), 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Bursts, PlayerBoostPickUp,
                         testing::Values(PickUpCase{0, 1}, PickUpCase{0.9f, 1}, PickUpCase{1.0f, 0},
                                         PickUpCase{1.2f, 0}));

TEST(PlayerBoost, ARealBoostCellOnTheWayIsPickedUp) {
    PlayerStage stage([](Scene&, PlayerStage& st) { st.AddTrigger("Boost", {0.4f, 0}); });
    stage.Step();
    stage.FlyAt(0);
    stage.player().airFlowAngle = 0;  // hold the line so the bird crosses the cell
    stage.player().airFlowCount = 1000;
    for (int i = 0; i < 30 && stage.player().boostVelocity == 0; ++i) stage.Step();
    EXPECT_GT(stage.player().boostVelocity, 1.f);
    EXPECT_EQ(stage.CountCopies("spark"), 1);
}

// ---------------------------------------------------------------------------------------------
// Half rolls: the input changing side starts one; the sprite turns over one step after its shadow.

TEST(PlayerHalfRoll, ChangingSideRollsAndFlipsTheShadowFirst) {
    PlayerStage stage;
    stage.TakeOff();
    PlayerController& p = stage.player();
    // A standing pull to the right keeps the bird flying rightward between the taps.
    p.airFlowAngle = 0;
    p.airFlowCount = 100000;
    stage.Step(35);  // past the first 0.6 s of the scene

    // Left is where the input starts from, and a bird flying right is the right way up: no roll.
    stage.Tap(Key::Left);
    EXPECT_NE(p.currentAnimation, PA::Twisting);

    stage.Tap(Key::Right);
    EXPECT_EQ(p.currentAnimation, PA::Twisting);
    EXPECT_EQ(p.oldInputState, IS::Right);

    Object& shadow = stage.rig.shadow->object();
    int shadowFlip = -1, playerFlip = -1;
    for (int i = 0; i < 30 && playerFlip < 0; ++i) {
        stage.Step();
        if (shadowFlip < 0 && shadow.localScale().y < 0) shadowFlip = i;
        if (playerFlip < 0 && stage.playerObject().localScale().y < 0) playerFlip = i;
    }
    ASSERT_GE(shadowFlip, 0);
    EXPECT_EQ(playerFlip, shadowFlip + 1);
    EXPECT_TRUE(p.upsideDown);
    EXPECT_NE(p.currentAnimation, PA::Twisting);  // the next flap or glide
}

TEST(PlayerHalfRoll, ABirdFlyingLeftTheRightWayUpRollsOnAnyInput) {
    PlayerStage stage(PlayerStage::Options{.startAngle = -90});
    stage.TakeOff();
    stage.player().airFlowAngle = 180;
    stage.player().airFlowCount = 100000;
    stage.Step(35);
    EXPECT_LT(stage.playerObject().body()->velocity().x, 0.f);
    stage.Tap(Key::Left);  // the same side as before, but the bird faces the wrong way
    EXPECT_EQ(stage.player().currentAnimation, PA::Twisting);
}

// Straight up or down, float cos leaves a horizontal speed of a few 1e-8 instead of 0; that is
// no side at all, so neither the bird nor its sprite has a wrong way to face.
struct VerticalCase {
    const char* name;
    float heading;  // held by an air flow (90) or the sink (270)
    bool upsideDown;
    Key key;  // the side the input was already on
};

class PlayerHalfRollAtVertical : public testing::TestWithParam<VerticalCase> {};

TEST_P(PlayerHalfRollAtVertical, LeavingAnExactlyVerticalHeadingDoesNotRoll) {
    const VerticalCase& c = GetParam();
    PlayerStage stage;
    stage.TakeOff();
    PlayerController& p = stage.player();
    stage.Step(35);  // past the first 0.6 s of the scene
    p.airFlowAngle = c.heading;
    p.airFlowCount = 100000;
    p.upsideDown = c.upsideDown;
    p.oldInputState = c.key == Key::Left ? IS::Left : IS::Right;
    p.currentAnimation = PA::Flying;
    stage.playerObject().setRotation(c.heading);
    stage.Step(3);
    ASSERT_EQ(Heading(stage), c.heading);
    ASSERT_LT(std::abs(stage.playerObject().body()->velocity().x), 1e-6f);

    for (int i = 0; i < 4; ++i) {
        stage.input().SetKey(c.key, true);
        stage.Step();
        EXPECT_NE(p.currentAnimation, PA::Twisting) << c.name << " step " << i;
    }
    EXPECT_EQ(p.upsideDown, c.upsideDown);
}

INSTANTIATE_TEST_SUITE_P(Headings, PlayerHalfRollAtVertical,
                         testing::Values(VerticalCase{"UpRightWayUpTurningRight", 90, false, Key::Right},
                                         VerticalCase{"UpUpsideDownTurningLeft", 90, true, Key::Left},
                                         VerticalCase{"DownUpsideDownTurningRight", 270, true, Key::Right},
                                         VerticalCase{"DownRightWayUpTurningLeft", 270, false, Key::Left}),
                         [](const testing::TestParamInfo<VerticalCase>& info) { return std::string(info.param.name); });

TEST(PlayerHalfRoll, HeldBackInTheFirstMomentsAndAfterAFullTwist) {
    PlayerStage stage;
    stage.TakeOff();
    PlayerController& p = stage.player();
    p.airFlowAngle = 0;
    p.airFlowCount = 100000;
    stage.Tap(Key::Right);  // within the scene's first 0.6 s
    EXPECT_NE(p.currentAnimation, PA::Twisting);

    stage.Step(40);
    p.StartFullTwist();
    EXPECT_EQ(p.currentAnimation, PA::TwistingLeft);
    stage.Step(15);  // the full twist is over, but less than 0.6 s have passed
    EXPECT_NE(p.currentAnimation, PA::TwistingLeft);
    stage.Tap(Key::Left);
    EXPECT_NE(p.currentAnimation, PA::Twisting);
    EXPECT_EQ(stage.playerObject().localScale().y, 1.f);  // a full twist never flips

    stage.Step(20);
    stage.Tap(Key::Right);
    EXPECT_EQ(p.currentAnimation, PA::Twisting);
}

TEST(PlayerTurnSound, PlaysTheTwistClipWhenTheInputChanges) {
    PlayerStage stage;
    stage.TakeOff();
    PlayerController& p = stage.player();
    p.audio->pitch = 5;  // a value no turn sound sets
    stage.Step();
    EXPECT_EQ(p.audio->pitch, 5.f) << "no input, no sound";
    stage.input().SetKey(Key::Left, true);
    stage.Step();
    ASSERT_NE(p.audio->clip, nullptr);
    EXPECT_EQ(p.audio->clip->path, "sfx/twist");
    EXPECT_GE(p.audio->pitch, 0.9f);
    EXPECT_LE(p.audio->pitch, 1.1f);
    const float pitch = p.audio->pitch;
    stage.Step(3);
    EXPECT_EQ(p.audio->pitch, pitch) << "held input plays once";
    stage.input().SetKey(Key::Left, false);
}

// ---------------------------------------------------------------------------------------------
// Touch sampling: the half a touch is on, by whole pixels, and its phase.

struct TouchCase {
    int dx;  // from half the screen width
    TouchPhase phase;
    bool leftPressed, leftDown, rightPressed, rightDown;
};

class PlayerTouches : public testing::TestWithParam<TouchCase> {};

TEST_P(PlayerTouches, SetTheFlagsOfTheirHalf) {
    const TouchCase c = GetParam();
    PlayerStage stage;
    stage.Step();
    Input& in = stage.input();
    const float x = static_cast<float>(Screen::width() / 2 + c.dx);
    in.TouchDown(3, {x, 100});
    // A frame later, with a physics step between (a touch stays Began until one has seen it).
    if (c.phase == TouchPhase::Stationary || c.phase == TouchPhase::Moved) in.StepSeen(), in.BeginFrame();
    if (c.phase == TouchPhase::Moved) in.TouchMove(3, {x, 120});
    if (c.phase == TouchPhase::Ended) in.TouchUp(3);
    if (c.phase == TouchPhase::Canceled) in.TouchUp(3, true);
    ASSERT_EQ(in.touches().front().phase, c.phase);

    PlayerController& p = stage.player();
    p.UpdateControls();
    EXPECT_EQ(p.leftPressed, c.leftPressed);
    EXPECT_EQ(p.leftDown, c.leftDown);
    EXPECT_EQ(p.rightPressed, c.rightPressed);
    EXPECT_EQ(p.rightDown, c.rightDown);
}

INSTANTIATE_TEST_SUITE_P(Phases, PlayerTouches,
                         testing::Values(TouchCase{-1, TouchPhase::Began, true, true, false, false},
                                         TouchCase{0, TouchPhase::Began, false, false, true,
                                                   true},  // the middle pixel is right
                                         TouchCase{-200, TouchPhase::Moved, true, false, false, false},
                                         TouchCase{200, TouchPhase::Stationary, false, false, true, false},
                                         TouchCase{-5, TouchPhase::Ended, false, false, false, false},
                                         TouchCase{5, TouchPhase::Canceled, false, false, false, false}));

// An odd width: half is taken in whole pixels, 540 of 1081, and the middle pixel is on the right.
struct OddWidthCase {
    float x;
    bool left;
};

class PlayerTouchesOddWidth : public testing::TestWithParam<OddWidthCase> {};

TEST_P(PlayerTouchesOddWidth, SplitsAtHalfInWholePixels) {
    const OddWidthCase c = GetParam();
    PlayerStage stage(PlayerStage::Options{.screenWidth = 1081, .screenHeight = 240});
    ASSERT_EQ(Screen::width(), 1081);
    stage.Step();
    stage.input().TouchDown(1, {c.x, 100});
    PlayerController& p = stage.player();
    p.UpdateControls();
    EXPECT_EQ(p.leftPressed, c.left);
    EXPECT_EQ(p.rightPressed, !c.left);
}

INSTANTIATE_TEST_SUITE_P(Pixels, PlayerTouchesOddWidth,
                         testing::Values(OddWidthCase{539.5f, true}, OddWidthCase{540, false},
                                         OddWidthCase{540.4f, false}, OddWidthCase{0, true},
                                         OddWidthCase{1080, false}));

TEST(PlayerTouchesBoth, BothHalvesHeldSteerRight) {
    PlayerStage stage;
    stage.Step();
    stage.FlyAt(100);
    const int half = Screen::width() / 2;
    stage.input().TouchDown(1, {static_cast<float>(half - 50), 50});
    stage.input().TouchDown(2, {static_cast<float>(half + 50), 50});
    stage.Step();
    PlayerController& p = stage.player();
    EXPECT_TRUE(p.leftPressed);
    EXPECT_TRUE(p.rightPressed);
    EXPECT_EQ(p.currentInputState, IS::Right);
    EXPECT_NEAR(Heading(stage), 100 - kV, 1e-3f);
}

}  // namespace
}  // namespace soar
