/*
 * Runs the headless runtime on frames of chosen length and looks at the world afterwards, covering
 * clocks, physics, templates, scenes, routines, sprite sheets and input. A test usually builds its
 * scene in a lambda that hands out pointers to objects the scene owns, so they are good only while
 * those objects last. Frame scales its time and spends it in physics steps of 0.02 s, calling
 * FixedUpdate for a step and Update once for the frame. Input comes from scripts whose lines begin
 * with a frame number, from SDL events or from direct calls, and the watching behaviours read it
 * in FixedUpdate. Ball and Block supply the bodies and floors.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

#include <SDL2/SDL.h>

#include "TestSupport.h"
#include "platform/Physics.h"
#include "platform/Random.h"

namespace soar {
namespace {

using test::HeadlessGame;

// Counts the two hooks apart, because their rates differ: steps follow scaled time while frames
// follow calls to Frame.
struct StepCounter : BehaviourOf<StepCounter> {
    int steps = 0;
    int frames = 0;
    void FixedUpdate() override { ++steps; }
    void Update() override { ++frames; }
};

// One run of equal frames; expectedSteps is the total over the whole run, not a number per frame.
struct StepCase {
    double frameTime;
    int frames;
    float timeScale;
    int expectedSteps;
};

class FixedStep : public testing::TestWithParam<StepCase> {};

// Update must run once a frame whatever the time scale, so frames is compared with the plain frame
// count even where no step is expected.
TEST_P(FixedStep, AccumulatesScaledFrameTime) {
    const StepCase c = GetParam();
    StepCounter* counter = nullptr;
    HeadlessGame game([&](Scene& s) { counter = &s.CreateObject("c").AddBehaviour<StepCounter>(); });
    game.runtime->setTimeScale(c.timeScale);
    for (int i = 0; i < c.frames; ++i) game.runtime->Frame(c.frameTime);
    EXPECT_EQ(counter->steps, c.expectedSteps);
    EXPECT_EQ(counter->frames, c.frames);
}

// Sixty frames of 1/60 s make one second, or 50 steps of 0.02 s, and 30 or 120 frames of matching
// length give the same. At half scale the second shrinks to 0.5 s and 25 steps, and at scale zero
// there are none. The last case would need 50 steps in a single frame and is cut to eight.
INSTANTIATE_TEST_SUITE_P(Rates, FixedStep,
                         testing::Values(StepCase{1 / 60.0, 60, 1, 50}, StepCase{1 / 30.0, 30, 1, 50},
                                         StepCase{1 / 120.0, 120, 1, 50}, StepCase{1 / 60.0, 60, 0, 0},
                                         StepCase{1 / 60.0, 60, 0.5f, 25},
                                         // A stalled frame runs at most eight steps instead of spiralling.
                                         StepCase{1.0, 1, 1, 8}));

// Both clocks add up the frame times passed in, so real time here is 0.5 + 0.5 and not the time
// the test took. The first frame is longer than eight steps can cover, yet scene time still moves
// by the full 0.5 s: the limit on steps does not hold Time::time() back.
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
        // Kept as a copy so the contact points can be read after the step. The other object is
        // still reached through a pointer, so it has to exist when the test looks.
        collisions.push_back(c);
        if (disableOnHit)
            for (auto& col : object().colliders()) col->setEnabled(false);
    }
};

// Makes a falling ball. The scene owns the object, so the reference is good until the object is
// destroyed; callers add behaviours or a layer to it afterwards.
Object& Ball(Scene& s, Vec2 at, float radius = 0.05f) {
    Object& o = s.CreateObject("ball");
    o.setPosition({at.x, at.y, 0});
    o.AddBody(BodyType::Dynamic);
    o.AddCircleCollider(radius);
    return o;
}

// Makes a box without calling AddBody, which serves the tests as a floor or gate that stays where
// it is put. With trigger set it reports contact but lets things through.
Object& Block(Scene& s, std::string name, Vec2 at, Vec2 size, bool trigger = false) {
    Object& o = s.CreateObject(std::move(name));
    o.setPosition({at.x, at.y, 0});
    o.AddBoxCollider(size, {}, trigger);
    return o;
}

// The floor is 0.1 high and centred on zero, so its top, where the contact must lie, is at y =
// 0.05. Exactly one notice is expected, because the ball's collider is off from the first one
// onwards.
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
    // Stops the test here when there are no contacts, since the next line reads the first one.
    ASSERT_FALSE(c.contacts.empty());
    EXPECT_NEAR(c.contacts[0].point.y, 0.05f, 0.02f);
    // With its collider switched off inside the notice, the ball then falls through the floor.
    EXPECT_LT(game.scene().Find("ball")->position().y, -0.2f);
}

// One crossing gives one notice on either side, although the ball overlaps the gate for more than
// a moment. The final height, as far below the gate as the ball began above it, shows that nothing
// slowed it to a stop.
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

// Hiding the parent must take the child's collider out of the physics world, and showing it must
// put it back. The query before the first step shows that a chunk hidden while the scene is built
// never blocks anything.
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
    // At rest the ball's centre is half the floor's height plus its own radius above zero: 0.05 +
    // 0.05 = 0.1.
    EXPECT_NEAR(game.scene().Find("ball")->position().y, 0.1f, 0.02f);
    // The ball is lying still by now, so taking the floor away also has to set a resting body
    // moving again.
    chunk->SetActive(false);
    game.Step(30);
    EXPECT_LT(game.scene().Find("ball")->position().y, -0.1f);
}

TEST(Physics, IgnoredLayerPairsPassThrough) {
    HeadlessGame game([&](Scene& s) {
        Ball(s, {0, 0.3f}).layer = 8;
        Block(s, "floor", {0, 0}, {1, 0.1f}).layer = 10;
    });
    // Called after both objects exist, so the rule has to reach colliders that were made before
    // it.
    game.runtime->IgnoreLayerCollision(8, 10);
    game.Step(40);
    EXPECT_LT(game.scene().Find("ball")->position().y, -0.1f);
    // Passing false lets the pair collide again, so the rule is not left behind.
    game.runtime->IgnoreLayerCollision(8, 10, false);
}

// The tile's world position is the chunk's plus its own offset: 10 + 0.16 and -2 + 0.16 give
// (10.16, -1.84). No step runs between the move and the queries, so the physics world must already
// know the new place and have left the old one.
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

// Has one field that a copy must carry over and one it must find for itself, which tells copied
// state from state set up in Awake.
struct Tagger : BehaviourOf<Tagger> {
    int value = 1;
    Object* child = nullptr;
    void Awake() override { child = object().FindChild("child"); }
};

// The original stays outside any scene and serves purely as a pattern. Changing one copy must
// leave both the other copy and the original as they were, in the root's behaviour as well as in
// the child.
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
    // Ends the test when the behaviour is absent, because the lines below read through the
    // pointer.
    ASSERT_NE(ta, nullptr);
    EXPECT_EQ(ta->value, 7);
    EXPECT_EQ(ta->child, a.children()[0].get()) << "Awake ran on the copy, after its children existed";
    ta->value = 9;
    a.children()[0]->tag = "Changed";
    EXPECT_EQ(b.GetBehaviour<Tagger>()->value, 7);
    EXPECT_EQ(b.children()[0]->tag, "Leaf");
    EXPECT_EQ(original.GetBehaviour<Tagger>()->value, 7);
    // World position is the copy's place plus the child's offset, depth included: (1, 2, 0) +
    // (0.5, 0, 1).
    EXPECT_EQ(a.children()[0]->position(), Vec3(1.5f, 2, 1));
    // The second copy's child box is centred at 3 + 0.5 = 3.5, so the hit shows that colliders are
    // copied and placed too.
    EXPECT_NE(game.scene().physics().OverlapPoint({3.5f, 4}), nullptr);
}

// The search by tag counts just the visible bird. The delayed removal is bracketed: after 24 steps
// (0.48 s) the object can still be found, and after 26 (0.52 s) it cannot.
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

// A scale of -1 on x flips the child's offset and the sense of its turn, so local 30 reads as
// world -30. The setter is checked in the other direction: asking for world -45 must store local
// 45.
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
    // Static, because the object that counts belongs to the old scene and is gone when the last
    // count is read.
    static int updates;
    void Update() override { ++updates; }
};
int FrameCounter::updates = 0;

// The load spans two frames. After the first, A is still current and the operation is unfinished;
// during the second A updates once more before B takes over, so the count is 2 although B is
// current by then.
TEST(Scenes, BackgroundLoadKeepsTheOldSceneRunningUntilReady) {
    test::TempDir dir;
    Runtime rt(test::HeadlessOptions(dir.path()));
    rt.RegisterScene("A", [](Scene& s) { s.CreateObject("old").AddBehaviour<FrameCounter>(); });
    rt.RegisterScene("B", [](Scene& s) { s.CreateObject("new"); });
    rt.LoadScene("A");
    rt.ApplySceneChange();
    FrameCounter::updates = 0;
    // The returned operation is held by the test, which lets it read isDone after the load has
    // ended.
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
    // B's clock begins at zero and does not take over the time A had run.
    EXPECT_FLOAT_EQ(Time::time(), 0);
}

// Keeps one object alive over scene changes. The first to wake claims instance and becomes
// persistent; a later one finds the place taken and asks for its own removal.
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
        // A rejected copy gets this call too and must leave the survivor's claim alone.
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
    // The change to the new A comes at the end of this frame, so a further one is run before the
    // keepers are counted.
    rt.Frame(1 / 60.0);
    rt.Frame(1 / 60.0);
    EXPECT_EQ(Keeper::instance, first);
    int keepers = 0;
    // A keeper marked as destroyed may still be listed among the roots, so it is left out of the
    // count.
    for (auto& r : rt.scene().roots()) keepers += r->name == "keeper" && !r->destroyed();
    EXPECT_EQ(keepers, 1);
}

// Starting a routine runs it at once up to its first wait, which is why "begin" is there before
// any step. Then 6 steps (0.12 s) pass the 0.1 s timer, 11 (0.22 s) pass the 0.2 s wait, and 17
// (0.34 s) pass the second timer, which was set when that wait ended.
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
        // Lives in the coroutine's frame, and the timer holds a reference to it. That works
        // because the routine is suspended, waiting for this very flag, until the timer has run.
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

// The pointer is taken by value, so the coroutine's frame owns a share, and the lambda holds
// another. A reference parameter would keep nothing alive between steps.
Routine WaitForSix(std::shared_ptr<int> value) {
    auto six = [value] { return *value == 6; };
    co_await WaitUntil(six);
}

// Step returns true while there is more to do and false once the routine has finished. Destroying
// a suspended Routine must destroy its frame with everything in it, which brings the count back to
// the test's own share.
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
    // The value is already six, so a single step carries the routine to its end.
    EXPECT_FALSE(r.Step(0));
    EXPECT_TRUE(r.done());
}

// The routine never ends by itself, so a tick after the owner has gone would show that it is still
// being resumed.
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
    // Leaves a few frames for the removal to take effect. The count is read after them, so the
    // test does not fix the exact frame in which the routine stops.
    game.Step(3);
    int at = ticks;
    game.Step(3);
    EXPECT_EQ(ticks, at);
}

// The expected error is the complete message, file name and line number included.
struct SheetCase {
    std::string text;
    std::string error;
};

class SpriteSheets : public testing::TestWithParam<SheetCase> {};

// A failed parse returns false and puts its reason in error; the name passed as the second
// argument is used just for that message.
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

// Without a pivot the size is halved in whole numbers: 3 / 2 gives 1 and 2 / 2 gives 1. The second
// sprite gives its own, 0 and 1. Pixels are stored row by row from the first line, so index 5 is
// row 1, column 2 of a sprite three wide: 1 * 3 + 2, the 'W'.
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
    // The first number fills the lowest byte and 0xff the highest. The u matters there, because
    // 0xff << 24 does not fit a signed int of 32 bits.
    EXPECT_EQ(out[0].pixels[1], 196u | 207u << 8 | 161u << 16 | 0xffu << 24);
    EXPECT_EQ(out[0].pixels[5], 0xffffffffu);
}

// Loads the sprites through a real runtime and not from a string, and prints the parser's message
// if one of them is refused.
TEST(SpriteSheetsOk, ShippedSheetsLoad) {
    HeadlessGame game;
    std::string error;
    EXPECT_TRUE(game.runtime->resources().LoadSprites(error)) << error;
}

// A plain name is found without an extension. A name that climbs out with ".." and an absolute
// path both come back as an empty optional.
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
        // Left wins when both keys are held.
        float push = in.GetKey(Key::Left) ? -1.f : in.GetKey(Key::Right) ? 1.f : 0.f;
        // Draws one random number a step whether or not a key is down, so the sequence depends on
        // the number of steps alone. For a Value from 0 to 1 the random part lies between -0.1 and
        // 0.1, the same size as the push from a key.
        b->setVelocity(b->velocity() + Vec2{push * 0.1f + (Random::Value() - 0.5f) * 0.2f, 0});
    }
};

// Plays one run and returns the ball's final position by value, since the ball goes away with the
// local game. Two seconds are played, with Right held from frame 5 to frame 40 and Left tapped at
// frame 60.
Vec3 RunScripted(std::uint64_t seed) {
    // Seeded before the game is built, so that a number drawn during setup would be repeatable
    // too.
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

// The three runs follow one another and share one generator, so seeding must reset it completely.
// Positions are compared exactly, not within a tolerance, and the run with another seed shows that
// the seed has an effect.
TEST(Headless, SameSeedAndScriptGiveTheSameRun) {
    Vec3 a = RunScripted(42), b = RunScripted(42), c = RunScripted(43);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(Routines, ARoutineMayStartOthersWhileItRuns) {
    HeadlessGame game;
    Scene& s = game.scene();
    Object& owner = s.CreateObject("owner");
    std::vector<std::string> events;
    // The number is a parameter, so the coroutine's frame keeps its own copy and the loop counter
    // may change. Captures stay in the lambda, which therefore has to outlive the routines it
    // makes.
    auto inner = [&events](int n) -> Routine {
        co_await NextFrame{};
        events.push_back("inner " + std::to_string(n));
    };
    auto outer = [&]() -> Routine {
        co_await NextFrame{};
        // Enough new routines to make the scene's list grow while this one is being resumed.
        for (int i = 0; i < 8; ++i) s.StartRoutine(&owner, inner(i));
        co_await NextFrame{};
        events.push_back("outer");
    };
    s.StartRoutine(&owner, outer());
    game.Step(4);
    // One entry from the outer routine and eight from the inner ones mean that none was lost or
    // resumed twice when the list grew.
    EXPECT_EQ(std::count(events.begin(), events.end(), "outer"), 1);
    EXPECT_EQ(std::count_if(events.begin(), events.end(), [](const std::string& e) { return e.rfind("inner", 0) == 0; }),
              8);
}

// Notes every notice and whether the colliders it names still exist.
struct RemovingProbe : BehaviourOf<RemovingProbe> {
    bool removeOnHit = false;
    int notices = 0;
    int stale = 0;
    // A collider is attached when its object's list holds the same address; null is not attached.
    static bool Attached(const Collider2D* c) {
        if (!c) return false;
        for (auto& own : c->object().colliders())
            if (own.get() == c) return true;
        return false;
    }
    void OnCollisionEnter2D(const Collision2D& c) override {
        ++notices;
        if (!Attached(c.collider) || !Attached(c.otherCollider)) ++stale;
        if (removeOnHit) object().RemoveColliders();
    }
};

// The floors are one unit wide and centred at -0.5 and 0.5, so they meet at x = 0, right under the
// ball. The first notice removes the ball's collider, which makes the second contact out of date
// before it is delivered, so the ball hears of one hit and not two.
TEST(Physics, NoticesAboutCollidersRemovedInAnEarlierNoticeAreDropped) {
    RemovingProbe* ball = nullptr;
    std::vector<RemovingProbe*> floors;
    HeadlessGame game([&](Scene& s) {
        Object& b = Ball(s, {0, 0.3f});
        ball = &b.AddBehaviour<RemovingProbe>();
        ball->removeOnHit = true;
        // The ball lands on the seam of two floors, so one step brings two contacts.
        for (float x : {-0.5f, 0.5f}) floors.push_back(&Block(s, "floor", {x, 0}, {1, 0.1f}).AddBehaviour<RemovingProbe>());
    });
    game.Step(60);
    EXPECT_EQ(ball->notices, 1);
    EXPECT_EQ(ball->stale + floors[0]->stale + floors[1]->stale, 0);
    // Which side of a contact is told first is left open, so just one notice to either floor is
    // required.
    EXPECT_GE(floors[0]->notices + floors[1]->notices, 1);
    EXPECT_LT(game.scene().Find("ball")->position().y, -0.2f) << "without a collider the ball falls through";
}

// Destroy only marks the tile, which can still be used on the next line. Removing its colliders in
// that state must take their fixtures out of the shared chunk exactly once: the count goes from
// two to one, and the other box stays.
TEST(Physics, CollidersRemovedFromAnObjectOnItsWayOutLeaveTheWorld) {
    Object* tile = nullptr;
    HeadlessGame game([&](Scene& s) {
        Object& chunk = s.CreateObject("chunk");
        tile = &chunk.CreateChild("tile");
        tile->AddBoxCollider({1, 0.1f});
        // Placed three units to the side, where it cannot catch the ball dropped later.
        chunk.CreateChild("other").AddBoxCollider({0.1f, 0.1f}, {3, 0});
    });
    game.Step();
    ASSERT_EQ(game.scene().physics().fixtureCount(), 2);
    game.scene().Destroy(*tile);
    tile->RemoveColliders();
    game.Step();
    EXPECT_EQ(game.scene().physics().fixtureCount(), 1);
    Object& ball = Ball(game.scene(), {0, 0.3f});
    game.Step(40);
    EXPECT_LT(ball.position().y, -0.2f);
}

// Counts per object and not in a static, so a test reads the very instance it added.
struct UpdateCounter : BehaviourOf<UpdateCounter> {
    int updates = 0;
    void Update() override { ++updates; }
};

// The tree is built on its own, where nothing is hidden, and attached afterwards. Its leaf must
// take the hidden state from two levels up and get no updates, then wake when the top is shown,
// without a call on the leaf itself.
TEST(Objects, ATreeAddedUnderAHiddenParentIsHiddenAllTheWayDown) {
    Object* hidden = nullptr;
    HeadlessGame game([&](Scene& s) {
        hidden = &s.CreateObject("hidden");
        hidden->SetActive(false);
    });
    auto tree = std::make_unique<Object>("tree");
    Object& leaf = tree->CreateChild("leaf");
    auto& counter = leaf.AddBehaviour<UpdateCounter>();
    hidden->AddChild(std::move(tree));
    EXPECT_FALSE(leaf.activeInHierarchy());
    game.Step(3);
    EXPECT_EQ(counter.updates, 0);
    hidden->SetActive(true);
    EXPECT_TRUE(leaf.activeInHierarchy());
    game.Step(3);
    EXPECT_GT(counter.updates, 0);
}

// A persistent object's pending work is counted in the time it has left, across a scene change.
TEST(Scenes, APersistentObjectKeepsItsTimersRoutinesAndDelayedRemovals) {
    // The timer, the routine and the delayed removal are all set for one second when A is one
    // second old. B's clock starts at zero, so they have to be carried over as time remaining;
    // kept as A's time of 2 s they would miss the check at 0.6 s.
    test::TempDir dir;
    Log::SetQuiet(true);
    Runtime rt(test::HeadlessOptions(dir.path()));
    Object* keeper = nullptr;
    Object* fading = nullptr;
    std::vector<std::string> events;
    auto waiter = [&events]() -> Routine {
        co_await WaitSeconds{1.0};
        events.push_back("routine");
    };
    rt.RegisterScene("A", [&](Scene& s) {
        keeper = &s.CreateObject("keeper");
        fading = &keeper->CreateChild("fading");
        s.DontDestroyOnLoad(*keeper);
    });
    rt.RegisterScene("B", [](Scene&) {});
    rt.LoadScene("A");
    rt.ApplySceneChange();
    for (int i = 0; i < 10; ++i) rt.Frame(0.1);  // scene A is a second old
    Scene& a = rt.scene();
    a.Invoke(keeper, 1.0f, [&events] { events.push_back("invoke"); });
    a.StartRoutine(keeper, waiter());
    a.Destroy(*fading, 1.0f);
    for (int i = 0; i < 5; ++i) rt.Frame(0.1);
    rt.LoadScene("B");
    rt.Frame(0.1);  // the change happens at the end of this frame: half a second was left
    ASSERT_EQ(rt.scene().name(), "B");
    // The object itself moves to the new scene and is not copied, so the pointers taken in A still
    // work and now name B as their scene.
    ASSERT_EQ(keeper->scene(), &rt.scene());
    for (int i = 0; i < 3; ++i) rt.Frame(0.1);
    EXPECT_TRUE(events.empty());
    EXPECT_NE(keeper->FindChild("fading"), nullptr);
    for (int i = 0; i < 3; ++i) rt.Frame(0.1);
    // Both fall due together, and comparing the whole list also fixes their order: the timer runs
    // before the routine.
    EXPECT_EQ(events, (std::vector<std::string>{"invoke", "routine"}));
    EXPECT_EQ(keeper->FindChild("fading"), nullptr);
}

TEST(Scenes, APersistentBodyKeepsItsVelocity) {
    test::TempDir dir;
    Log::SetQuiet(true);
    Runtime rt(test::HeadlessOptions(dir.path()));
    Object* ball = nullptr;
    rt.RegisterScene("A", [&](Scene& s) {
        ball = &Ball(s, {0, 0});
        s.DontDestroyOnLoad(*ball);
    });
    rt.RegisterScene("B", [](Scene&) {});
    rt.LoadScene("A");
    rt.ApplySceneChange();
    for (int i = 0; i < 25; ++i) rt.Frame(0.02);  // falls for half a second
    float falling = ball->body()->velocity().y;
    // Makes sure there is a clear speed to preserve, or a body that was reset to rest could pass
    // the comparison below.
    ASSERT_LT(falling, -4.f);
    rt.LoadScene("B");
    rt.ApplySceneChange();
    EXPECT_NEAR(ball->body()->velocity().y, falling, 1e-4f);
    // One more frame must make it fall faster still, which shows that the body is simulated in B
    // and did not just keep a number.
    rt.Frame(0.02);
    EXPECT_LT(ball->body()->velocity().y, falling);
}

// Work that a scene's builder schedules counts from the scene's own start, like everything else in it.
TEST(Scenes, TimersSetWhileASceneIsBuiltRunOnItsOwnClock) {
    // Both ways of loading are tried, because a background build happens while the old scene's
    // clock is still the running one.
    for (bool background : {false, true}) {
        SCOPED_TRACE(background ? "loaded in the background" : "loaded at once");
        test::TempDir dir;
        Log::SetQuiet(true);
        Runtime rt(test::HeadlessOptions(dir.path()));
        std::vector<std::string> events;
        auto waiter = [&events]() -> Routine {
            co_await WaitSeconds{0.5};
            events.push_back("routine");
        };
        rt.RegisterScene("A", [](Scene&) {});
        rt.RegisterScene("B", [&](Scene& s) {
            // A null owner ties the work to the scene itself and not to an object in it.
            s.Invoke(nullptr, 0.5f, [&events] { events.push_back("invoke"); });
            s.StartRoutine(nullptr, waiter());
        });
        rt.LoadScene("A");
        rt.ApplySceneChange();
        for (int i = 0; i < 30; ++i) rt.Frame(0.1);  // scene A is three seconds old
        if (background) rt.LoadSceneAsync("B");
        else rt.LoadScene("B");
        while (rt.scene().name() != "B") rt.Frame(0.1);
        // Four frames make 0.4 s and six make 0.6 s, on either side of the 0.5 s delay. On A's
        // clock, at 3 s when B is asked for, the work would be due much later.
        for (int i = 0; i < 4; ++i) rt.Frame(0.1);
        EXPECT_TRUE(events.empty());
        for (int i = 0; i < 2; ++i) rt.Frame(0.1);
        EXPECT_EQ(events, (std::vector<std::string>{"invoke", "routine"}));
    }
}

// Reads input where the player does: in the physics step.
struct InputWatcher : BehaviourOf<InputWatcher> {
    std::vector<long> touchFrames, keyFrames;
    // Adds the frame number once a step, so a frame with two steps would show up twice. A touch in
    // its Ended phase is not counted as down.
    void FixedUpdate() override {
        Input& in = Runtime::Get().input();
        for (const Touch& t : in.touches())
            if (t.phase == TouchPhase::Began || t.phase == TouchPhase::Stationary || t.phase == TouchPhase::Moved)
                touchFrames.push_back(Time::frameCount());
        if (in.GetKey(Key::Right)) keyFrames.push_back(Time::frameCount());
    }
};

// A tap quicker than a frame (a touchpad's tap-to-click, say) still counts as held for one frame.
TEST(Headless, APressAndReleaseWithinOneFrameIsHeldForThatFrame) {
    std::string error;
    auto script = InputScript::Parse("10 touch down 0 75% 50%\n10 touch up 0\n"
                                     "20 key down Right\n20 key up Right\n"
                                     "30 mouse down 10 10\n30 mouse up\n",
                                     error);
    ASSERT_TRUE(script) << error;
    InputWatcher* watcher = nullptr;
    HeadlessGame game([&](Scene& s) { watcher = &s.CreateObject("w").AddBehaviour<InputWatcher>(); });
    game.runtime->SetInputScript(*script);
    // The loop below numbers frames from 1 and the script uses the same numbers, so the count has
    // to start at zero.
    ASSERT_EQ(Time::frameCount(), 0);
    Input& in = game.runtime->input();
    std::vector<TouchPhase> tapPhases;
    bool pressed = false, released = false;
    for (long f = 1; f <= 40; ++f) {
        game.Step();
        // The touch is down in frame 10 and reported as ended in frame 11, although the script
        // lifts it in frame 10. The key behaves alike: down in 20, up in 21.
        if (f == 10 || f == 11)
            for (const Touch& t : in.touches()) tapPhases.push_back(t.phase);
        if (f == 20) {
            EXPECT_TRUE(in.GetKeyDown(Key::Right));
            EXPECT_FALSE(in.GetKeyUp(Key::Right));
        }
        if (f == 21) EXPECT_TRUE(in.GetKeyUp(Key::Right));
        // The pointer differs from keys and touches here: press and release are both reported in
        // the same frame.
        if (f == 30) pressed = in.pointerPressed(), released = in.pointerReleased();
    }
    // A click counts as a touch too.
    EXPECT_EQ(watcher->touchFrames, (std::vector<long>{10, 30}));
    EXPECT_EQ(watcher->keyFrames, std::vector<long>{20});
    EXPECT_EQ(tapPhases, (std::vector<TouchPhase>{TouchPhase::Began, TouchPhase::Ended}));
    EXPECT_TRUE(pressed);
    EXPECT_TRUE(released);
    EXPECT_TRUE(in.touches().empty());
    EXPECT_FALSE(in.GetKey(Key::Right));
}

// Leaves something behind when it goes, as an effect template copied at a position would.
struct Spawner : BehaviourOf<Spawner> {
    static int spawned;
    void OnDestroy() override {
        // Without a scene there is nowhere to put debris, and the end is not counted.
        if (Scene* s = object().scene()) {
            s->CreateObject("debris").AddBehaviour<UpdateCounter>();
            ++spawned;
        }
    }
};
int Spawner::spawned = 0;

// Notes which scene the runtime calls current while this object goes.
struct SceneNamer : BehaviourOf<SceneNamer> {
    static std::string seen;
    // Asks the runtime and not the object, because the test is about which scene the runtime
    // itself reports.
    void OnDestroy() override { seen = Runtime::Get().scene().name(); }
};
std::string SceneNamer::seen;

TEST(Scenes, AnEndingSceneIsStillTheCurrentOneWhileItsObjectsGo) {
    test::TempDir dir;
    Log::SetQuiet(true);
    Runtime rt(test::HeadlessOptions(dir.path()));
    rt.RegisterScene("A", [](Scene& s) { s.CreateObject("namer").AddBehaviour<SceneNamer>(); });
    rt.RegisterScene("B", [](Scene&) {});
    rt.LoadScene("A");
    rt.ApplySceneChange();
    // One frame is run first, so A is a live scene when it is replaced.
    rt.Frame(0.02);
    SceneNamer::seen.clear();
    rt.LoadScene("B");
    rt.ApplySceneChange();
    EXPECT_EQ(SceneNamer::seen, "A");
}

TEST(Scenes, ObjectsMayMakeObjectsWhileTheirSceneEnds) {
    test::TempDir dir;
    Log::SetQuiet(true);
    Runtime rt(test::HeadlessOptions(dir.path()));
    rt.RegisterScene("A", [](Scene& s) {
        for (int i = 0; i < 20; ++i) s.CreateObject("spawner").AddBehaviour<Spawner>();
    });
    rt.RegisterScene("B", [](Scene&) {});
    rt.LoadScene("A");
    rt.ApplySceneChange();
    rt.Frame(0.02);
    Spawner::spawned = 0;
    rt.LoadScene("B");
    rt.ApplySceneChange();
    // The full count shows that none of the twenty was skipped while the others were adding
    // objects; the search then shows that nothing they made reached B.
    EXPECT_EQ(Spawner::spawned, 20);
    EXPECT_EQ(rt.scene().Find("debris"), nullptr);
}

// A move that arrives after the finger was lifted, in the same frame, does not bring the touch back.
TEST(Headless, AMoveAfterTheLiftLeavesTheTouchEnded) {
    std::string error;
    auto script = InputScript::Parse("5 touch down 0 10 10\n8 touch up 0\n8 touch move 0 30 10\n", error);
    ASSERT_TRUE(script) << error;
    HeadlessGame game;
    game.runtime->SetInputScript(*script);
    Input& in = game.runtime->input();
    // Frame 8 holds both the lift and the late move. The touch began in an earlier frame, so it is
    // reported as ended at once, stays listed for this frame and is gone in the next.
    game.Step(8);
    ASSERT_EQ(in.touches().size(), 1u);
    EXPECT_EQ(in.touches().front().phase, TouchPhase::Ended);
    game.Step();
    EXPECT_TRUE(in.touches().empty());
}

// A key pressed and let go between two looks at the keyboard (a stalled frame, say) still counts.
TEST(Headless, AKeyTappedBetweenTwoFramesIsHeldForOne) {
    test::TempDir dir;
    Log::SetQuiet(true);
    RuntimeOptions o = test::HeadlessOptions(dir.path());
    o.fixedFrameTime = 0.02;  // one physics step a frame
    Runtime rt(o);
    InputWatcher* watcher = nullptr;
    rt.RegisterScene("T", [&](Scene& s) { watcher = &s.CreateObject("w").AddBehaviour<InputWatcher>(); });
    rt.LoadScene("T");
    rt.ApplySceneChange();
    // Frame 1 passes with no key down, so the tap belongs to frame 2.
    rt.Run(1);
    // Both events wait in SDL's queue before the next frame reads it, so press and release are
    // seen in a single look. SDL copies the event, which may therefore be a local.
    for (Uint32 type : {SDL_KEYDOWN, SDL_KEYUP}) {
        SDL_Event e{};
        e.type = type;
        e.key.keysym.scancode = SDL_SCANCODE_RIGHT;
        e.key.keysym.sym = SDLK_RIGHT;
        // SDL returns 1 when the event was queued, 0 when a filter dropped it and a negative
        // number on an error.
        ASSERT_EQ(SDL_PushEvent(&e), 1) << SDL_GetError();
    }
    rt.Run(2);
    EXPECT_EQ(watcher->keyFrames, std::vector<long>{2});
    EXPECT_FALSE(rt.input().GetKey(Key::Right));
}

}  // namespace
}  // namespace soar

namespace soar {
namespace {

// What each physics step saw, as the player reads it: keys held, touches down and touches that began.
struct StepWatcher : BehaviourOf<StepWatcher> {
    int keySteps = 0, touchSteps = 0, beganSteps = 0;
    void FixedUpdate() override {
        Input& in = Runtime::Get().input();
        if (in.GetKey(Key::Right)) ++keySteps;
        bool down = false, began = false;
        for (const Touch& t : in.touches()) {
            down = down || t.phase == TouchPhase::Began || t.phase == TouchPhase::Stationary || t.phase == TouchPhase::Moved;
            began = began || t.phase == TouchPhase::Began;
        }
        // The flags add 0 or 1, so several touches in one step still count as one.
        touchSteps += down;
        beganSteps += began;
    }
};

// The script's lines, with %d for the frame and %e for the next, and the frame.
class OneFrameTaps : public testing::TestWithParam<std::tuple<const char*, int>> {};

// At 60 frames and 50 steps a second one frame in six runs no physics step: a press made for one
// frame must still reach a step, whatever the frame.
TEST_P(OneFrameTaps, AreSeenByAPhysicsStep) {
    auto [press, frame] = GetParam();
    std::string text = press;
    // For frame 55 the text "%d mouse down 900 300" starts with 55 and "%e mouse up" with 56.
    // Searching again from the start ends, since digits never form a new key, and the percent
    // signs of positions such as 75% are left alone because a space or line break follows them.
    for (auto [key, value] : {std::pair{"%d", frame}, std::pair{"%e", frame + 1}})
        for (auto at = text.find(key); at != std::string::npos; at = text.find(key)) text.replace(at, 2, std::to_string(value));
    std::string error;
    auto script = InputScript::Parse(text, error);
    ASSERT_TRUE(script) << error;
    StepWatcher* watcher = nullptr;
    HeadlessGame game([&](Scene& s) { watcher = &s.CreateObject("w").AddBehaviour<StepWatcher>(); });
    game.runtime->SetInputScript(*script);
    // The extra frames cover the wait for a step and the release after it.
    for (int f = 1; f <= frame + 4; ++f) game.runtime->Frame(1 / 60.0);
    bool isKey = text.find("key") != std::string::npos;
    // Exactly one step may see the press: zero would mean it was lost in a frame without a step,
    // two that it was held too long.
    EXPECT_EQ(isKey ? watcher->keySteps : watcher->touchSteps, 1) << text;
    if (!isKey) EXPECT_EQ(watcher->beganSteps, 1) << text;
    // And it is let go afterwards.
    Input& in = game.runtime->input();
    EXPECT_FALSE(in.GetKey(Key::Right));
    EXPECT_TRUE(in.touches().empty());
    EXPECT_FALSE(in.pointerHeld());
}

// Six frames of 1/60 s hold five steps of 0.02 s, which leaves one frame empty. Range leaves out
// its end, so frames 55 to 66 are used, two full cycles, with each of the five ways to press.
INSTANTIATE_TEST_SUITE_P(EveryFrameOfASixFrameCycle, OneFrameTaps,
                         testing::Combine(testing::Values("%d key tap Right", "%d key down Right\n%d key up Right",
                                                          "%d touch down 1 75% 50%\n%e touch up 1",
                                                          "%d touch down 1 75% 50%\n%d touch up 1",
                                                          "%d mouse down 900 300\n%e mouse up"),
                                          testing::Range(55, 67)));

// A press made while time stands still is not owed to the steps that come after.
TEST(Headless, AKeyTappedWhilePausedIsNotHeldAfterwards) {
    // The counterpart of the tap tests: a press is stretched to reach a step only while time runs.
    // At scale zero no step comes, so the tap in frame 10 must expire and leave nothing for the
    // steps after time starts again.
    std::string error;
    auto script = InputScript::Parse("10 key tap Right\n", error);
    ASSERT_TRUE(script) << error;
    StepWatcher* watcher = nullptr;
    HeadlessGame game([&](Scene& s) { watcher = &s.CreateObject("w").AddBehaviour<StepWatcher>(); });
    game.runtime->SetInputScript(*script);
    game.runtime->setTimeScale(0);
    for (int f = 1; f <= 20; ++f) game.runtime->Frame(1 / 60.0);
    EXPECT_FALSE(game.runtime->input().GetKey(Key::Right));
    game.runtime->setTimeScale(1);
    for (int f = 1; f <= 20; ++f) game.runtime->Frame(1 / 60.0);
    EXPECT_EQ(watcher->keySteps, 0);
}

// The script, the real keyboard and the bot each hold their own keys, and a key is held while any does.
TEST(InputSources, AddUp) {
    HeadlessGame game;
    Input& in = game.runtime->input();
    in.SetKey(Key::Right, true, InputSource::Script);
    for (int f = 0; f < 5; ++f) {
        game.Step();
        in.SetKey(Key::Right, false, InputSource::Device);  // what the keyboard says every frame
    }
    EXPECT_TRUE(in.GetKey(Key::Right));
    in.SetKey(Key::Right, true, InputSource::Device);
    // The script lets go after the keyboard has taken hold, so the key stays down without a gap.
    in.SetKey(Key::Right, false, InputSource::Script);
    game.Step();
    EXPECT_TRUE(in.GetKey(Key::Right));
    in.SetKey(Key::Right, false, InputSource::Device);
    game.Step();
    EXPECT_FALSE(in.GetKey(Key::Right));

    in.PointerDown({10, 10}, InputSource::Script);
    in.PointerMove({500, 500}, InputSource::Device);  // a mouse passing by does not drag the script's finger
    EXPECT_EQ(in.pointerPosition(), (Vec2{10, 10}));
    in.PointerDown({20, 20}, InputSource::Device);
    // One source lifts while the other still presses, so this is not yet a release; that comes
    // with the last one to let go. No frame runs between these calls, which means the pointer's
    // state changes at once.
    in.PointerUp(InputSource::Script);
    EXPECT_TRUE(in.pointerHeld());
    EXPECT_FALSE(in.pointerReleased());
    in.PointerUp(InputSource::Device);
    EXPECT_TRUE(in.pointerReleased());
}

// A script's first finger is the primary pointer, as on a phone; a second finger does not take over.
TEST(Headless, AScriptedTouchDrivesThePrimaryPointer) {
    std::string error;
    auto script = InputScript::Parse("10 touch down 4 25% 50%\n12 touch down 5 75% 50%\n13 touch move 5 80% 50%\n"
                                     "14 touch move 4 30% 50%\n16 touch up 4\n17 touch up 5\n",
                                     error);
    ASSERT_TRUE(script) << error;
    HeadlessGame game;
    game.runtime->SetInputScript(*script);
    Input& in = game.runtime->input();
    // Finger 4 presses in frame 10 and lifts in frame 16, so the pointer is held for six frames,
    // 10 to 15. Finger 5 is still down then, but it does not inherit the pointer, and its own lift
    // in frame 17 is no second release.
    std::vector<long> pressed, held, released;
    std::vector<float> xs;
    for (long f = 1; f <= 20; ++f) {
        game.runtime->Frame(1 / 60.0);
        if (in.pointerPressed()) pressed.push_back(f);
        if (in.pointerHeld()) held.push_back(f), xs.push_back(in.pointerPosition().x);
        if (in.pointerReleased()) released.push_back(f);
    }
    float w = static_cast<float>(Screen::width());
    EXPECT_EQ(pressed, std::vector<long>{10});
    EXPECT_EQ(held, (std::vector<long>{10, 11, 12, 13, 14, 15}));
    EXPECT_EQ(released, std::vector<long>{16});
    // Entry i belongs to frame 10 + i, so the reads below need all six: xs[3] is frame 13, when
    // finger 5 moves, and xs[4] is frame 14, when finger 4 does.
    ASSERT_EQ(xs.size(), 6u);
    EXPECT_NEAR(xs[3], 0.25f * w, 2);  // finger 5 moved; the pointer stayed with finger 4
    EXPECT_NEAR(xs[4], 0.30f * w, 2);
}

struct WindowCase {
    int width, height;
};

class ScriptPoints : public testing::TestWithParam<WindowCase> {};

// Script points are window pixels from the top-left: the middle of the window is the middle of the
// drawn view whatever the letterbox around it.
TEST_P(ScriptPoints, LandThroughTheLetterbox) {
    const WindowCase c = GetParam();
    test::TempDir dir;
    Log::SetQuiet(true);
    RuntimeOptions o = test::HeadlessOptions(dir.path());
    o.width = c.width;
    o.height = c.height;
    Runtime rt(o);
    rt.RegisterScene("T", [](Scene&) {});
    rt.LoadScene("T");
    rt.ApplySceneChange();
    // Halved in whole pixels, so 1081 gives 540; the tolerance of one pixel below covers the lost
    // half.
    std::string mid = std::to_string(c.width / 2) + " " + std::to_string(c.height / 2);
    std::string error;
    auto script = InputScript::Parse("2 mouse down " + mid + "\n3 mouse up\n4 touch down 1 50% 50%\n"
                                     "5 touch up 1\n6 mouse down 0 0\n",
                                     error);
    ASSERT_TRUE(script) << error;
    rt.SetInputScript(*script);
    // Expected points are in view pixels, with y counted from the bottom up. If a 1280 by 800
    // window showed a 1280 by 720 view, the bars would be 40 high and the window's top-left corner
    // would be (0, 760): outside the view, and not clamped to its edge.
    Vec2 middle{Screen::width() / 2.f, Screen::height() / 2.f};
    // The window's corner lies in the letterbox, up and left of the view's top-left corner.
    Vec2 corner{-static_cast<float>((c.width - Screen::width()) / 2),
                static_cast<float>(Screen::height() + (c.height - Screen::height()) / 2)};
    std::vector<Vec2> points;
    for (int f = 1; f <= 6; ++f) {
        rt.Frame(1 / 60.0);
        // Three presses are collected, in frames 2, 4 and 6. The lifts in frames 3 and 5 are
        // needed, because a pointer that is still down does not report a new press.
        if (rt.input().pointerPressed()) points.push_back(rt.input().pointerPosition());
        if (f == 4) {
            ASSERT_EQ(rt.input().touches().size(), 1u);
            EXPECT_NEAR(rt.input().touches()[0].position.x, middle.x, 1);
            EXPECT_NEAR(rt.input().touches()[0].position.y, middle.y, 1);
        }
    }
    ASSERT_EQ(points.size(), 3u);
    // The first two are the middle, given once in pixels by the mouse and once in percent by the
    // touch; both must land on the same point.
    for (int i = 0; i < 2; ++i) {
        EXPECT_NEAR(points[i].x, middle.x, 1) << i;
        EXPECT_NEAR(points[i].y, middle.y, 1) << i;
    }
    EXPECT_NEAR(points[2].x, corner.x, 1);
    EXPECT_NEAR(points[2].y, corner.y, 1);
}

// Covers windows of different shapes and sizes, one of them with an odd width that does not halve
// evenly.
INSTANTIATE_TEST_SUITE_P(Windows, ScriptPoints,
                         testing::Values(WindowCase{1280, 720}, WindowCase{1280, 800}, WindowCase{1920, 1080},
                                         WindowCase{1081, 500}));

}  // namespace
}  // namespace soar
