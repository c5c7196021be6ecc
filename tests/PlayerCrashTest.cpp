// The end of a flight: solids, squash blocks and filled tiles, the fall and the end screen.
#include <gtest/gtest.h>

#include <algorithm>

#include "PlayerTestStage.h"
#include "core/Layers.h"
#include "player/SmackController.h"

namespace soar {
namespace {

using test::PlayerStage;
using PS = PlayerController::PlayerState;
using PA = PlayerController::PlayerAnimation;
using TS = TransitionController::State;

// Flies the bird level and to the right until it crashes or the steps run out.
void FlyRightUntilCrash(PlayerStage& stage, int maxSteps = 40) {
    stage.FlyAt(0);
    stage.player().airFlowAngle = 0;
    // With no key held the bird would sink toward 270, so a pull to the right keeps it on heading
    // 0. Each step without input uses up one count, and 100000 cannot run out within these loops.
    stage.player().airFlowCount = 100000;
    // At 1.46 units a second and 0.02 s a step the bird covers about 0.029 a step, so 40 steps
    // reach some 1.17 units, well past a rock at 0.3. Running out of steps is not reported here;
    // callers must assert the state themselves.
    for (int i = 0; i < maxSteps && stage.player().state == PS::Flying; ++i) stage.Step();
}

TEST(PlayerCrash, ASolidCellWakesTheBirdWhereItHit) {
    PlayerStage stage([](Scene&, PlayerStage& st) { st.AddSolid({0.3f, 0}); });
    stage.Step();
    FlyRightUntilCrash(stage);
    PlayerController& p = stage.player();
    ASSERT_EQ(p.state, PS::Awaking);
    EXPECT_EQ(p.currentAnimation, PA::Dead);
    EXPECT_FLOAT_EQ(stage.playerObject().body()->gravityScale(), 0.2f);
    // Its body now meets rock alone: no trigger, no follower, no second crash.
    EXPECT_EQ(stage.playerObject().layer, Layers::Fallen);
    EXPECT_TRUE(stage.runtime->LayersCollide(Layers::Fallen, Layers::Solid));
    for (int other : {Layers::Default, Layers::Player, Layers::Follower, Layers::Foreground})
        EXPECT_FALSE(stage.runtime->LayersCollide(Layers::Fallen, other)) << other;

    // The burst sits on the contact, at the bird's depth.
    Object& smack = stage.rig.smack->object();
    EXPECT_TRUE(smack.renderer()->enabled);
    // The cell's near face is at 0.3 - 0.08 = 0.22; the tolerance is about one step of flight.
    EXPECT_NEAR(smack.position().x, 0.22f, 0.03f);
    EXPECT_NEAR(smack.position().y, 0, 0.03f);
    EXPECT_EQ(smack.position().z, 0);

    ASSERT_NE(p.audio->clip, nullptr);
    EXPECT_EQ(p.audio->clip->path, "sfx/hit");
    // A point of 0 or more means the shake is running, a negative one that it is idle.
    EXPECT_GE(stage.camera().shake.currentPoint, 0);  // the camera shakes
}

TEST(PlayerCrash, AfterwardsTheBirdFallsOntoTheRockAndRestsThereEnteringNoTrigger) {
    PlayerStage stage([](Scene&, PlayerStage& st) {
        st.AddSolid({0.3f, 0});
        st.AddTrigger("Boost", {0.15f, -0.15f});  // on the way down
        st.AddSolid({0.1f, -0.3f}, {0.64f, 0.16f});  // a floor under the crash, its top at -0.22
    });
    stage.Step();
    FlyRightUntilCrash(stage);
    ASSERT_EQ(stage.player().state, PS::Awaking);
    const float radius = stage.playerObject().colliders().front()->radius;
    // Starts above any height reached here, so the first step replaces it.
    float lowest = 1;
    // Three seconds, enough to fall and to come to rest.
    for (int i = 0; i < 150; ++i) {
        stage.Step();
        lowest = std::min(lowest, stage.playerObject().position().y);
    }
    // Down on the floor, never into it, and still there: the bird lies on the rock.
    EXPECT_LT(stage.playerObject().position().y, -0.1f);
    // A bird resting on the floor has its centre one radius above the top at -0.22; 0.02 is left
    // for contact overlap. The minimum over all steps is checked, so a brief sinking into the rock
    // would fail too.
    EXPECT_GE(lowest, -0.22f + radius - 0.02f);
    EXPECT_LT(stage.playerObject().body()->velocity().Length(), 0.05f);
    // A pick-up would have set this to 1.5.
    EXPECT_EQ(stage.player().boostVelocity, 0.f);
}

TEST(PlayerCrash, TheEndScreenComesOnTheThirtiethStep) {
    PlayerStage stage([](Scene&, PlayerStage& st) { st.AddSolid({0.3f, 0}); });
    stage.Step();
    FlyRightUntilCrash(stage);
    ASSERT_EQ(stage.player().state, PS::Awaking);
    // The crash step itself is not counted: the count is still 0 when the state has just changed,
    // so the screen is due exactly 30 steps later, 0.6 s.
    EXPECT_EQ(stage.player().awakingTime, 0);
    stage.Step(29);
    EXPECT_FALSE(stage.ending->shown);
    stage.Step();
    EXPECT_EQ(stage.player().awakingTime, 30);
    EXPECT_TRUE(stage.ending->shown);
    stage.Step(10);
    EXPECT_EQ(stage.player().state, PS::Awaking) << "the run is left from the end screen";
}

// The bird is at the origin, moving at 1.5 to the right, when it meets the block at blockAt.
struct BlockCase {
    const char* tag;
    Vec2 blockAt;
    Vec2 expectedVelocity;
};

class PlayerBlockCrash : public testing::TestWithParam<BlockCase> {};

TEST_P(PlayerBlockCrash, TurnsTheVelocityAwayFromTheBlock) {
    const BlockCase c = GetParam();
    Object* block = nullptr;
    PlayerStage stage([&](Scene&, PlayerStage& st) { block = &st.AddTrigger(c.tag, {40, 40}); });
    stage.Step();
    stage.FlyAt(0);
    stage.Step();
    // The block waits far off until now so that it cannot be touched early. It is placed and its
    // handler called with no step between, so physics cannot alter the position or velocity set
    // here. Its depth of 1 must not count in the direction, or the expected speeds would come out
    // smaller.
    block->setPosition({c.blockAt.x, c.blockAt.y, 1});
    stage.playerObject().setPosition({0, 0, 0});
    stage.playerObject().body()->setVelocity({1.5f, 0});

    stage.player().OnTriggerEnter2D(*block->collider());
    EXPECT_EQ(stage.player().state, PS::Awaking);
    const Vec2 v = stage.playerObject().body()->velocity();
    EXPECT_NEAR(v.x, c.expectedVelocity.x, 1e-4f);
    EXPECT_NEAR(v.y, c.expectedVelocity.y, 1e-4f);
    Object& smack = stage.rig.smack->object();
    EXPECT_TRUE(smack.renderer()->enabled);
    EXPECT_NEAR(smack.position().x, 0, 1e-5f);  // at the bird, not at the block
}

// The speed of 1.5 is kept and pointed from the block to the bird, whatever the distance. From (1,
// 1) the direction is (-1, -1) / 1.4142, which gives -1.0607 on both axes; from (0, -0.5) it is
// straight up, which gives (0, 1.5).
INSTANTIATE_TEST_SUITE_P(Tags, PlayerBlockCrash,
                         testing::Values(BlockCase{"SquashBlock", {1, 0}, {-1.5f, 0}},
                                         BlockCase{"FilledTile", {1, 0}, {-1.5f, 0}},
                                         BlockCase{"FilledTile", {1, 1}, {-1.0606602f, -1.0606602f}},
                                         BlockCase{"SquashBlock", {0, -0.5f}, {0, 1.5f}}));

struct IgnoredCase {
    PS state;
    TS transition;
};

class PlayerCrashIgnored : public testing::TestWithParam<IgnoredCase> {};

TEST_P(PlayerCrashIgnored, UnlessFlyingWithTheTransitionIdle) {
    const IgnoredCase c = GetParam();
    Object* block = nullptr;
    Object* rock = nullptr;
    PlayerStage stage([&](Scene&, PlayerStage& st) {
        block = &st.AddTrigger("SquashBlock", {40, 40});
        rock = &st.AddSolid({42, 40});
    });
    stage.Step();
    PlayerController& p = stage.player();
    p.state = c.state;
    stage.transition->state = c.transition;
    // A marker speed: a crash would change it, so finding exactly 0.5 afterwards shows that
    // neither handler touched the body.
    stage.playerObject().body()->setVelocity({0.5f, 0});

    p.OnTriggerEnter2D(*block->collider());
    // A hand-made contact with the rock, so the solid's path is tried as well as the trigger's
    // without flying there.
    Collision2D hit{stage.playerObject().collider(), rock->collider(), rock, {{{0.1f, 0}, {1, 0}}}};
    p.OnCollisionEnter2D(hit);
    EXPECT_EQ(p.state, c.state);
    EXPECT_NE(p.currentAnimation, PA::Dead);
    EXPECT_EQ(stage.playerObject().body()->velocity().x, 0.5f);
    EXPECT_FALSE(stage.rig.smack->object().renderer()->enabled);
    EXPECT_LT(stage.camera().shake.currentPoint, 0);
}

// Each row breaks just one of the two conditions: the first is idle but not flying, the others fly
// during a fade.
INSTANTIATE_TEST_SUITE_P(States, PlayerCrashIgnored,
                         testing::Values(IgnoredCase{PS::WaitingForStart, TS::None},
                                         IgnoredCase{PS::Flying, TS::FadeIn}, IgnoredCase{PS::Flying, TS::FadeOut}));

// The first crash is started by calling AwakePlayer directly, so the block has not been met before
// the hit under test.
TEST(PlayerCrash, ASecondHitAfterTheCrashChangesNothing) {
    Object* block = nullptr;
    PlayerStage stage([&](Scene&, PlayerStage& st) { block = &st.AddTrigger("FilledTile", {40, 40}); });
    stage.Step();
    stage.FlyAt(0);
    stage.Step();
    stage.player().AwakePlayer();
    stage.Step(8);  // the shake has run out
    // The block lies up and to the right, so a second crash would turn this speed to the left.
    stage.playerObject().body()->setVelocity({0.3f, 0});
    stage.player().OnTriggerEnter2D(*block->collider());
    EXPECT_EQ(stage.playerObject().body()->velocity().x, 0.3f);
    EXPECT_LT(stage.camera().shake.currentPoint, 0);
}

// Awaking is the state tried, since block hits are ignored in it: the flag must be handled without
// the test for flying that guards a crash.
TEST(PlayerFinish, TheFlagFinishesTheLevelInAnyState) {
    Object* flag = nullptr;
    PlayerStage stage([&](Scene&, PlayerStage& st) { flag = &st.AddTrigger("Finish", {40, 40}); });
    stage.Step();
    stage.player().state = PS::Awaking;
    stage.player().OnTriggerEnter2D(*flag->collider());
    EXPECT_TRUE(stage.level->finishing);
}

}  // namespace
}  // namespace soar
