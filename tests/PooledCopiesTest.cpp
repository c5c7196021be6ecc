// Copies taken again from a scene's pool: the same hooks, fields, order and handles as a new copy.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <memory>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Runtime.h"

namespace soar {
namespace {

using test::HeadlessGame;

// Writes its hooks into a shared log, and changes its own fields as it runs.
struct Lived : BehaviourOf<Lived> {
    static constexpr bool kReusable = true;
    std::vector<std::string>* log = nullptr;
    int updates = 0;
    float startedAt = -1;
    ObjectRef part;
    void Awake() override { Write("Awake"); }
    void Start() override {
        Write("Start");
        startedAt = Time::time();
        object().renderer()->color = Color{1, 0, 0, 0.5f};
        object().setLocalScale({-1, 1, 1});
        object().scene()->Invoke(&object(), 0.5f, [this] { Write("Timer"); });
    }
    void Update() override {
        ++updates;
        object().Translate({0.01f, 0.005f, 0});
        Write("Update");
    }
    void OnDestroy() override { Write("OnDestroy"); }
    void Write(const char* hook) {
        if (log) log->push_back(object().name + " " + hook);
    }
};

// The same, but without leave to be taken again.
struct Unlived : BehaviourOf<Unlived> {
    int updates = 0;
    void Update() override { ++updates; }
};

struct Later : BehaviourOf<Later> {
    std::vector<std::string>* log = nullptr;
    void Update() override { log->push_back("later Update"); }
};

std::unique_ptr<Object> MakeTemplate(std::vector<std::string>& log) {
    auto tmpl = std::make_unique<Object>("fx");
    tmpl->AddSpriteRenderer();
    tmpl->setLocalRotation(15);
    Object& part = tmpl->CreateChild("part");
    part.setLocalPosition({0.1f, 0, 0});
    auto& lived = tmpl->AddBehaviour<Lived>();
    lived.log = &log;
    lived.part = &part;
    return tmpl;
}

std::vector<std::string> Take(std::vector<std::string>& log) {
    std::vector<std::string> out;
    out.swap(log);
    return out;
}

TEST(PooledCopies, ATakenCopyLivesItsHooksAgainAsANewOne) {
    std::vector<std::string> log;
    auto made = MakeTemplate(log);
    const Object& tmpl = *made;
    HeadlessGame game;
    Scene& s = game.scene();
    Object& first = s.InstantiatePooled(tmpl, {1, 0, 0});
    EXPECT_EQ(Take(log), std::vector<std::string>{"fx Awake"}) << "awoken at once, as Instantiate's copy";
    game.Step();
    EXPECT_EQ(Take(log), (std::vector<std::string>{"fx Start", "fx Update"}));
    const ObjectRef oldUse = &first;
    s.Recycle(first, 0.2f);
    game.Step(11);
    EXPECT_EQ(log.back(), "fx OnDestroy") << "a use ends as a removal does";
    EXPECT_EQ(oldUse.get(), nullptr);
    ASSERT_EQ(s.PoolOf(tmpl).kept, 1u);
    log.clear();

    // Something made in the meantime runs before the copy taken again, as before a new one.
    s.CreateObject("later").AddBehaviour<Later>().log = &log;
    Object& again = s.InstantiatePooled(tmpl, {2, 0, 0});
    EXPECT_EQ(oldUse.get(), nullptr) << "a handle to the last use does not see the new one";
    EXPECT_EQ(s.PoolOf(tmpl).made, 1u);
    EXPECT_EQ(Take(log), std::vector<std::string>{"fx Awake"});
    game.Step();
    EXPECT_EQ(Take(log), (std::vector<std::string>{"fx Start", "later Update", "fx Update"}));
    auto* b = again.GetBehaviour<Lived>();
    EXPECT_EQ(b->updates, 1) << "its fields start from the template's again";
    EXPECT_EQ(b->part.get(), again.children()[0].get()) << "a handle into the tree names the copy's own part";
    // The last use's timer is gone with it (it was due in this stretch); the new use's own comes
    // 0.5 s after its start.
    auto timers = [&] { return std::count(log.begin(), log.end(), "fx Timer"); };
    while (Time::time() < b->startedAt + 0.45f) game.Step();
    EXPECT_EQ(timers(), 0);
    game.Step(5);
    EXPECT_EQ(timers(), 1);
}

// A copy taken again against a new one made beside it at the same moment: every field a frame
// draws, over its whole life.
TEST(PooledCopies, ATakenCopyIsDrawnAsANewOneIsOverItsLife) {
    std::vector<std::string> log;
    auto made = MakeTemplate(log);
    const Object& tmpl = *made;
    HeadlessGame game;
    Scene& s = game.scene();
    // One use changes colour, scale, place and its fields; the pool must forget all of it.
    Object& used = s.InstantiatePooled(tmpl, {5, 5, 1}, 90);
    game.runtime->Frame(1.0 / 60);
    used.Translate({1, 1, 0});
    used.children()[0]->SetActive(false);
    s.Recycle(used);
    game.runtime->Frame(1.0 / 60);
    ASSERT_EQ(s.PoolOf(tmpl).kept, 1u);

    Object& taken = s.InstantiatePooled(tmpl, {0.5f, 0.25f, 0}, 30);
    Object& fresh = s.Instantiate(tmpl, {0.5f, 0.25f, 0}, 30);
    ASSERT_EQ(s.PoolOf(tmpl).made, 1u) << "the pool made no second copy";
    const auto& renderers = s.renderers();
    for (int frame = 0; frame < 45; ++frame) {
        game.runtime->Frame(1.0 / 60);
        SCOPED_TRACE(frame);
        EXPECT_EQ(taken.position(), fresh.position());
        EXPECT_EQ(taken.rotation(), fresh.rotation());
        EXPECT_EQ(taken.localScale(), fresh.localScale());
        EXPECT_EQ(taken.activeInHierarchy(), fresh.activeInHierarchy());
        EXPECT_EQ(taken.children()[0]->activeInHierarchy(), fresh.children()[0]->activeInHierarchy());
        EXPECT_EQ(taken.children()[0]->position(), fresh.children()[0]->position());
        EXPECT_EQ(taken.renderer()->color, fresh.renderer()->color);
        EXPECT_EQ(taken.renderer()->enabled, fresh.renderer()->enabled);
        const auto* a = taken.GetBehaviour<Lived>();
        const auto* b = fresh.GetBehaviour<Lived>();
        EXPECT_EQ(a->updates, b->updates);
        EXPECT_EQ(a->startedAt, b->startedAt);
    }
    // Drawn in the order made: the copy taken first sits before the new one, as a new one would.
    auto at = [&](const Object& o) { return std::find(renderers.begin(), renderers.end(), o.renderer()); };
    EXPECT_LT(at(taken), at(fresh));
}

// However long copies are made and given back, the pool keeps no more than were alive at once.
TEST(PooledCopies, APoolHoldsNoMoreThanWereAliveAtOnce) {
    std::vector<std::string> log;
    auto made = MakeTemplate(log);
    Object& tmpl = *made;
    tmpl.GetBehaviour<Lived>()->log = nullptr;
    HeadlessGame game;
    Scene& s = game.scene();
    s.WarmPool(tmpl, 3);
    EXPECT_EQ(s.PoolOf(tmpl).made, 3u);
    // Ten minutes of play at 60 frames: a copy every fourth frame, each living 0.2 s (three alive at once).
    for (int frame = 0; frame < 36'000; ++frame) {
        if (frame % 4 == 0) s.Recycle(s.InstantiatePooled(tmpl, {0, 0, 0}), 0.2f);
        game.runtime->Frame(1.0 / 60);
        ASSERT_LE(s.PoolOf(tmpl).made, 4u) << "frame " << frame;
    }
    // A burst past what a pool keeps: the rest are freed when given back.
    std::vector<Object*> burst;
    for (std::size_t i = 0; i < Scene::kPoolKeep + 10; ++i) burst.push_back(&s.InstantiatePooled(tmpl, {0, 0, 0}));
    for (Object* o : burst) s.Recycle(*o);
    game.Step();
    EXPECT_EQ(s.PoolOf(tmpl).kept, Scene::kPoolKeep);
}

struct ShapeCase {
    const char* what;
    void (*change)(Object& copy);
};

class PooledCopyShape : public testing::TestWithParam<ShapeCase> {};

// A copy whose shape changed in use, or with a behaviour that cannot be taken again, is made anew.
TEST_P(PooledCopyShape, ACopyThatCannotBeTakenAgainIsMadeAnew) {
    Object unlived("fx");
    unlived.AddSpriteRenderer();
    unlived.AddBehaviour<Unlived>();
    Object plain("fx");
    plain.AddSpriteRenderer();
    plain.AddBehaviour<Lived>();
    const Object& original = std::string(GetParam().what) == "a behaviour without leave" ? unlived : plain;

    HeadlessGame game;
    Scene& s = game.scene();
    Object& copy = s.InstantiatePooled(original, {0, 0, 0});
    game.Step();
    GetParam().change(copy);
    s.Recycle(copy);
    game.Step();
    Object& next = s.InstantiatePooled(original, {0, 0, 0});
    EXPECT_EQ(s.PoolOf(original).made, 2u);
    EXPECT_EQ(next.children().size(), original.children().size());
    EXPECT_EQ(next.audioSources().size(), original.audioSources().size());
    EXPECT_EQ(next.behaviours().size(), original.behaviours().size());
}

INSTANTIATE_TEST_SUITE_P(Changes, PooledCopyShape,
                         testing::Values(ShapeCase{"a behaviour without leave", [](Object&) {}},
                                         ShapeCase{"a child added", [](Object& c) { c.CreateChild("extra"); }},
                                         ShapeCase{"an audio source added", [](Object& c) { c.AddAudioSource(); }},
                                         ShapeCase{"a behaviour added", [](Object& c) { c.AddBehaviour<Unlived>(); }}),
                         [](const auto& info) {
                             std::string name;
                             for (const char* p = info.param.what; *p; ++p)
                                 if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                             return name;
                         });

}  // namespace
}  // namespace soar
