#include <gtest/gtest.h>

#include <vector>

#include "TestSupport.h"
#include "platform/Physics.h"
#include "platform/Random.h"

namespace soar {
namespace {

using test::HeadlessGame;

struct StepCounter : BehaviourOf<StepCounter> {
    int steps = 0;
    int frames = 0;
    void FixedUpdate() override { ++steps; }
    void Update() override { ++frames; }
};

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
    EXPECT_FLOAT_EQ(Time::time(), 0.5f);
    EXPECT_FLOAT_EQ(Time::realtimeSinceStartup(), 1.0f);
}

// Records what reaches it, and checks that it may change the world while handling a notice.
struct ContactProbe : BehaviourOf<ContactProbe> {
    std::vector<std::string> triggers;
    std::vector<Collision2D> collisions;
    bool disableOnHit = false;
    void OnTriggerEnter2D(Collider2D& other) override { triggers.push_back(other.object().name); }
    void OnCollisionEnter2D(const Collision2D& c) override {
        collisions.push_back(c);
        if (disableOnHit)
            for (auto& col : object().colliders()) col->setEnabled(false);
    }
};

Object& Ball(Scene& s, Vec2 at, float radius = 0.05f) {
    Object& o = s.CreateObject("ball");
    o.setPosition({at.x, at.y, 0});
    o.AddBody(BodyType::Dynamic);
    o.AddCircleCollider(radius);
    return o;
}

Object& Block(Scene& s, std::string name, Vec2 at, Vec2 size, bool trigger = false) {
    Object& o = s.CreateObject(std::move(name));
    o.setPosition({at.x, at.y, 0});
    o.AddBoxCollider(size, {}, trigger);
    return o;
}

TEST(Physics, CollisionNoticeCarriesContactPointsAndMayChangeTheWorld) {
    ContactProbe* probe = nullptr;
    HeadlessGame game([&](Scene& s) {
        Object& ball = Ball(s, {0, 0.2f});
        probe = &ball.AddBehaviour<ContactProbe>();
        probe->disableOnHit = true;
        Block(s, "floor", {0, 0}, {1, 0.1f});
    });
    game.Step(60);
    ASSERT_EQ(probe->collisions.size(), 1u);
    const Collision2D& c = probe->collisions[0];
    EXPECT_EQ(c.other->name, "floor");
    ASSERT_FALSE(c.contacts.empty());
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
        Object& gate = Block(s, "gate", {0, 0}, {1, 0.1f}, true);
        gateProbe = &gate.AddBehaviour<ContactProbe>();
    });
    game.Step(60);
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
        chunk->SetActive(false);
        Ball(s, {0, 0.3f});
    });
    EXPECT_EQ(game.scene().physics().OverlapPoint({0, 0}), nullptr);
    game.Step(10);
    chunk->SetActive(true);
    EXPECT_NE(game.scene().physics().OverlapPoint({0, 0}), nullptr);
    game.Step(50);
    EXPECT_NEAR(game.scene().Find("ball")->position().y, 0.1f, 0.02f);
    chunk->SetActive(false);
    game.Step(30);
    EXPECT_LT(game.scene().Find("ball")->position().y, -0.1f);
}

TEST(Physics, IgnoredLayerPairsPassThrough) {
    HeadlessGame game([&](Scene& s) {
        Ball(s, {0, 0.3f}).layer = 8;
        Block(s, "floor", {0, 0}, {1, 0.1f}).layer = 10;
    });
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
    EXPECT_NE(game.scene().physics().OverlapPoint({10.16f, -1.84f}), nullptr);
    EXPECT_EQ(game.scene().physics().OverlapPoint({0.16f, 0.16f}), nullptr);
}

struct Tagger : BehaviourOf<Tagger> {
    int value = 1;
    Object* child = nullptr;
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
    child.setRotation(-45);
    EXPECT_NEAR(child.localRotation(), 45, 1e-4f);
}

struct FrameCounter : BehaviourOf<FrameCounter> {
    static int updates;
    void Update() override { ++updates; }
};
int FrameCounter::updates = 0;

TEST(Scenes, BackgroundLoadKeepsTheOldSceneRunningUntilReady) {
    test::TempDir dir;
    Runtime rt(test::HeadlessOptions(dir.path()));
    rt.RegisterScene("A", [](Scene& s) { s.CreateObject("old").AddBehaviour<FrameCounter>(); });
    rt.RegisterScene("B", [](Scene& s) { s.CreateObject("new"); });
    rt.LoadScene("A");
    rt.ApplySceneChange();
    FrameCounter::updates = 0;
    auto op = rt.LoadSceneAsync("B");
    rt.Frame(1 / 60.0);
    EXPECT_FALSE(op->isDone);
    EXPECT_EQ(rt.scene().name(), "A");
    EXPECT_EQ(FrameCounter::updates, 1);
    rt.Frame(1 / 60.0);
    EXPECT_EQ(FrameCounter::updates, 2) << "the old scene ran while the new one was made";
    EXPECT_TRUE(op->isDone);
    EXPECT_EQ(rt.scene().name(), "B");
    EXPECT_NE(rt.scene().Find("new"), nullptr);
    EXPECT_EQ(rt.scene().Find("old"), nullptr);
    EXPECT_FLOAT_EQ(Time::time(), 0);
}

struct Keeper : BehaviourOf<Keeper> {
    static Keeper* instance;
    void Awake() override {
        if (instance) {
            object().scene()->Destroy(object());
            return;
        }
        instance = this;
        object().scene()->DontDestroyOnLoad(object());
    }
    void OnDestroy() override {
        if (instance == this) instance = nullptr;
    }
};
Keeper* Keeper::instance = nullptr;

TEST(Scenes, PersistentSingletonSurvivesAndItsSecondCopyGoes) {
    test::TempDir dir;
    Runtime rt(test::HeadlessOptions(dir.path()));
    rt.RegisterScene("A", [](Scene& s) { s.CreateObject("keeper").AddBehaviour<Keeper>(); });
    rt.LoadScene("A");
    rt.ApplySceneChange();
    Keeper* first = Keeper::instance;
    ASSERT_NE(first, nullptr);
    rt.LoadScene("A");
    rt.Frame(1 / 60.0);
    rt.Frame(1 / 60.0);
    EXPECT_EQ(Keeper::instance, first);
    int keepers = 0;
    for (auto& r : rt.scene().roots()) keepers += r->name == "keeper" && !r->destroyed();
    EXPECT_EQ(keepers, 1);
}

TEST(Routines, InvokeAndRoutinesRunOnSceneTime) {
    HeadlessGame game;
    Scene& s = game.scene();
    Object& owner = s.CreateObject("owner");
    std::vector<std::string> events;
    s.Invoke(&owner, 0.1f, [&] { events.push_back("invoke"); });
    auto routine = [&]() -> Routine {
        events.push_back("begin");
        co_await WaitSeconds{0.2};
        events.push_back("after wait");
        bool flag = false;
        s.Invoke(nullptr, 0.1f, [&flag] { flag = true; });
        auto raised = [&flag] { return flag; };
        co_await WaitUntil(raised);
        events.push_back("after until");
    };
    s.StartRoutine(&owner, routine());
    EXPECT_EQ(events, std::vector<std::string>{"begin"});
    game.Step(6);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "invoke"}));
    game.Step(5);
    EXPECT_EQ(events, (std::vector<std::string>{"begin", "invoke", "after wait"}));
    game.Step(6);
    EXPECT_EQ(events.back(), "after until");
}

Routine WaitForSix(std::shared_ptr<int> value) {
    auto six = [value] { return *value == 6; };
    co_await WaitUntil(six);
}

TEST(Routines, ARoutineEndedWhileWaitingLetsGoOfWhatItHeld) {
    auto value = std::make_shared<int>(5);
    {
        Routine r = WaitForSix(value);
        EXPECT_TRUE(r.Step(0));
        EXPECT_GT(value.use_count(), 1);  // the routine holds it while it waits
    }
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
    int at = ticks;
    game.Step(3);
    EXPECT_EQ(ticks, at);
}

struct SheetCase {
    std::string text;
    std::string error;
};

class SpriteSheets : public testing::TestWithParam<SheetCase> {};

TEST_P(SpriteSheets, DamagedSheetsNameTheLine) {
    std::vector<Sprite> out;
    std::string error;
    EXPECT_FALSE(Resources::ParseSheet(GetParam().text, "s.txt", out, error));
    EXPECT_EQ(error, GetParam().error);
}

INSTANTIATE_TEST_SUITE_P(
    Errors, SpriteSheets,
    testing::Values(SheetCase{"sprite a 2\n..\n", "s.txt:1: expected 'sprite NAME WIDTH HEIGHT [PIVOTX PIVOTY]'"},
                    SheetCase{"# ok\nsprite a 2 2\n..\n.", "s.txt:4: row 1 of 'a' has 1 pixels, not 2"},
                    SheetCase{"sprite a 2 1\n.x\n", "s.txt:2: 'x' is not a palette character"},
                    SheetCase{"sprite a 2 3\n..\n..", "s.txt:1: sprite 'a' ends after 2 rows"},
                    SheetCase{"sprite a 0 1\n\n", "s.txt:1: sprite 'a' needs a size from 1 to 1024"},
                    SheetCase{"sprite a 1 1 x 0\n.\n", "s.txt:1: sprite 'a' has a pivot that is not a whole number"}));

TEST(SpriteSheetsOk, PivotDefaultsToTheCentreAndColoursMapToThePalette) {
    std::vector<Sprite> out;
    std::string error;
    ASSERT_TRUE(Resources::ParseSheet("sprite a 3 2\n.01\n23W\nsprite b 2 2 0 1\n..\n..\n", "s.txt", out, error))
        << error;
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].pivotX, 1);
    EXPECT_EQ(out[0].pivotY, 1);
    EXPECT_EQ(out[1].pivotY, 1);
    EXPECT_EQ(out[0].pixels[0], 0u);
    EXPECT_EQ(out[0].pixels[1], 196u | 207u << 8 | 161u << 16 | 0xffu << 24);
    EXPECT_EQ(out[0].pixels[5], 0xffffffffu);
}

TEST(SpriteSheetsOk, ShippedSheetsLoad) {
    HeadlessGame game;
    std::string error;
    EXPECT_TRUE(game.runtime->resources().LoadSprites(error)) << error;
}

TEST(ResourcesPaths, StayInsideTheDataFolder) {
    HeadlessGame game;
    auto& r = game.runtime->resources();
    EXPECT_TRUE(r.LoadText("settings").has_value());
    EXPECT_FALSE(r.LoadText("../CMakeLists").has_value());
    EXPECT_FALSE(r.LoadText("/etc/passwd").has_value());
}

// A body pushed at random by a seeded generator and steered by a script ends in the same place.
struct Wobbler : BehaviourOf<Wobbler> {
    void FixedUpdate() override {
        auto* b = object().body();
        Input& in = Runtime::Get().input();
        float push = in.GetKey(Key::Left) ? -1.f : in.GetKey(Key::Right) ? 1.f : 0.f;
        b->setVelocity(b->velocity() + Vec2{push * 0.1f + (Random::Value() - 0.5f) * 0.2f, 0});
    }
};

Vec3 RunScripted(std::uint64_t seed) {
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
    return ball->position();
}

TEST(Headless, SameSeedAndScriptGiveTheSameRun) {
    Vec3 a = RunScripted(42), b = RunScripted(42), c = RunScripted(43);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

}  // namespace
}  // namespace soar
