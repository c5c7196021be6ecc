// Handles between objects: none once the target is gone, and a copy's handles point into the copy.
#include <gtest/gtest.h>

#include "TestSupport.h"
#include "platform/Handle.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"

namespace soar {
namespace {

// A key that follows its holder and opens its gate: the references the level objects keep.
struct Gate : BehaviourOf<Gate> {
    bool open = false;
};
struct Key : BehaviourOf<Key> {
    ObjectRef follows;
    Handle<Gate> gate;
};

TEST(Handles, ReadNoneOnceTheTargetIsRemoved) {
    test::HeadlessGame game;
    Scene& s = game.scene();
    Object& target = s.CreateObject("player");
    Gate& gate = s.CreateObject("gate").AddBehaviour<Gate>();
    ObjectRef ref = target;
    Handle<Gate> gateRef = gate;
    ASSERT_EQ(ref.get(), &target);
    ASSERT_EQ(gateRef.get(), &gate);
    s.Destroy(target);
    EXPECT_FALSE(ref) << "marked for removal reads as none at once";
    game.Step();
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(gateRef.get(), &gate);
    s.Destroy(gate.object());
    game.Step();
    EXPECT_EQ(gateRef.get(), nullptr);
    // The memory of a removed object may be reused by the next one; the handle still reads none.
    for (int i = 0; i < 8; ++i) s.CreateObject("filler");
    EXPECT_EQ(ref.get(), nullptr);
    EXPECT_EQ(gateRef.get(), nullptr);
}

TEST(Handles, ReadNoneAfterTheirScenesEndAndFollowAKeptTarget) {
    test::TempDir dir;
    Runtime rt(test::HeadlessOptions(dir.path()));
    ObjectRef gone, kept;
    rt.RegisterScene("One", [&](Scene& s) {
        gone = s.CreateObject("chunk");
        Object& k = s.CreateObject("controller");
        s.DontDestroyOnLoad(k);
        kept = k;
    });
    rt.RegisterScene("Two", [](Scene& s) { s.CreateObject("other"); });
    rt.LoadScene("One");
    rt.ApplySceneChange();
    rt.Frame(0.02);
    ASSERT_TRUE(gone);
    rt.LoadScene("Two");
    rt.ApplySceneChange();
    EXPECT_FALSE(gone);
    ASSERT_TRUE(kept);
    EXPECT_EQ(kept->scene(), &rt.scene());
}

TEST(Handles, CopyOfATemplatePointsAtItsOwnObjectsAndKeepsOutsideTargets) {
    test::HeadlessGame game;
    Scene& s = game.scene();
    Object& player = s.CreateObject("player");

    // A detached template: a gate and its key, the key following the player outside the tree.
    Object chunk("chunk");
    Gate& gate = chunk.CreateChild("gate").AddBehaviour<Gate>();
    Object& keyObject = chunk.CreateChild("key");
    Key& key = keyObject.AddBehaviour<Key>();
    key.gate = gate;
    key.follows = player;

    for (int copyIndex = 0; copyIndex < 2; ++copyIndex) {
        Object& copy = s.Instantiate(chunk);
        Key* copiedKey = copy.FindChild("key")->GetBehaviour<Key>();
        Gate* copiedGate = copy.FindChild("gate")->GetBehaviour<Gate>();
        ASSERT_NE(copiedKey, nullptr);
        EXPECT_EQ(copiedKey->gate.get(), copiedGate) << "copy " << copyIndex;
        EXPECT_NE(copiedKey->gate.get(), &gate);
        EXPECT_EQ(copiedKey->follows.get(), &player) << "a target outside the copied tree stays";
    }
    EXPECT_EQ(key.gate.get(), &gate) << "the template itself is untouched";

    // A copy of a copy maps into the newest tree too.
    Object& first = s.Instantiate(chunk);
    auto second = first.CloneTree();
    EXPECT_EQ(second->FindChild("key")->GetBehaviour<Key>()->gate.get(),
              second->FindChild("gate")->GetBehaviour<Gate>());
}

TEST(Handles, CopyOfAKeyWhoseGateIsAlreadyGoneStaysNone) {
    test::HeadlessGame game;
    Scene& s = game.scene();
    Object& root = s.CreateObject("chunk");
    Gate& gate = root.CreateChild("gate").AddBehaviour<Gate>();
    root.CreateChild("key").AddBehaviour<Key>().gate = gate;
    s.Destroy(gate.object());
    game.Step();
    Object& copy = s.Instantiate(root);
    EXPECT_FALSE(copy.FindChild("key")->GetBehaviour<Key>()->gate);
}

}  // namespace
}  // namespace soar
