// The physics bridge at the pacing of real play: 60 frames a second, 50 physics steps.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Physics.h"

namespace soar {
namespace {

using test::HeadlessGame;

// Physics runs 50 steps a second, so six frames hold about five steps and some frames hold none.
// The frame counts below are chosen with that in mind.
constexpr double kFrame = 1 / 60.0;

void Play(HeadlessGame& game, int frames) {
    for (int i = 0; i < frames; ++i) game.runtime->Frame(kFrame);
}

// Counts entries only, so a contact that is broken and made again shows as a count above one.
struct NoticeCounter : BehaviourOf<NoticeCounter> {
    int triggers = 0;
    int collisions = 0;
    void OnTriggerEnter2D(Collider2D&) override { ++triggers; }
    void OnCollisionEnter2D(const Collision2D&) override { ++collisions; }
};

// The default radius of 0.05 puts the centre of a ball resting on a Floor at y = 0 at 0.1: half
// the floor's thickness plus the radius.
Object& Ball(Scene& s, Vec2 at, float radius = 0.05f) {
    Object& o = s.CreateObject("ball");
    o.setPosition({at.x, at.y, 0});
    o.AddBody(BodyType::Dynamic);
    o.AddCircleCollider(radius);
    return o;
}

// Has a collider but no body, and its top lies 0.05 above the given point.
Object& Floor(Scene& s, Vec2 at = {0, 0}) {
    Object& o = s.CreateObject("floor");
    o.setPosition({at.x, at.y, 0});
    o.AddBoxCollider({1, 0.1f});
    return o;
}

// Matches any part of a line, so the caller needs only the words it cares about.
bool Logged(const Log::Capture& log, const std::string& text) {
    return std::any_of(log.Lines().begin(), log.Lines().end(),
                       [&](const std::string& l) { return l.find(text) != std::string::npos; });
}

// Shapes the engine cannot use, in object-local units.
struct BadShape {
    const char* what;
    // Decides which of size, radius and points AddShape reads; the other two are ignored.
    ColliderShape shape;
    Vec2 size;
    float radius;
    std::vector<Vec2> points;
    // What the log must say right after the collider's name. A case refused for another reason
    // gives its own text.
    const char* line = "is degenerate";
};

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

class DegenerateColliders : public testing::TestWithParam<BadShape> {};

// Returns the collider so that the caller can still change it, as the loose trigger below does.
// The polygon case leaves the switch for the last return, so every path returns something.
Collider2D& AddShape(Object& o, const BadShape& c) {
    switch (c.shape) {
        case ColliderShape::Box: return o.AddBoxCollider(c.size);
        case ColliderShape::Circle: return o.AddCircleCollider(c.radius);
        case ColliderShape::Polygon: break;
    }
    return o.AddPolygonCollider(c.points);
}

// The same bad shape is put on a bodiless child tile, a dynamic body, a kinematic body and a
// bodiless trigger, since each must be refused by name without spoiling the rest of the scene.
TEST_P(DegenerateColliders, AreRefusedWithALineOnTilesAndBodies) {
    // Starts before the game is made, so that lines written while the scene is being built are
    // caught too.
    Log::Capture log;
    HeadlessGame game([&](Scene& s) {
        Object& chunk = s.CreateObject("chunk");
        Object& tile = chunk.CreateChild("tile");
        tile.setLocalPosition({0.5f, 0, 0});
        AddShape(tile, GetParam());
        Object& drop = s.CreateObject("drop");
        drop.setPosition({3, 0, 0});
        drop.AddBody(BodyType::Dynamic);
        AddShape(drop, GetParam());
        Object& lift = s.CreateObject("lift");
        lift.AddBody(BodyType::Kinematic);
        AddShape(lift, GetParam());
        AddShape(s.CreateObject("loose"), GetParam()).isTrigger = true;
        // Something sound beside them still works.
        Floor(s, {0, -1});
    });
    Play(game, 60);
    for (const char* name : {"tile", "drop", "lift", "loose"})
        EXPECT_TRUE(Logged(log, std::string("collider of '") + name + "' " + GetParam().line)) << name;
    // The floor's fixture is the only one; a bad shape that got through on any of the four objects
    // would raise the count.
    EXPECT_EQ(game.scene().physics().fixtureCount(), 1);
    EXPECT_NE(game.scene().physics().OverlapPoint({0, -1}), nullptr);
}

// Some sizes are finite but overflow once squared: 1e20 squared is 1e40, while a float ends near
// 3.4e38. In the welding case each pair of corners lies 0.001 apart, so merging them leaves two
// points, too few for a polygon. Nine points are one over the limit and get a different message.
INSTANTIATE_TEST_SUITE_P(
    Shapes, DegenerateColliders,
    testing::Values(
        BadShape{"thin box", ColliderShape::Box, {0.00001f, 0.16f}, 0, {}},
        BadShape{"flat box", ColliderShape::Box, {0.16f, 0.001f}, 0, {}},
        BadShape{"box too tall to sum", ColliderShape::Box, {0.16f, 1e28f}, 0, {}},
        BadShape{"box of no size", ColliderShape::Box, {0, 0}, 0, {}},
        BadShape{"endless box", ColliderShape::Box, {kInf, 0.16f}, 0, {}},
        BadShape{"box of no number", ColliderShape::Box, {kNaN, 0.16f}, 0, {}},
        BadShape{"collinear triangle", ColliderShape::Polygon, {}, 0, {{0, 0}, {0.08f, 0.08f}, {0.16f, 0.16f}}},
        BadShape{"sliver", ColliderShape::Polygon, {}, 0, {{-0.08f, -0.08f}, {0.08f, -0.08f}, {0.08f, -0.079f}}},
        BadShape{"needle", ColliderShape::Polygon, {}, 0, {{0, 0}, {0.16f, 0}, {0.08f, 0.000001f}}},
        BadShape{"corners that weld to two",
                 ColliderShape::Polygon,
                 {},
                 0,
                 {{0, 0}, {0.001f, 0}, {0.161f, 0.16f}, {0.16f, 0.16f}}},
        BadShape{"nine points",
                 ColliderShape::Polygon,
                 {},
                 0,
                 {{1, 0},
                  {0.7f, 0.7f},
                  {0, 1},
                  {-0.7f, 0.7f},
                  {-1, 0},
                  {-0.7f, -0.7f},
                  {0, -1},
                  {0.7f, -0.7f},
                  {0.9f, -0.4f}},
                 "needs 3 to 8 points"},
        BadShape{"point of no number", ColliderShape::Polygon, {}, 0, {{0, 0}, {0.16f, 0}, {kNaN, 0.16f}}},
        BadShape{"circle of no size", ColliderShape::Circle, {}, 0, {}},
        BadShape{"circle turned inside out", ColliderShape::Circle, {}, -0.08f, {}},
        BadShape{"endless circle", ColliderShape::Circle, {}, kInf, {}},
        BadShape{"circle of no number", ColliderShape::Circle, {}, kNaN, {}},
        BadShape{"circle too big to sum", ColliderShape::Circle, {}, 1e20f, {}}));

TEST(SoundColliders, ThinOrClockwiseShapesStillCollide) {
    Log::Capture log;
    HeadlessGame game([&](Scene& s) {
        Ball(s, {0, 0.3f});
        // Clockwise, and only a centimetre thick: the engine takes both.
        s.CreateObject("plank").AddPolygonCollider({{-0.5f, 0}, {-0.5f, 0.01f}, {0.5f, 0.01f}, {0.5f, 0}});
    });
    Play(game, 90);
    // The plank's top at 0.01 plus the ball's radius of 0.05 gives 0.06.
    EXPECT_NEAR(game.scene().Find("ball")->position().y, 0.06f, 0.01f);
    EXPECT_FALSE(Logged(log, "degenerate"));
}

// The lift has a body but no collider, and the deck has a collider but no body, so the deck's
// shape has to travel with its parent's body.
TEST(KinematicBodies, CarryTheirObjectTheirChildrenAndWhatRidesOnThem) {
    Object* lift = nullptr;
    HeadlessGame game([&](Scene& s) {
        lift = &s.CreateObject("lift");
        lift->AddBody(BodyType::Kinematic).setVelocity({0, 0.5f});
        lift->CreateChild("deck").AddBoxCollider({1, 0.1f});
        // Starts just touching the deck: its top at 0.05 plus the radius gives 0.1.
        Ball(s, {0, 0.1f});
    });
    Play(game, 60);  // one second
    // 0.5 units a second for one second. A step moves the lift 0.01, so the tolerance allows for
    // two steps.
    EXPECT_NEAR(lift->position().y, 0.5f, 0.02f);
    EXPECT_NEAR(lift->FindChild("deck")->position().y, 0.5f, 0.02f);
    // The deck now spans 0.45 to 0.55 in height. Probing at x = 0.4 stays on the deck but clear of
    // the ball at x = 0.
    EXPECT_NE(game.scene().physics().OverlapPoint({0.4f, 0.52f}), nullptr);
    // The deck's old place must be empty, or its collider was left behind.
    EXPECT_EQ(game.scene().physics().OverlapPoint({0.4f, 0.02f}), nullptr);
    // Lift at 0.5, half the deck's 0.1 thickness, then the radius: 0.6.
    EXPECT_NEAR(game.scene().Find("ball")->position().y, 0.6f, 0.02f);
}

// A chunk with one child tile that its behaviour moves a little every frame, as a moving tile does.
struct MovingTile {
    // These point into the scene, which owns the objects, so they are good only while the game
    // lives.
    Object* tile = nullptr;
    NoticeCounter* tileNotices = nullptr;
    NoticeCounter* ballNotices = nullptr;
};

// The ball rests on the floor and the tile starts at the chunk's origin; each test then places the
// tile where it needs it.
MovingTile BuildMovingTile(Scene& s, bool trigger, Vec2 size) {
    MovingTile out;
    Floor(s);
    out.ballNotices = &Ball(s, {0, 0.1f}).AddBehaviour<NoticeCounter>();
    Object& chunk = s.CreateObject("chunk");
    out.tile = &chunk.CreateChild("tile");
    out.tile->AddBoxCollider(size, {}, trigger);
    out.tileNotices = &out.tile->AddBehaviour<NoticeCounter>();
    return out;
}

TEST(MovingTiles, ABodyStayingInsideAMovingTriggerIsToldOnce) {
    MovingTile m;
    HeadlessGame game([&](Scene& s) {
        m = BuildMovingTile(s, true, {0.4f, 0.4f});
        m.tile->setLocalPosition({0, 0.1f, 0});
    });
    Play(game, 30);
    ASSERT_EQ(m.ballNotices->triggers, 1);
    for (int i = 0; i < 20; ++i) {
        // The tile is moved through its transform, not by a velocity. Twenty moves of 0.005 add up
        // to 0.1.
        m.tile->setLocalPosition(m.tile->localPosition() + Vec3(0.005f, 0, 0));
        Play(game, 1);
    }
    // A collider made afresh at each move would be entered again and push these counts up.
    EXPECT_EQ(m.ballNotices->triggers, 1);
    EXPECT_EQ(m.tileNotices->triggers, 1);
    // The trigger really went along: its right edge is now at 0.3, its left one at -0.1.
    EXPECT_NE(game.scene().physics().OverlapPoint({0.28f, 0.1f}), nullptr);
    // This point was inside the trigger at its starting place, where the left edge was at -0.2.
    EXPECT_EQ(game.scene().physics().OverlapPoint({-0.15f, 0.1f}), nullptr);
    // Leaving and coming back is a new entry.
    m.tile->setLocalPosition({2, 0.1f, 0});
    // Three frames last 0.05 s, at least two physics steps, so the exit is noticed before the tile
    // comes back.
    Play(game, 3);
    m.tile->setLocalPosition({0, 0.1f, 0});
    Play(game, 3);
    EXPECT_EQ(m.ballNotices->triggers, 2);
}

TEST(MovingTiles, ARisingSolidTileLiftsWhatRestsOnItWithOneNotice) {
    MovingTile m;
    HeadlessGame game([&](Scene& s) {
        m = BuildMovingTile(s, false, {0.4f, 0.1f});
        m.tile->setLocalPosition({0, 0.3f, 0});
        // Lifts the ball from the floor to 0.05 above its resting height on the tile, so that it
        // lands there and the tile is the only thing it hits.
        s.Find("ball")->setPosition({0, 0.45f, 0});
    });
    Play(game, 60);
    ASSERT_EQ(m.ballNotices->collisions, 1);
    // The tile's top at 0.35 plus the radius.
    ASSERT_NEAR(game.scene().Find("ball")->position().y, 0.4f, 0.01f);
    for (int i = 0; i < 20; ++i) {
        m.tile->setLocalPosition(m.tile->localPosition() + Vec3(0, 0.005f, 0));
        Play(game, 1);
    }
    // Gives the ball time to settle after the last move before its height is read.
    Play(game, 10);
    EXPECT_EQ(m.ballNotices->collisions, 1);
    EXPECT_EQ(m.tileNotices->collisions, 1);
    EXPECT_NEAR(game.scene().Find("ball")->position().y, 0.5f, 0.01f);
}

TEST(Layers, IgnoringAPairPartsThoseAlreadyTouching) {
    HeadlessGame game([&](Scene& s) {
        Ball(s, {0, 0.3f}).layer = 8;
        Floor(s).layer = 10;
    });
    Play(game, 60);
    ASSERT_NEAR(game.scene().Find("ball")->position().y, 0.1f, 0.01f);
    // The ball is already resting on the floor, so the change has to end a standing contact, not
    // just prevent new ones.
    game.runtime->IgnoreLayerCollision(8, 10);
    Play(game, 30);
    // At -0.1 the ball's top is level with the floor's underside at -0.05, so anything lower has
    // passed right through.
    EXPECT_LT(game.scene().Find("ball")->position().y, -0.1f);
}

TEST(Layers, APairMadeToCollideAgainMeetsAnew) {
    NoticeCounter* notices = nullptr;
    HeadlessGame game([&](Scene& s) {
        Object& ball = Ball(s, {0, 0.1f});
        ball.layer = 8;
        // There is no floor here; with gravity the ball would drop out of the trigger and could
        // not meet it again.
        ball.body()->setGravityScale(0);
        notices = &ball.AddBehaviour<NoticeCounter>();
        Object& flow = s.CreateObject("flow");
        flow.layer = 10;
        flow.AddBoxCollider({0.4f, 0.4f}, {}, true);
    });
    Play(game, 6);
    ASSERT_EQ(notices->triggers, 1);
    game.runtime->IgnoreLayerCollision(8, 10);
    // The ignored pair needs steps of its own to part. Switching back at once could leave the old
    // contact standing and give no second entry.
    Play(game, 6);
    game.runtime->IgnoreLayerCollision(8, 10, false);
    Play(game, 6);
    EXPECT_EQ(notices->triggers, 2);
}

struct AwakeProbe : BehaviourOf<AwakeProbe> {
    int value = 0;
    // Stays -1 until Awake runs, which tells "not woken" from "woken with the default 0".
    int valueAtAwake = -1;
    bool makeChild = false;
    void Awake() override {
        valueAtAwake = value;
        // The child's own makeChild is false, so the chain ends after one.
        if (makeChild) object().CreateChild("made").AddBehaviour<AwakeProbe>();
    }
};

TEST(Instantiate, WakesTheNewCopyOnly) {
    HeadlessGame game;
    Object& waiting = game.scene().CreateObject("waiting");
    AwakeProbe& pending = waiting.AddBehaviour<AwakeProbe>();
    // Stands outside the scene and serves only as the pattern to copy.
    Object original("template");
    original.AddBehaviour<AwakeProbe>().makeChild = true;

    Object& copy = game.scene().Instantiate(original, {0, 0, 0});
    // Read before any frame is played, so the copy must have woken inside Instantiate.
    EXPECT_EQ(copy.GetBehaviour<AwakeProbe>()->valueAtAwake, 0);
    ASSERT_NE(copy.FindChild("made"), nullptr);
    EXPECT_EQ(copy.FindChild("made")->GetBehaviour<AwakeProbe>()->valueAtAwake, 0)
        << "what the copy makes wakes with it";
    EXPECT_EQ(pending.valueAtAwake, -1) << "another object's fields may still be set before it wakes";
    // Set after Instantiate but before the first frame; the 5 seen at Awake shows that the waiting
    // object woke only with that frame.
    pending.value = 5;
    Play(game, 1);
    EXPECT_EQ(pending.valueAtAwake, 5);
}

}  // namespace
}  // namespace soar
