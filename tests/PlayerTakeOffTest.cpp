// Waiting on the pad and taking off: the heading by pad angle, the hidden sleeper, the rig.
#include <gtest/gtest.h>

#include <cmath>

#include "PlayerTestStage.h"
#include "player/ShadowController.h"
#include "player/SleepParticleController.h"
#include "player/SmackController.h"
#include "player/TouchTutorialController.h"

namespace soar {
namespace {

using test::PlayerStage;
using PS = PlayerController::PlayerState;
using PA = PlayerController::PlayerAnimation;

// Pads at angles 0, 90 and -90. The expected heading is 90 minus the pad's angle, so 90 gives 0
// (to the right) and -90 gives 180 (to the left).
struct PadCase {
    int startAngle;
    float heading;
    PA animation;
    // How far the bird's x jumps in the step it leaves the pad. It is nonzero for the two sideways
    // pads and points the way the bird is heading.
    float dx;
    const char* firstFrame;
};

class PlayerTakeOff : public testing::TestWithParam<PadCase> {};

// Runs three steps without input to check the waiting state, then a single step with a key down.
// Everything after that reads the state at the end of the very step that took off, before any
// further flight could change it.
TEST_P(PlayerTakeOff, LeavesThePadByItsAngle) {
    const PadCase c = GetParam();
    PlayerStage stage(PlayerStage::Options{.startAngle = c.startAngle, .startPosition = {1, 2}});
    stage.Step(3);
    PlayerController& p = stage.player();
    EXPECT_EQ(p.state, PS::WaitingForStart);
    EXPECT_NEAR(stage.playerObject().rotation(), c.heading, 1e-4f) << "held while waiting";
    EXPECT_FALSE(p.spriteRenderer->enabled) << "the pad draws the sleeper";
    // Without gravity the waiting bird can't sink off its pad. Taking off switches it to 0.1,
    // checked below.
    EXPECT_EQ(stage.playerObject().body()->gravityScale(), 0.f);

    stage.input().SetKey(Key::Left, true);
    stage.Step();
    EXPECT_EQ(p.state, PS::Flying);
    EXPECT_EQ(p.currentAnimation, c.animation);
    // The key that wakes the bird doesn't also turn it: with Left held, the heading after this
    // step is still the pad's.
    EXPECT_NEAR(stage.playerObject().rotation(), c.heading, 1e-4f);
    EXPECT_NEAR(stage.playerObject().position().x, 1 + c.dx, 1e-4f);
    EXPECT_TRUE(p.spriteRenderer->enabled);
    // The take-off shows the first frame of its animation at once.
    ASSERT_NE(p.spriteRenderer->sprite, nullptr);
    EXPECT_EQ(p.spriteRenderer->sprite->name, c.firstFrame);
    EXPECT_FLOAT_EQ(stage.playerObject().body()->gravityScale(), 0.1f);
    // The clock at the start of the take-off step: three waiting steps of 0.02 s each.
    EXPECT_NEAR(p.levelStartedTime, 0.06f, 1e-5f);
}

INSTANTIATE_TEST_SUITE_P(Pads, PlayerTakeOff,
                         testing::Values(PadCase{0, 90, PA::TakingOff, 0, "player_takingoff_0"},
                                         PadCase{90, 0, PA::SidewayTransition, 0.12f, "player_sidewaytransition_0"},
                                         PadCase{-90, 180, PA::SidewayTransition, -0.12f,
                                                 "player_sidewaytransition_0"}));

// The key goes down during the fade and is never released, so the last step also shows that a key
// already held takes off as soon as the transition is over, without a fresh press.
TEST(PlayerWaiting, StaysAsleepWithoutInputOrWhileTheTransitionRuns) {
    PlayerStage stage;
    stage.Step(20);
    EXPECT_EQ(stage.player().state, PS::WaitingForStart);

    stage.transition->state = TransitionController::State::FadeOut;
    stage.input().SetKey(Key::Right, true);
    stage.Step(5);
    EXPECT_EQ(stage.player().state, PS::WaitingForStart);
    stage.transition->state = TransitionController::State::None;
    stage.Step();
    EXPECT_EQ(stage.player().state, PS::Flying);
}

TEST(PlayerWaiting, ATouchTakesOff) {
    PlayerStage stage;
    stage.Step();
    stage.input().TouchDown(0, {10, 10});
    stage.Step();
    EXPECT_EQ(stage.player().state, PS::Flying);
}

// Offsets of a new particle from the bird's start position: x may fall anywhere between xMin and
// xMax, y is fixed.
struct ParticleCase {
    int startAngle;
    float xMin, xMax, y;
};

class PlayerWaitingParticles : public testing::TestWithParam<ParticleCase> {};

// Counts copies around the 35-step period. The first appears in step 1 and there is still one
// after step 35; step 36 brings the second. Eight steps later the first is 43 steps old, 0.86 s,
// and gone, while the second is at 0.16 s and stays.
TEST_P(PlayerWaitingParticles, RiseFromTheSleeperEveryThirtyFiveSteps) {
    const ParticleCase c = GetParam();
    PlayerStage stage(PlayerStage::Options{.startAngle = c.startAngle, .startPosition = {3, 1}});
    stage.Step();
    // The first waiting step emits one at once.
    ASSERT_EQ(stage.CountCopies("moving_sleep_particle"), 1);
    // Copies are roots; the template itself sits unseen in the rig's holder.
    Object* z = nullptr;
    // The count above is 1, so this search by name can't pick the wrong copy.
    for (auto& r : stage.scene().roots())
        if (r->name == "moving_sleep_particle") z = r.get();
    ASSERT_NE(z, nullptr);
    const Vec3 d = z->position() - Vec3{3, 1, 0};
    EXPECT_GE(d.x, c.xMin - 1e-3f);
    EXPECT_LE(d.x, c.xMax + 1e-3f);
    EXPECT_NEAR(d.y, c.y, 0.01f);  // it starts drifting up in the same frame
    stage.Step(34);
    EXPECT_EQ(stage.CountCopies("moving_sleep_particle"), 1);
    stage.Step();
    EXPECT_EQ(stage.CountCopies("moving_sleep_particle"), 2);
    stage.Step(8);  // the first is removed 0.8 s after it was made
    EXPECT_EQ(stage.CountCopies("moving_sleep_particle"), 1);
}

// Each x range is 0.08 wide. The sideways pads are not mirror images: the middle is 0.15 at angle
// 90 but -0.35 at -90.
INSTANTIATE_TEST_SUITE_P(Pads, PlayerWaitingParticles,
                         testing::Values(ParticleCase{90, 0.11f, 0.19f, 0.05f},
                                         ParticleCase{-90, -0.39f, -0.31f, 0.05f},
                                         ParticleCase{0, -0.04f, 0.04f, 0.09f}));

// Both particles are still there at the end: the older was made five steps before, 0.1 s into its
// life.
TEST(PlayerFlightParticles, ASleepParticleEveryFifthFlightStep) {
    PlayerStage stage;
    stage.Step();
    stage.FlyAt(0);
    stage.player().frameCount = 1;
    stage.Step(10);  // frame counts 1 to 10: 5 and 10
    EXPECT_EQ(stage.CountCopies("sleep_particle"), 2);
}

// Where the flight's effects appear around the bird, and how long they stay.
struct FlightEffectCase {
    const char* copy;
    float heading;
    // Facing of the bird, set directly as its local y scale.
    float scaleY;  // -1 while the bird is upside down
    // Set just before the single step that must emit: multiples of 5 for the sleep particle, of 3
    // for the trail.
    int frameCount;
    float boost;
    float angle;  // direction of the effect from the bird
    // Distance from the bird along that direction, before jitter.
    float reach;
    float z;
    float lifetime;
};

class PlayerFlightEffects : public testing::TestWithParam<FlightEffectCase> {};

// Sets heading, facing, frame count and boost by hand, then takes one step that must make exactly
// one copy. The first half checks where the copy sits, the second how long it lives.
TEST_P(PlayerFlightEffects, SitAroundTheBirdByItsRotationAndFacing) {
    const FlightEffectCase c = GetParam();
    PlayerStage stage;
    stage.Step();
    PlayerController& p = stage.player();
    // Still particles, so that where a copy sits is where it was made.
    for (Object* t : {p.sleepParticle, p.trailParticle}) t->GetBehaviour<SleepParticleController>()->speed = {};
    stage.FlyAt(c.heading);
    stage.playerObject().setLocalScale({1, c.scaleY, 1});
    p.frameCount = c.frameCount;
    p.boostVelocity = c.boost;
    // Read before the step: the offset is measured from where the bird stood when the step began,
    // not from where its flight has carried it since.
    const Vec3 bird = stage.playerObject().position();
    stage.Step();
    ASSERT_EQ(stage.CountCopies(c.copy), 1);
    Object* made = nullptr;
    for (auto& r : stage.scene().roots())
        if (r->name == c.copy) made = r.get();
    // For the first case, 0.17 at 30 degrees, the offset is about (0.147, 0.085), give or take the
    // jitter on each axis.
    const Vec3 d = made->position() - bird;
    // The jitter is up to 0.05 either way.
    EXPECT_LE(std::abs(d.x - c.reach * std::cos(c.angle * kDegToRad)), 0.05f + 1e-4f);
    EXPECT_LE(std::abs(d.y - c.reach * std::sin(c.angle * kDegToRad)), 0.05f + 1e-4f);
    EXPECT_NEAR(d.z, c.z, 1e-5f);

    // The flight goes on emitting copies under the usual name. Renaming this one lets the count
    // follow it alone.
    made->name = "watched";
    // Rounded, since the float quotient may land just under the whole number and a plain cast
    // would lose a step. 0.8 s gives 40 steps: the copy is still there after 38 and gone after 41.
    const int steps = static_cast<int>(std::lround(c.lifetime / 0.02f));
    stage.Step(steps - 2);
    EXPECT_EQ(stage.CountCopies("watched"), 1);
    stage.Step(3);
    EXPECT_EQ(stage.CountCopies("watched"), 0);
}

// The sleep particle sits 30 degrees from the heading, on the side given by the facing: heading
// 120 upside down gives 120 - 30 = 90. The trail sits straight behind whatever the facing: 200 +
// 180 = 380, which is 20.
INSTANTIATE_TEST_SUITE_P(Effects, PlayerFlightEffects,
                         testing::Values(FlightEffectCase{"sleep_particle", 0, 1, 5, 0, 30, 0.17f, 0, 0.8f},
                                         FlightEffectCase{"sleep_particle", 0, -1, 5, 0, -30, 0.17f, 0, 0.8f},
                                         FlightEffectCase{"sleep_particle", 120, -1, 10, 0, 90, 0.17f, 0, 0.8f},
                                         FlightEffectCase{"trail_particle", 30, 1, 3, 1.2f, 210, 0.12f, 1, 1.2f},
                                         FlightEffectCase{"trail_particle", 200, -1, 6, 1.2f, 20, 0.12f, 1, 1.2f}));

// Frame count 3 does emit a trail at a boost of 1.2, so here the boost alone holds it back.
// Exactly 1 is the limit and already counts as spent.
TEST(PlayerFlightParticles, NoTrailOnceTheBurstIsDownToOne) {
    PlayerStage stage;
    stage.Step();
    stage.FlyAt(0);
    stage.player().frameCount = 3;
    stage.player().boostVelocity = 1;
    stage.Step();
    EXPECT_EQ(stage.CountCopies("trail_particle"), 0);
}

// Checks the links between player, camera, level, shadow and smack as pointers to the same
// objects, since the parts reach one another through them.
TEST(PlayerRig, TheLevelGetsAPlayerAndACameraWiredTogether) {
    PlayerStage stage;
    stage.Step();
    PlayerRig& rig = stage.rig;
    EXPECT_EQ(stage.level->player, rig.player);
    EXPECT_EQ(stage.level->camera, rig.camera);
    EXPECT_EQ(LevelController::getPlayer(), rig.player);
    Object& p = *rig.playerObject;
    EXPECT_EQ(p.tag, "Player");
    EXPECT_EQ(p.layer, 8);
    ASSERT_NE(p.body(), nullptr);
    EXPECT_TRUE(p.body()->fixedRotation);
    ASSERT_NE(p.collider(), nullptr);
    EXPECT_EQ(rig.player->colliders, std::vector<Object*>{&p});
    EXPECT_EQ(rig.player->shadow, rig.shadow);
    EXPECT_EQ(rig.player->smack, rig.smack);
    EXPECT_EQ(rig.camera->player, rig.player);
    EXPECT_EQ(rig.cameraObject->position().z, -10);
    // The holder is inactive, which keeps the templates parented to it out of play; their copies
    // become roots of the scene instead.
    EXPECT_FALSE(rig.effectTemplates->activeInHierarchy());
    for (Object* t : {rig.player->sleepParticle, rig.player->movingSleepParticle, rig.player->trailParticle,
                      rig.player->sparkParticle}) {
        ASSERT_NE(t, nullptr);
        EXPECT_EQ(t->parent(), rig.effectTemplates);
    }
    // The eight animations come from the player's art by name.
    EXPECT_EQ(rig.player->twistingAnimSprites.size(), 6u);
    EXPECT_EQ(rig.player->twistingAnimSprites[0]->name, "player_twisting_0");
    EXPECT_EQ(rig.player->sidewayTransitionAnimSprites.size(), 4u);
    // The filling sound has its own source, quieter.
    ASSERT_NE(rig.player->fillingtAudio, nullptr);
    EXPECT_FLOAT_EQ(rig.player->fillingtAudio->volume, 0.45f);
    ASSERT_NE(rig.player->fillingtAudio->clip, nullptr);
    EXPECT_EQ(rig.player->fillingtAudio->clip->path, "sfx/filling");
}

// Dirties the state first, partly by hand and partly through real input, so that each value
// checked after Reset had something to undo.
TEST(PlayerReset, PutsTheBirdBackToSleepOnItsPad) {
    PlayerStage stage(PlayerStage::Options{.startPosition = {2, 1}});
    stage.TakeOff();
    stage.Step(10);
    PlayerController& p = stage.player();
    p.boostVelocity = 1.5f;
    p.airFlowAngle = 90;
    p.airFlowCount = 4;
    p.shouldFlip = true;
    p.trackedTouch = {3, 4};
    p.currentTouchId = 3;
    stage.playerObject().setLocalScale({1, -1, 1});
    stage.rig.shadow->object().setLocalScale({1, -1, 1});
    stage.input().SetKey(Key::Left, true);
    stage.input().TouchDown(1, {10, 10});
    stage.Step();
    // These guard the test itself: had the input not registered or the speed not risen, the checks
    // after Reset would pass without proving anything.
    ASSERT_EQ(p.currentInputState, PlayerController::InputState::Left);
    ASSERT_TRUE(p.leftPressed);
    ASSERT_GT(p.velocityFactor, 1.f);
    p.AwakePlayer();
    stage.Step(3);
    // Set by hand right before Reset, with no step between that could recompute them.
    p.leftDown = p.rightPressed = p.rightDown = true;
    p.Reset();
    // No step may follow Reset before these checks: Left and the touch are still down, and a
    // waiting bird takes off on either.
    EXPECT_EQ(p.currentInputState, PlayerController::InputState::None);
    EXPECT_FALSE(p.leftPressed || p.leftDown || p.rightPressed || p.rightDown);
    EXPECT_FALSE(p.shouldFlip);
    EXPECT_EQ(p.frameCount, 0);
    EXPECT_EQ(p.airFlowCount, 0);
    EXPECT_EQ(p.velocityFactor, 1.f);
    EXPECT_TRUE(p.trackedTouch.empty());
    EXPECT_EQ(p.currentTouchId, -1);
    EXPECT_EQ(stage.playerObject().localScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(stage.rig.shadow->object().localScale(), (Vec3{1, 1, 1}));
    EXPECT_EQ(stage.playerObject().body()->velocity(), (Vec2{0, 0}));
    EXPECT_EQ(p.state, PS::WaitingForStart);
    EXPECT_EQ(p.currentAnimation, PA::Sleeping);
    // Unlike currentInputState, this one isn't cleared: it still holds the direction from before
    // the reset.
    EXPECT_EQ(p.oldInputState, PlayerController::InputState::Left);
    EXPECT_EQ(p.awakingTime, 0);
    EXPECT_EQ(p.boostVelocity, 0);
    EXPECT_EQ(p.airFlowAngle, 270);
    // -1 stands for a level not yet started; 0 would be a valid clock time.
    EXPECT_EQ(p.levelStartedTime, -1);
    EXPECT_EQ(stage.playerObject().position(), (Vec3{2, 1, 0}));
    EXPECT_EQ(stage.playerObject().rotation(), 90);
    for (auto& c : stage.playerObject().colliders()) EXPECT_TRUE(c->enabled());
    EXPECT_EQ(stage.playerObject().body()->gravityScale(), 0.f);
}

}  // namespace
}  // namespace soar

namespace soar {
namespace {

// Uses a real Runtime with the sprite sheets loaded instead of PlayerStage, so a missing or
// renamed animation fails here.
TEST(PlayerRigArt, EveryAnimationAndItsShadowComeFromTheShippedSheets) {
    Log::SetQuiet(true);
    test::ResetSingletons();
    test::TempDir dir;
    Runtime rt(test::HeadlessOptions(dir.path()));
    std::string error;
    // Has to come before the scene is built, because the rig looks its animations up by name while
    // it is being built.
    ASSERT_TRUE(rt.resources().LoadSprites(error)) << error;
    auto holder = std::make_unique<Object>("Level");
    auto& level = holder->AddBehaviour<LevelController>();
    PlayerRig rig;
    // The builder runs later, when the scene is loaded, and fills the local rig through the
    // reference. The rig's pointers can't be used until ApplySceneChange has returned.
    rt.RegisterScene("Art", [&](Scene& s) { rig = BuildPlayerRig(s, level); });
    rt.LoadScene("Art");
    rt.ApplySceneChange();

    PlayerController& p = *rig.player;
    ShadowController& sh = *rig.shadow;
    // Bird and shadow lists paired animation by animation. Equal lengths mean that a frame index
    // valid for the bird is valid for its shadow too.
    const std::pair<const SpriteArray*, const SpriteArray*> pairs[] = {
        {&p.sleepingAnimSprites, &sh.sleepingAnimSprites},
        {&p.takingOffAnimSprites, &sh.takingOffAnimSprites},
        {&p.flyingAnimSprites, &sh.flyingAnimSprites},
        {&p.glidingAnimSprites, &sh.glidingAnimSprites},
        {&p.twistingAnimSprites, &sh.twistingAnimSprites},
        {&p.twistingLeftAnimSprites, &sh.twistingLeftAnimSprites},
        {&p.deadAnimSprites, &sh.deadAnimSprites},
        {&p.sidewayTransitionAnimSprites, &sh.sidewayTransitionAnimSprites}};
    for (auto [bird, shadow] : pairs) {
        // Must stop the test when the list is empty, as the next line calls front() on it.
        ASSERT_FALSE(bird->empty());
        EXPECT_EQ(bird->size(), shadow->size()) << bird->front()->name;
    }
    EXPECT_FALSE(rig.smack->smackAnimSprites.empty());
    EXPECT_FALSE(rig.tutorial->animFrames.empty());
    EXPECT_FALSE(rig.tutorial->webAnimFrames.empty());
    for (Object* t : {p.sleepParticle, p.movingSleepParticle, p.trailParticle, p.sparkParticle}) {
        auto* particle = t->GetBehaviour<SleepParticleController>();
        ASSERT_NE(particle, nullptr) << t->name;
        EXPECT_FALSE(particle->sprites.empty()) << t->name;
    }
    EXPECT_TRUE(p.trailParticle->GetBehaviour<SleepParticleController>()->isColored);
    // The sprite is set while the scene runs, so it takes frames before the renderer can be
    // checked. The bird is still waiting and its renderer disabled, hence the check on the sprite
    // and not on visibility.
    rt.Frame(0.02);
    rt.Frame(0.02);
    EXPECT_NE(rig.playerObject->renderer()->sprite, nullptr);
}

}  // namespace
}  // namespace soar
