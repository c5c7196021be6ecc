/*
 * Exercises the object tree: copying a template into a scene, finding and removing objects,
 * turning under a mirrored parent and hiding whole branches. Tests that need a scene get one from
 * HeadlessGame and move it on with Step, while the mirror test works on bare objects. Small
 * behaviours show through Awake and Update when the scene calls into an object.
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

struct Tagger : BehaviourOf<Tagger> {
    int value = 1;
    Object* child = nullptr;
    // Looked up on the object itself, because a pointer taken over from a template would lead into
    // another tree.
    void Awake() override { child = object().FindChild("child"); }
};

TEST(Templates, CopiesAreDeepAndIndependent) {
    Object original("tree");
    Object& child = original.CreateChild("child");
    child.tag = "Leaf";
    child.setLocalPosition({0.5f, 0, 1});
    child.AddBoxCollider({0.1f, 0.1f});
    original.AddBehaviour<Tagger>().value = 7;

    HeadlessGame game;
    Object& a = game.scene().Instantiate(original, {1, 2, 0});
    Object& b = game.scene().Instantiate(original, {3, 4, 0});
    ASSERT_EQ(a.children().size(), 1u);
    auto* ta = a.GetBehaviour<Tagger>();
    ASSERT_NE(ta, nullptr);
    EXPECT_EQ(ta->value, 7);
    EXPECT_EQ(ta->child, a.children()[0].get()) << "Awake ran on the copy, after its children existed";
    ta->value = 9;
    a.children()[0]->tag = "Changed";
    EXPECT_EQ(b.GetBehaviour<Tagger>()->value, 7);
    EXPECT_EQ(b.children()[0]->tag, "Leaf");
    EXPECT_EQ(original.GetBehaviour<Tagger>()->value, 7);
    EXPECT_EQ(a.children()[0]->position(), Vec3(1.5f, 2, 1));
    EXPECT_NE(game.scene().physics().OverlapPoint({3.5f, 4}), nullptr);
}

TEST(Objects, FindByTagSkipsHiddenAndRemovedAfterDelay) {
    HeadlessGame game([](Scene& s) {
        s.CreateObject("a").tag = "Bird";
        Object& b = s.CreateObject("b");
        b.tag = "Bird";
        b.SetActive(false);
    });
    Scene& s = game.scene();
    ASSERT_EQ(s.FindObjectsWithTag("Bird").size(), 1u);
    s.Destroy(*s.Find("a"), 0.5f);
    // The counts fit steps of 0.02 s: 24 steps reach 0.48 s, short of the half second, and two
    // more reach 0.52 s.
    game.Step(24);
    EXPECT_NE(s.Find("a"), nullptr);
    game.Step(2);
    EXPECT_EQ(s.Find("a"), nullptr);
}

TEST(Objects, MirroredParentTurnsChildrenTheOtherWay) {
    Object parent("p");
    parent.setLocalScale({-1, 1, 1});
    Object& child = parent.CreateChild("c");
    child.setLocalPosition({0.2f, 0, 0});
    child.setLocalRotation(30);
    EXPECT_NEAR(child.position().x, -0.2f, 1e-6f);
    EXPECT_NEAR(child.rotation(), -30, 1e-4f);
    // Setting a world angle has to undo the mirror, so world -45 is kept as local 45.
    child.setRotation(-45);
    EXPECT_NEAR(child.localRotation(), 45, 1e-4f);
}

TEST(Objects, ATreeAddedUnderAHiddenParentIsHiddenAllTheWayDown) {
    Object* hidden = nullptr;
    HeadlessGame game([&](Scene& s) {
        hidden = &s.CreateObject("hidden");
        hidden->SetActive(false);
    });
    auto tree = std::make_unique<Object>("tree");
    Object& leaf = tree->CreateChild("leaf");
    auto& counter = leaf.AddBehaviour<UpdateCounter>();
    // Ownership moves but the Object stays at its address, so leaf and counter remain usable.
    hidden->AddChild(std::move(tree));
    EXPECT_FALSE(leaf.activeInHierarchy());
    game.Step(3);
    EXPECT_EQ(counter.updates, 0);
    hidden->SetActive(true);
    EXPECT_TRUE(leaf.activeInHierarchy());
    game.Step(3);
    EXPECT_GT(counter.updates, 0);
}

}  // namespace
}  // namespace soar
