/*
 * Drives Runtime through scene changes and checks what ends, what carries over and which clock
 * applies. A test registers builders by name and asks for a scene with LoadScene or
 * LoadSceneAsync; the change then takes place in ApplySceneChange or at the end of a Frame.
 * Several behaviours report through static members, since their objects may be gone when the test
 * looks. Statics outlive a Runtime, so the counting tests reset them just before the part they
 * measure.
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
    // Scene time starts again at zero with B, although A had already run for two frames.
    EXPECT_FLOAT_EQ(Time::time(), 0);
}

struct Keeper : BehaviourOf<Keeper> {
    static Keeper* instance;
    void Awake() override {
        // A second copy removes itself and must return here, or it would take the survivor's place
        // and be made persistent too.
        if (instance) {
            object().scene()->Destroy(object());
            return;
        }
        instance = this;
        object().scene()->DontDestroyOnLoad(object());
    }
    void OnDestroy() override {
        // The rejected copy ends as well. Without this condition its end would clear the pointer
        // to the survivor, and the next load would accept another keeper.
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
    // The first frame ends with the change to a fresh A, whose builder makes another keeper; the
    // second lets the new scene run.
    rt.Frame(1 / 60.0);
    rt.Frame(1 / 60.0);
    EXPECT_EQ(Keeper::instance, first);
    int keepers = 0;
    for (auto& r : rt.scene().roots()) keepers += r->name == "keeper" && !r->destroyed();
    EXPECT_EQ(keepers, 1);
}

// A persistent object's pending work is counted in the time it has left, across a scene change.
TEST(Scenes, APersistentObjectKeepsItsTimersRoutinesAndDelayedRemovals) {
    test::TempDir dir;
    Log::SetQuiet(true);
    Runtime rt(test::HeadlessOptions(dir.path()));
    Object* keeper = nullptr;
    Object* fading = nullptr;
    std::vector<std::string> events;
    // A coroutine lambda's captures live in the lambda object, not in the coroutine's frame, so
    // waiter must stay alive until its routine has finished.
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
    ASSERT_EQ(keeper->scene(), &rt.scene());
    // Three frames bring B to 0.3 s, too early for the pending work, and six bring it to 0.6 s,
    // when it is due. A deadline kept on A's clock, set at 1 s for 2 s, would still be far off.
    for (int i = 0; i < 3; ++i) rt.Frame(0.1);
    EXPECT_TRUE(events.empty());
    EXPECT_NE(keeper->FindChild("fading"), nullptr);
    for (int i = 0; i < 3; ++i) rt.Frame(0.1);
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
    ASSERT_LT(falling, -4.f);
    rt.LoadScene("B");
    // Applied directly, with no frame in between, so gravity cannot change the speed before it is
    // compared.
    rt.ApplySceneChange();
    EXPECT_NEAR(ball->body()->velocity().y, falling, 1e-4f);
    rt.Frame(0.02);
    EXPECT_LT(ball->body()->velocity().y, falling);
}

// Work that a scene's builder schedules counts from the scene's own start, like everything else in it.
TEST(Scenes, TimersSetWhileASceneIsBuiltRunOnItsOwnClock) {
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
            s.Invoke(nullptr, 0.5f, [&events] { events.push_back("invoke"); });
            s.StartRoutine(nullptr, waiter());
        });
        rt.LoadScene("A");
        rt.ApplySceneChange();
        for (int i = 0; i < 30; ++i) rt.Frame(0.1);  // scene A is three seconds old
        // A background load takes more than one frame, so the loop below waits for the name to
        // change instead of counting frames.
        if (background) rt.LoadSceneAsync("B");
        else rt.LoadScene("B");
        while (rt.scene().name() != "B") rt.Frame(0.1);
        // 0.4 s is short of the 0.5 s delay and 0.6 s is past it; counted from A's 3 s, the work
        // would come due at 3.5 s.
        for (int i = 0; i < 4; ++i) rt.Frame(0.1);
        EXPECT_TRUE(events.empty());
        for (int i = 0; i < 2; ++i) rt.Frame(0.1);
        EXPECT_EQ(events, (std::vector<std::string>{"invoke", "routine"}));
    }
}

// Leaves something behind when it goes, as an effect template copied at a position would.
struct Spawner : BehaviourOf<Spawner> {
    static int spawned;
    void OnDestroy() override {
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
    rt.Frame(0.02);
    // Emptied so that the name read below must come from the change to B.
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
        // Twenty endings that add an object each make the scene's contents change again and again
        // while they are being cleared.
        for (int i = 0; i < 20; ++i) s.CreateObject("spawner").AddBehaviour<Spawner>();
    });
    rt.RegisterScene("B", [](Scene&) {});
    rt.LoadScene("A");
    rt.ApplySceneChange();
    rt.Frame(0.02);
    Spawner::spawned = 0;
    rt.LoadScene("B");
    rt.ApplySceneChange();
    EXPECT_EQ(Spawner::spawned, 20);
    EXPECT_EQ(rt.scene().Find("debris"), nullptr);
}

}  // namespace
}  // namespace soar
