// The look-ahead flight model must be the player's own flight: the chunk checker and the autopilot
// trust what it predicts. Fly the real player and the model side by side and compare every step.
#include <gtest/gtest.h>

#include "PlayerTestStage.h"
#include "player/FlightModel.h"
#include "player/FlightRules.h"

namespace soar {
namespace {

struct Segment {
    Steer input;
    int steps;
};

struct TwinCase {
    const char* name;
    float heading;
    std::vector<Segment> inputs;
    std::vector<std::pair<std::string, Vec2>> triggers;
};

class FlightTwins : public testing::TestWithParam<TwinCase> {};

TEST_P(FlightTwins, ModelAndPlayerAgreeStepByStep) {
    const TwinCase& c = GetParam();
    test::PlayerStage stage([&](Scene&, test::PlayerStage& st) {
        for (auto& [tag, at] : c.triggers) st.AddTrigger(tag, at, 0.08f);
    });
    stage.Step();
    stage.FlyAt(c.heading);
    stage.playerObject().body()->setGravityScale(0.1f);  // as a take-off leaves it
    FlightState model;
    model.position = stage.playerObject().position().xy();
    model.heading = c.heading;
    FlightWorld world(stage.scene().physics());
    int step = 0;
    for (const Segment& seg : c.inputs) {
        for (int i = 0; i < seg.steps; ++i, ++step) {
            stage.input().SetKey(Key::Left, seg.input == Steer::Left);
            stage.input().SetKey(Key::Right, seg.input == Steer::Right);
            stage.Step();
            FlightModel::Step(model, seg.input, &world);
            Vec2 real = stage.playerObject().position().xy();
            ASSERT_NEAR(real.x, model.position.x, 2e-4f) << c.name << " step " << step;
            ASSERT_NEAR(real.y, model.position.y, 2e-4f) << c.name << " step " << step;
            ASSERT_LT(test::AngleGap(stage.playerObject().rotation(), model.heading), 1e-2f)
                << c.name << " step " << step;
            ASSERT_NEAR(stage.player().boostVelocity, model.boostVelocity, 1e-4f) << c.name << " step " << step;
            ASSERT_EQ(stage.player().airFlowCount, model.airFlowCount) << c.name << " step " << step;
        }
    }
}

INSTANTIATE_TEST_SUITE_P(
    Flights, FlightTwins,
    testing::Values(
        TwinCase{"sinking", 45, {{Steer::None, 60}}, {}},
        TwinCase{"taps",
                 0,
                 {{Steer::Left, 8}, {Steer::None, 6}, {Steer::Left, 8}, {Steer::Right, 20}, {Steer::None, 30}},
                 {}},
        TwinCase{"loop", 0, {{Steer::Left, 130}, {Steer::None, 10}}, {}},
        TwinCase{"boost", 0, {{Steer::Left, 3}, {Steer::None, 40}}, {{"Boost", {0.2f, 0.0f}}}},
        TwinCase{
            "updraft", 270, {{Steer::None, 30}, {Steer::Right, 5}, {Steer::None, 20}}, {{"AirFlowUp", {0.0f, -0.3f}}}}),
    [](const testing::TestParamInfo<TwinCase>& info) { return std::string(info.param.name); });

// The half-roll rule the player uses, on the velocities the flight gives: straight up or down has
// no wrong side, one step of turn off vertical already has one, at any speed of the ramp or a boost.
struct RollCase {
    float heading;
    bool upsideDown;
    bool rolls;
};

class FlightRollRule : public testing::TestWithParam<RollCase> {};

TEST_P(FlightRollRule, VerticalHasNoWrongSide) {
    const RollCase& c = GetParam();
    // Take-off speed, full ramp, and both with a fresh boost: the velocities both flights set.
    for (float speed : {1.46f, 1.752f, 1.46f + 1.5f, 1.752f + 1.5f}) {
        Vec2 v = FromAngle(c.heading, speed);
        EXPECT_EQ(FlightRules::FacesWrongWay(v.x, c.upsideDown), c.rolls)
            << "heading " << c.heading << " speed " << speed << " vx " << v.x;
    }
}

INSTANTIATE_TEST_SUITE_P(Headings, FlightRollRule,
                         testing::Values(RollCase{90, false, false}, RollCase{90, true, false},
                                         RollCase{270, false, false}, RollCase{270, true, false},
                                         RollCase{90 + 2.99f, false, true}, RollCase{90 - 2.99f, true, true},
                                         RollCase{270 - 2.99f, false, true}, RollCase{270 + 2.99f, true, true},
                                         RollCase{0, false, false}, RollCase{180, false, true}));

}  // namespace
}  // namespace soar
