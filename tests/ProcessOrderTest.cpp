// The hook order and the rules for what a hook may do, as written on Behaviour, over the real runtime.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"

namespace soar {
namespace {

using Log = std::vector<std::string>;

// Writes "name:hook" for every hook into the test's own list.
struct Recorder : BehaviourOf<Recorder> {
    Log* log = nullptr;
    // Dereferences log without a check, so log has to be set before the first hook runs.
    void Note(const char* hook) { log->push_back(object().name + ":" + hook); }
    void Awake() override { Note("Awake"); }
    void Start() override { Note("Start"); }
    void Update() override { Note("Update"); }
    void FixedUpdate() override { Note("FixedUpdate"); }
    void OnDestroy() override { Note("OnDestroy"); }
};

Recorder& Record(Scene& s, const std::string& name, Log& log) {
    auto& r = s.CreateObject(name).AddBehaviour<Recorder>();
    // Setting the pointer after AddBehaviour is early enough because Awake does not run inside
    // that call: it comes when the scene is made or, for an object made in a hook, at the frame's
    // end. An Awake run by AddBehaviour itself would write through a null log.
    r.log = &log;
    return r;
}

// Only the entries of one hook, in the order they ran.
Log Only(const Log& log, const std::string& hook) {
    Log out;
    // The colon is part of the match, so asking for "Update" does not also pick up
    // "a:FixedUpdate". The cut then leaves the bare name: "c1a:OnDestroy" has 13 characters, less
    // 9 for the hook and 1 for the colon, which keeps "c1a".
    for (auto& e : log)
        if (e.ends_with(":" + hook)) out.push_back(e.substr(0, e.size() - hook.size() - 1));
    return out;
}

TEST(ProcessOrder, OneFrameRunsEachHookInCreationOrder) {
    // Declared before the game so that it is destroyed after it; the recorders hold a plain
    // pointer to this list for as long as they live.
    Log log;
    test::HeadlessGame game([&](Scene& s) {
        Record(s, "a", log);
        Record(s, "b", log);
        Record(s, "c", log);
    });
    EXPECT_EQ(log, (Log{"a:Awake", "b:Awake", "c:Awake"})) << "the builder's objects wake when the scene is made";
    log.clear();
    game.Step();
    // The frame goes hook by hook, not object by object: all Starts, then the physics step, then
    // all Updates, each in creation order.
    EXPECT_EQ(log, (Log{"a:Start", "b:Start", "c:Start", "a:FixedUpdate", "b:FixedUpdate", "c:FixedUpdate", "a:Update",
                        "b:Update", "c:Update"}));
}

TEST(ProcessOrder, SixtyFramesMakeFiftyStepsAndSixtyUpdates) {
    Log log;
    test::HeadlessGame game([&](Scene& s) { Record(s, "a", log); });
    // Sixty frames of 1/60 s make one second, and a physics step covers 0.02 s, so 50 steps are
    // due while Update follows the frame count.
    for (int i = 0; i < 60; ++i) game.runtime->Frame(1 / 60.0);
    EXPECT_EQ(Only(log, "FixedUpdate").size(), 50u);
    EXPECT_EQ(Only(log, "Update").size(), 60u);
}

TEST(ProcessOrder, KeptObjectKeepsItsPlaceAheadOfTheNewScene) {
    Log log;
    test::TempDir dir;
    // Built directly rather than through HeadlessGame, because this test registers several scenes
    // and decides itself when each change happens.
    Runtime rt(test::HeadlessOptions(dir.path()));
    rt.RegisterScene("One", [&](Scene& s) {
        s.DontDestroyOnLoad(Record(s, "kept", log).object());
        Record(s, "one", log);
    });
    rt.RegisterScene("Two", [&](Scene& s) {
        Record(s, "x", log);
        Record(s, "y", log);
    });
    rt.LoadScene("One");
    // LoadScene only asks for the change; this call carries it out here, without waiting for the
    // end of a frame.
    rt.ApplySceneChange();
    rt.Frame(0.02);
    rt.LoadScene("Two");
    rt.ApplySceneChange();
    // Drops what was logged in scene One and during the change, so the lists below hold only the
    // two frames run in scene Two.
    log.clear();
    rt.Frame(0.02);
    rt.Frame(0.02);
    // Each frame of 0.02 s holds one step and one Update, so both lists show the same round of
    // three names twice.
    EXPECT_EQ(Only(log, "Update"), (Log{"kept", "x", "y", "kept", "x", "y"}));
    EXPECT_EQ(Only(log, "FixedUpdate"), (Log{"kept", "x", "y", "kept", "x", "y"}));
    // Stops the test here if there are no roots, since front() on an empty list is undefined.
    ASSERT_FALSE(rt.scene().roots().empty());
    EXPECT_EQ(rt.scene().roots().front()->name, "kept");

    // A second change keeps it first too, not only the first one.
    rt.RegisterScene("Three", [&](Scene& s) { Record(s, "z", log); });
    rt.LoadScene("Three");
    rt.ApplySceneChange();
    log.clear();
    rt.Frame(0.02);
    EXPECT_EQ(Only(log, "Update"), (Log{"kept", "z"}));
}

// Makes, removes or loads from inside its hooks, as the case says.
struct Actor : BehaviourOf<Actor> {
    enum class Act { Create, Remove, Load };
    Act act = Act::Create;
    Log* log = nullptr;
    Object* victim = nullptr;
    // Makes the act happen once. Without it the Create case would add another "made" object on
    // each later frame.
    bool done = false;
    void Update() override {
        // Logged before the early return, so the list shows the actor's place in the walk on later
        // frames too, when it no longer acts.
        log->push_back("actor:Update");
        if (done) return;
        done = true;
        Scene& s = *object().scene();
        switch (act) {
            case Act::Create: Record(s, "made", *log); break;
            case Act::Remove:
                // The object is only marked here and its OnDestroy waits for the frame's end,
                // which is why the pointer can still be read on the next lines.
                s.Destroy(*victim);
                EXPECT_TRUE(victim->destroyed());
                EXPECT_EQ(s.Find(victim->name), nullptr) << "a removed object reads as gone at once";
                break;
            case Act::Load: Runtime::Get().LoadScene("Other"); break;
        }
        // Marks the end of the act. A hook of another object logged between "actor:Update" and
        // this entry would mean the act had run it on the spot instead of putting it off.
        log->push_back("actor:acted");
    }
};

TEST(HookRules, ObjectMadeInAHookWakesAtTheFrameEndAndJoinsTheNextFrame) {
    Log log;
    test::HeadlessGame game([&](Scene& s) {
        auto& a = s.CreateObject("actor").AddBehaviour<Actor>();
        a.log = &log;
        Record(s, "after", log);
    });
    log.clear();
    game.Step();
    // The actor overrides only Update, so the Start and FixedUpdate entries come from "after"
    // alone. "made" gets nothing but its Awake in this frame, and that comes after the last
    // Update.
    EXPECT_EQ(log,
              (Log{"after:Start", "after:FixedUpdate", "actor:Update", "actor:acted", "after:Update", "made:Awake"}));
    log.clear();
    game.Step();
    // "made" has its Start before the step, then takes the last place in both walks, as the newest
    // object.
    EXPECT_EQ(log, (Log{"made:Start", "after:FixedUpdate", "made:FixedUpdate", "actor:Update", "after:Update",
                        "made:Update"}));
}

TEST(HookRules, RemovalInAHookStopsTheTargetsHooksAndOnDestroyRunsAtTheFrameEnd) {
    Log log;
    Object* victim = nullptr;
    test::HeadlessGame game([&](Scene& s) {
        auto& a = s.CreateObject("actor").AddBehaviour<Actor>();
        a.act = Actor::Act::Remove;
        a.log = &log;
        // Created after the actor, so the walk has not yet reached it when the actor removes it.
        // Created before, its Update would already have run and the skipped call could not be
        // seen.
        victim = &Record(s, "victim", log).object();
        a.victim = victim;
    });
    log.clear();
    game.Step();
    EXPECT_EQ(log, (Log{"victim:Start", "victim:FixedUpdate", "actor:Update", "actor:acted", "victim:OnDestroy"}))
        << "the victim's Update of the same frame does not run; its OnDestroy comes after the frame hooks";
    EXPECT_EQ(game.scene().roots().size(), 1u);
}

TEST(HookRules, SceneLoadedInAHookWaitsForTheFrameEnd) {
    Log log;
    test::HeadlessGame game([&](Scene& s) {
        auto& a = s.CreateObject("actor").AddBehaviour<Actor>();
        a.act = Actor::Act::Load;
        a.log = &log;
        Record(s, "old", log);
    });
    // Has to be registered before the Step below, where the actor asks for it by name.
    game.runtime->RegisterScene("Other", [&](Scene& s) { Record(s, "new", log); });
    log.clear();
    game.Step();
    EXPECT_EQ(log, (Log{"old:Start", "old:FixedUpdate", "actor:Update", "actor:acted", "old:Update", "old:OnDestroy",
                        "new:Awake"}))
        << "the frame finishes in the old scene, which ends before the new one wakes";
    EXPECT_EQ(game.scene().name(), "Other");
}

TEST(HookRules, DelayedRemovalRunsOnDestroyOnceItsTimeHasCome) {
    Log log;
    Object* target = nullptr;
    test::HeadlessGame game([&](Scene& s) { target = &Record(s, "late", log).object(); });
    game.Step();
    game.scene().Destroy(*target, 0.09f);  // due at 0.11 s, between two steps
    // One step has passed, so the clock is at 0.02 s. Four more bring it to 0.10 s, short of the
    // 0.11 s at which the removal is due; the fifth reaches 0.12 s and runs it.
    game.Step(4);
    EXPECT_TRUE(Only(log, "OnDestroy").empty());
    // An object waiting for its delayed removal does not count as destroyed yet.
    EXPECT_FALSE(target->destroyed());
    game.Step();
    EXPECT_EQ(Only(log, "OnDestroy"), (Log{"late"}));
}

TEST(HookRules, RemovedTreeRunsOnDestroyParentFirstChildrenInOrder) {
    Log log;
    Object* root = nullptr;
    test::HeadlessGame game([&](Scene& s) {
        root = &Record(s, "root", log).object();
        for (const char* name : {"c1", "c2", "c3"}) {
            Object& c = root->CreateChild(name);
            c.AddBehaviour<Recorder>().log = &log;
            c.CreateChild(std::string(name) + "a").AddBehaviour<Recorder>().log = &log;
        }
    });
    game.Step();
    game.scene().Destroy(*root);
    game.Step();
    // Each child is followed by its own subtree before the next sibling. Going level by level
    // would give root, c1, c2, c3 and only then c1a, c2a, c3a.
    EXPECT_EQ(Only(log, "OnDestroy"), (Log{"root", "c1", "c1a", "c2", "c2a", "c3", "c3a"}));
}

// Shows its target from its Update when armed.
struct Shower : BehaviourOf<Shower> {
    Object* target = nullptr;
    bool armed = false;
    void Update() override {
        if (!armed) return;
        // Disarmed before acting, so the target is shown once and a later frame can hide it
        // without this undoing it.
        armed = false;
        target->SetActive(true);
    }
};

struct ShowCase {
    const char* target;
    /// Started before it was hidden, or hidden from the start.
    bool started;
    // Names whose Update runs in the very frame in which the shower acts, in order.
    Log updatesThatFrame;
    Log startsNextFrame;
};

class ShownInAHook : public testing::TestWithParam<ShowCase> {};

// Hidden objects sleep out of the walks; shown again, they keep their place in the order: this
// frame's walk reaches them if it has not passed them yet, a Start waits for the next frame.
TEST_P(ShownInAHook, JoinsTheWalkWhereItHasNotPassedAndStartsNextFrame) {
    const ShowCase c = GetParam();
    Log log;
    Shower* shower = nullptr;
    Object* target = nullptr;
    test::HeadlessGame game([&](Scene& s) {
        Object& early = Record(s, "early", log).object();
        // Stands between the two recorders on purpose: when its Update runs, the walk has already
        // passed "early" and has yet to reach "late".
        shower = &s.CreateObject("shower").AddBehaviour<Shower>();
        Object& late = Record(s, "late", log).object();
        // Compared as string_view because == on two const char* would compare addresses, not text.
        target = std::string_view(c.target) == "early" ? &early : &late;
        if (!c.started) target->SetActive(false);
    });
    auto frame = [&] { game.runtime->Frame(1 / 60.0); };
    // Gets the Starts of the visible objects out of the way. A target hidden by the builder has
    // none yet, which is what sets the two kinds of case apart.
    for (int i = 0; i < 3; ++i) frame();
    if (c.started) {
        target->SetActive(false);
        for (int i = 0; i < 3; ++i) frame();
    }
    const std::string other = std::string_view(c.target) == "early" ? "late" : "early";
    log.clear();
    for (int i = 0; i < 12; ++i) frame();
    EXPECT_EQ(Only(log, "Update"), Log(12, other)) << "a hidden object gets no hooks";
    // Twelve frames of 1/60 s last 0.2 s, which is 10 steps of 0.02 s.
    EXPECT_EQ(Only(log, "FixedUpdate"), Log(10, other));
    EXPECT_TRUE(Only(log, "Start").empty());
    shower->target = target;
    shower->armed = true;
    log.clear();
    frame();
    EXPECT_EQ(Only(log, "Update"), c.updatesThatFrame);
    EXPECT_TRUE(Only(log, "Start").empty()) << "no Start runs after the frame's starts";
    log.clear();
    frame();
    EXPECT_EQ(Only(log, "Start"), c.startsNextFrame);
    EXPECT_EQ(Only(log, "Update"), (Log{"early", "late"}));
}

// In the last case "late" is shown before the walk reaches it, yet it has never started, so that
// frame updates only "early" and the Start of "late" comes one frame on. In the second case it has
// started, so it is updated in the same frame.
INSTANTIATE_TEST_SUITE_P(Cases, ShownInAHook,
                         testing::Values(ShowCase{"early", true, {"late"}, {}},
                                         ShowCase{"late", true, {"early", "late"}, {}},
                                         ShowCase{"early", false, {"late"}, {"early"}},
                                         ShowCase{"late", false, {"early"}, {"late"}}));

struct DueCase {
    /// Seconds of delay of "a", "b" and "c", asked for in that order.
    float delays[3];
};

class DueTogether : public testing::TestWithParam<DueCase> {};

// Removals and timers that fall due in the same frame run in the order they were asked for, whatever
// their delays; the frame before, none of them runs.
TEST_P(DueTogether, RunInTheOrderAskedFor) {
    Log log;
    Object* objects[3] = {};
    test::HeadlessGame game([&](Scene& s) {
        for (int i = 0; i < 3; ++i) objects[i] = &Record(s, std::string(1, static_cast<char>('a' + i)), log).object();
    });
    auto frame = [&] { game.runtime->Frame(1 / 60.0); };
    frame();
    Scene& s = game.scene();
    for (int i = 0; i < 3; ++i) {
        const std::string name = objects[i]->name;
        // The name is captured by value because the local string is gone by the time the timer
        // fires.
        s.Invoke(objects[i], GetParam().delays[i], [&log, name] { log.push_back(name + ":Timer"); });
        // Due 0.001 s after the object's own timer but in the same frame. The timers must run
        // before the removals there, as a removed owner's timer does not run.
        s.Destroy(*objects[i], GetParam().delays[i] + 0.001f);
    }
    log.clear();
    frame();
    EXPECT_TRUE(Only(log, "Timer").empty() && Only(log, "OnDestroy").empty());
    frame();
    EXPECT_EQ(Only(log, "Timer"), (Log{"a", "b", "c"}));
    EXPECT_EQ(Only(log, "OnDestroy"), (Log{"a", "b", "c"}));
    EXPECT_TRUE(s.roots().empty());
}

// Counted from the first frame at 0.0167 s, the delays put timers and removals between 0.0367 s
// and 0.0477 s. The second frame ends at 0.0333 s, before all of them, and the third at 0.05 s,
// after all of them. A new delay has to stay in that window.
INSTANTIATE_TEST_SUITE_P(Delays, DueTogether,
                         testing::Values(DueCase{{0.02f, 0.025f, 0.03f}}, DueCase{{0.03f, 0.025f, 0.02f}},
                                         DueCase{{0.025f, 0.03f, 0.02f}}));

TEST(HookRules, WhatWasScheduledForARemovedObjectNeverRuns) {
    Log log;
    Object* parent = nullptr;
    Object* child = nullptr;
    test::HeadlessGame game([&](Scene& s) {
        parent = &Record(s, "parent", log).object();
        child = &parent->CreateChild("child");
        child->AddBehaviour<Recorder>().log = &log;
        Record(s, "other", log);
    });
    auto frame = [&] { game.runtime->Frame(1 / 60.0); };
    frame();
    Scene& s = game.scene();
    s.Invoke(child, 0.1f, [&log] { log.push_back("child:Timer"); });
    // Has no owner, so no removal can cancel it. It shows that timers of this delay do fire within
    // the frames run below.
    s.Invoke(nullptr, 0.1f, [&log] { log.push_back("none:Timer"); });
    s.Destroy(*child, 0.1f);
    // Asked for after the child's removal but due sooner, so the child goes with its parent at
    // about 0.067 s. Its own removal and timer, due at about 0.117 s, then come up within the
    // twelve frames and must do nothing.
    s.Destroy(*parent, 0.05f);
    // Many waiting removals of others: the due one still goes on its frame, and they stay waiting.
    Object* other = s.Find("other");
    // Ten seconds is far beyond the 0.2 s run below, so these stay in the scene throughout.
    for (int i = 0; i < 200; ++i) s.Destroy(s.CreateObject("spare"), 10);
    log.clear();
    for (int i = 0; i < 12; ++i) frame();
    EXPECT_EQ(Only(log, "OnDestroy"), (Log{"parent", "child"})) << "the child goes with its parent, once";
    EXPECT_EQ(Only(log, "Timer"), (Log{"none"})) << "a removed owner's timer never runs";
    // The 200 spares and "other"; the parent is gone and the child was never a root.
    EXPECT_EQ(s.roots().size(), 201u);
    EXPECT_FALSE(other->destroyed());
}

TEST(HookRules, SceneEndRunsEveryOnDestroyInRegistrationOrderWhileObjectsStillExist) {
    Log log;
    // Like the log, the directory is declared outside the inner block, so both outlive the
    // runtime.
    test::TempDir dir;
    {
        Runtime rt(test::HeadlessOptions(dir.path()));
        rt.RegisterScene("One", [&](Scene& s) {
            Record(s, "first", log);
            Record(s, "second", log);
        });
        // Left empty so that the log gets no entries from the new scene.
        rt.RegisterScene("Two", [&](Scene&) {});
        rt.LoadScene("One");
        rt.ApplySceneChange();
        rt.Frame(0.02);
        rt.LoadScene("Two");
        rt.ApplySceneChange();
        EXPECT_EQ(Only(log, "OnDestroy"), (Log{"first", "second"}));
    }
}


// Behaviours that override only some of the per-frame and per-step hooks, beside the Recorder's all.
struct StepOnly : BehaviourOf<StepOnly> {
    Log* log = nullptr;
    void FixedUpdate() override { log->push_back(object().name + ":FixedUpdate"); }
};
struct FrameOnly : BehaviourOf<FrameOnly> {
    Log* log = nullptr;
    void Update() override { log->push_back(object().name + ":Update"); }
};
struct StartOnly : BehaviourOf<StartOnly> {
    Log* log = nullptr;
    void Start() override { log->push_back(object().name + ":Start"); }
    // Logs whatever the flag says, so a pause and a resume would leave the same entry.
    void OnApplicationPause(bool) override { log->push_back(object().name + ":Pause"); }
};
// Clone written by hand, not through BehaviourOf: every walk must still reach it.
struct HandMade : Behaviour {
    Log* log = nullptr;
    void Update() override { log->push_back(object().name + ":Update"); }
    void FixedUpdate() override { log->push_back(object().name + ":FixedUpdate"); }
    // The copy constructor carries the log pointer over, so a clone writes into the same list as
    // its source.
    std::unique_ptr<Behaviour> Clone() const override { return std::make_unique<HandMade>(*this); }
};

// Works for a behaviour type with a public log pointer. Returns the object, where Record returns
// the behaviour.
template <class T>
Object& Add(Scene& s, const std::string& name, Log& log) {
    Object& o = s.CreateObject(name);
    o.AddBehaviour<T>().log = &log;
    return o;
}

// The objects of the walk tests, in creation order, and what each overrides.
void BuildMixed(Scene& s, Log& log) {
    // The kinds are interleaved so that a walk grouped by type shows up: it would put all1 and
    // all2 side by side, ahead of what was created between them.
    Record(s, "all1", log);
    Add<FrameOnly>(s, "frame1", log);
    Add<StepOnly>(s, "step1", log);
    Add<StartOnly>(s, "start1", log);
    Add<HandMade>(s, "hand", log);
    Record(s, "all2", log);
    Add<FrameOnly>(s, "frame2", log);
    Add<StepOnly>(s, "step2", log);
}

TEST(HookWalks, EachHookRunsForWhatOverridesItInCreationOrder) {
    Log log;
    test::HeadlessGame game([&](Scene& s) { BuildMixed(s, log); });
    game.Step();
    // The frame, step and hand-made kinds do not override Start, so they are absent here rather
    // than late.
    EXPECT_EQ(Only(log, "Start"), (Log{"all1", "start1", "all2"}));
    EXPECT_EQ(Only(log, "FixedUpdate"), (Log{"all1", "step1", "hand", "all2", "step2"}));
    EXPECT_EQ(Only(log, "Update"), (Log{"all1", "frame1", "hand", "all2", "frame2"}));
    log.clear();
    game.runtime->NotifyApplicationPause(true);
    EXPECT_EQ(Only(log, "Pause"), (Log{"start1"})) << "a behaviour with neither hook still hears the pause";
}

struct HideCase {
    const char* target;
    /// Frames of 1/60 s run while it is hidden: 1 runs no physics step (its 6th frame has none).
    int hiddenFrames;
};

// GoogleTest finds this by argument-dependent lookup and uses it to describe the parameter, so it
// has to stay in the namespace of HideCase.
void PrintTo(const HideCase& c, std::ostream* os) { *os << c.target << " hidden for " << c.hiddenFrames << " frames"; }

class HiddenInTheWalks : public testing::TestWithParam<HideCase> {};

// Whichever walk finds a behaviour hidden takes it out of every walk, and showing it puts it back in
// each walk of its hooks once, at its place: 60 frames then give it 60 Updates and 50 steps, never twice.
TEST_P(HiddenInTheWalks, ShownAgainItRunsOnceAHookAtItsPlace) {
    const HideCase c = GetParam();
    Log log;
    Object* target = nullptr;
    test::HeadlessGame game([&](Scene& s) {
        BuildMixed(s, log);
        target = s.Find(c.target);
    });
    auto frame = [&] { game.runtime->Frame(1 / 60.0); };
    // Six frames last 0.1 s, exactly five steps. The seventh reaches 0.1167 s, and the sixth step
    // is not due until 0.12 s.
    for (int i = 0; i < 6; ++i) frame();  // the next frame is the one of six without a step
    target->SetActive(false);
    log.clear();
    // With 1 frame only the per-frame walk can come across the hidden object, as no step runs.
    // With 7 frames both walks run while it is hidden.
    for (int i = 0; i < c.hiddenFrames; ++i) frame();
    const std::string name = c.target;
    for (const char* hook : {"Update", "FixedUpdate"})
        for (auto& e : Only(log, hook)) EXPECT_NE(e, name) << "a hidden object got " << hook;
    target->SetActive(true);
    log.clear();
    for (int i = 0; i < 60; ++i) frame();
    const Log updates = Only(log, "Update"), steps = Only(log, "FixedUpdate");
    // step1 has no Update and frame1 has no FixedUpdate, so for those the expected count is 0,
    // which also catches an object put into a walk it does not belong to.
    const bool framed = name != "step1", stepped = name != "frame1";
    // An exact count, since an object put back twice would be updated 120 times.
    EXPECT_EQ(std::count(updates.begin(), updates.end(), name), framed ? 60 : 0);
    EXPECT_EQ(std::count(steps.begin(), steps.end(), name), stepped ? 50 : 0);
    // The last frame steps once: both walks in creation order, the shown object in its place.
    log.clear();
    // The 67 or 73 frames so far leave 0.0167 s not yet stepped. Adding 0.02 s makes 0.0367 s,
    // enough for one step and not two, so each name can appear only once per list.
    game.Step();
    EXPECT_EQ(Only(log, "FixedUpdate"), (Log{"all1", "step1", "hand", "all2", "step2"}));
    EXPECT_EQ(Only(log, "Update"), (Log{"all1", "frame1", "hand", "all2", "frame2"}));
}

// Each kind of override is hidden for both lengths, so that either walk gets to be the first to
// find it hidden.
INSTANTIATE_TEST_SUITE_P(Cases, HiddenInTheWalks,
                         testing::Values(HideCase{"all1", 1}, HideCase{"all1", 7}, HideCase{"frame1", 1},
                                         HideCase{"frame1", 7}, HideCase{"step1", 1}, HideCase{"step1", 7},
                                         HideCase{"hand", 1}, HideCase{"hand", 7}));

}  // namespace
}  // namespace soar
