/*
 * Drops balls onto floors, gates and tiles in small headless scenes to check which colliders take
 * part in physics and what notices reach behaviours. The setup lambda given to HeadlessGame builds
 * the scene and hands out pointers to probes or objects. Step then runs frames, and the test reads
 * what the probes stored. Where a ball is dropped, its final height tells the outcome: held up by
 * a floor, or well below it. Overlap queries and the fixture count look at the physics world
 * directly, without waiting for a contact.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include "RuntimeTestSupport.h"
#include "TestSupport.h"
#include "platform/Physics.h"

namespace soar {
namespace {

using test::HeadlessGame;

// Records what reaches it, and checks that it may change the world while handling a notice.
struct ContactProbe : BehaviourOf<ContactProbe> {
    std::vector<std::string> triggers;
    std::vector<Collision2D> collisions;
    // Off by default, so a probe only listens; the test sets it in the setup lambda, before any
    // step can bring a contact.
    bool disableOnHit = false;
    void OnTriggerEnter2D(Collider2D& other) override { triggers.push_back(other.object().name); }
    void OnCollisionEnter2D(const Collision2D& c) override {
        // The notice is copied before the colliders are switched off, so the test can read its
        // contact points long after the step that sent it.
        collisions.push_back(c);
        if (disableOnHit)
            for (auto& col : object().colliders()) col->setEnabled(false);
    }
};

TEST(Physics, CollisionNoticeCarriesContactPointsAndMayChangeTheWorld) {
    ContactProbe* probe = nullptr;
    HeadlessGame game([&](Scene& s) {
        Object& ball = Ball(s, {0, 0.2f});
        probe = &ball.AddBehaviour<ContactProbe>();
        probe->disableOnHit = true;
        Block(s, "floor", {0, 0}, {1, 0.1f});
    });
    game.Step(60);
    // Exactly one notice in 60 steps: the ball touches the floor once, and with its collider off
    // it does not touch it again on the way down.
    ASSERT_EQ(probe->collisions.size(), 1u);
    const Collision2D& c = probe->collisions[0];
    EXPECT_EQ(c.other->name, "floor");
    ASSERT_FALSE(c.contacts.empty());
    // The floor is 0.1 high and centred on y 0, so its top, where the ball touches, is at 0.05.
    EXPECT_NEAR(c.contacts[0].point.y, 0.05f, 0.02f);
    // With its collider switched off inside the notice, the ball then falls through the floor.
    EXPECT_LT(game.scene().Find("ball")->position().y, -0.2f);
}

TEST(Physics, TriggerNoticeReachesBothSidesAndDoesNotBlock) {
    ContactProbe* ballProbe = nullptr;
    ContactProbe* gateProbe = nullptr;
    HeadlessGame game([&](Scene& s) {
        Object& ball = Ball(s, {0, 0.5f});
        ballProbe = &ball.AddBehaviour<ContactProbe>();
        // The last argument makes the gate a trigger: it reports the ball but does not hold it up.
        Object& gate = Block(s, "gate", {0, 0}, {1, 0.1f}, true);
        gateProbe = &gate.AddBehaviour<ContactProbe>();
    });
    game.Step(60);
    // Comparing whole vectors also checks the count: one entry on each side, not one for each step
    // of the overlap.
    EXPECT_EQ(ballProbe->triggers, std::vector<std::string>{"gate"});
    EXPECT_EQ(gateProbe->triggers, std::vector<std::string>{"ball"});
    EXPECT_TRUE(ballProbe->collisions.empty());
    EXPECT_LT(game.scene().Find("ball")->position().y, -0.5f);
}

TEST(Physics, InactiveObjectsCollideWithNothingAndComeBackWhenShown) {
    Object* chunk = nullptr;
    HeadlessGame game([&](Scene& s) {
        chunk = &s.CreateObject("chunk");
        Object& floor = chunk->CreateChild("floor");
        floor.setLocalPosition({0, 0, 0});
        floor.AddBoxCollider({1, 0.1f});
        // The floor is hidden through its parent, so this also covers a collider that is inactive
        // only because of an object above it.
        chunk->SetActive(false);
        Ball(s, {0, 0.3f});
    });
    // No step has run yet: the query must already miss the hidden floor, and must find it right
    // after SetActive(true) below.
    EXPECT_EQ(game.scene().physics().OverlapPoint({0, 0}), nullptr);
    // Ten steps are few enough to leave the ball above the floor, so it can still land once the
    // floor is shown.
    game.Step(10);
    chunk->SetActive(true);
    EXPECT_NE(game.scene().physics().OverlapPoint({0, 0}), nullptr);
    game.Step(50);
    // The floor's top is at 0.05 and the ball comes to rest with its centre near 0.1, so the floor
    // shown again does hold it.
    EXPECT_NEAR(game.scene().Find("ball")->position().y, 0.1f, 0.02f);
    // The ball is lying still by now; hiding the floor must set it falling again, not leave it
    // hanging.
    chunk->SetActive(false);
    game.Step(30);
    EXPECT_LT(game.scene().Find("ball")->position().y, -0.1f);
}

TEST(Physics, IgnoredLayerPairsPassThrough) {
    HeadlessGame game([&](Scene& s) {
        Ball(s, {0, 0.3f}).layer = 8;
        Block(s, "floor", {0, 0}, {1, 0.1f}).layer = 10;
    });
    // The rule is set before the first step, so the pair never gets to touch.
    game.runtime->IgnoreLayerCollision(8, 10);
    game.Step(40);
    EXPECT_LT(game.scene().Find("ball")->position().y, -0.1f);
    game.runtime->IgnoreLayerCollision(8, 10, false);
}

TEST(Physics, ChildCollidersMoveWithTheirRoot) {
    Object* chunk = nullptr;
    HeadlessGame game([&](Scene& s) {
        chunk = &s.CreateObject("chunk");
        Object& tile = chunk->CreateChild("tile");
        tile.setLocalPosition({0.16f, 0.16f, 1});
        tile.AddBoxCollider({0.16f, 0.16f});
    });
    chunk->setPosition({10, -2, 0});
    // The tile's local offset is added to the new root position: 10 + 0.16 and -2 + 0.16. Both
    // queries run without a step, so the move must reach the physics world at once.
    EXPECT_NE(game.scene().physics().OverlapPoint({10.16f, -1.84f}), nullptr);
    EXPECT_EQ(game.scene().physics().OverlapPoint({0.16f, 0.16f}), nullptr);
}

// Notes every notice and whether the colliders it names still exist.
struct RemovingProbe : BehaviourOf<RemovingProbe> {
    bool removeOnHit = false;
    int notices = 0;
    int stale = 0;
    // Looks the collider up by address in its own object's list; a null pointer counts as not
    // attached.
    static bool Attached(const Collider2D* c) {
        if (!c) return false;
        for (auto& own : c->object().colliders())
            if (own.get() == c) return true;
        return false;
    }
    void OnCollisionEnter2D(const Collision2D& c) override {
        ++notices;
        // This check comes before the removal below, so a probe does not count its own removal as
        // stale.
        if (!Attached(c.collider) || !Attached(c.otherCollider)) ++stale;
        if (removeOnHit) object().RemoveColliders();
    }
};

TEST(Physics, NoticesAboutCollidersRemovedInAnEarlierNoticeAreDropped) {
    RemovingProbe* ball = nullptr;
    std::vector<RemovingProbe*> floors;
    HeadlessGame game([&](Scene& s) {
        Object& b = Ball(s, {0, 0.3f});
        ball = &b.AddBehaviour<RemovingProbe>();
        ball->removeOnHit = true;
        // The ball lands on the seam of two floors, so one step brings two contacts.
        for (float x : {-0.5f, 0.5f})
            floors.push_back(&Block(s, "floor", {x, 0}, {1, 0.1f}).AddBehaviour<RemovingProbe>());
    });
    game.Step(60);
    // The first notice takes away the ball's only collider, so the second one, already waiting
    // from the same step, must not arrive.
    EXPECT_EQ(ball->notices, 1);
    EXPECT_EQ(ball->stale + floors[0]->stale + floors[1]->stale, 0);
    // Only the sum is checked, since either floor may be the one whose contact is reported first.
    EXPECT_GE(floors[0]->notices + floors[1]->notices, 1);
    EXPECT_LT(game.scene().Find("ball")->position().y, -0.2f) << "without a collider the ball falls through";
}

TEST(Physics, CollidersRemovedFromAnObjectOnItsWayOutLeaveTheWorld) {
    Object* tile = nullptr;
    HeadlessGame game([&](Scene& s) {
        Object& chunk = s.CreateObject("chunk");
        tile = &chunk.CreateChild("tile");
        tile->AddBoxCollider({1, 0.1f});
        chunk.CreateChild("other").AddBoxCollider({0.1f, 0.1f}, {3, 0});
    });
    game.Step();
    ASSERT_EQ(game.scene().physics().fixtureCount(), 2);
    // The tile is still used on the next line, so the test relies on Destroy leaving the object in
    // place until a later step.
    game.scene().Destroy(*tile);
    tile->RemoveColliders();
    game.Step();
    // The fixture left belongs to "other", which shows that the removal took out the tile's alone.
    EXPECT_EQ(game.scene().physics().fixtureCount(), 1);
    // Dropped where the tile was; "other" sits at x 3, too far away to catch the ball.
    Object& ball = Ball(game.scene(), {0, 0.3f});
    game.Step(40);
    EXPECT_LT(ball.position().y, -0.2f);
}

}  // namespace
}  // namespace soar
