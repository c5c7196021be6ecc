// Doves: waking within reach of the bird, the chase, fleeing, being left behind, and runs of doves.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "PlayerTestStage.h"
#include "player/BirdController.h"

namespace soar {
namespace {

using test::PlayerStage;
using PS = PlayerController::PlayerState;
using BS = BirdController::State;

// Places one follower near the player's bird, runs the stage step by step, and reads back its
// state, velocity, drag, sound and the level's run of doves. The DoveStage constructor already
// runs one step, so a follower placed within reach is awake before the first expectation. Between
// steps the tests move the follower or the player and overwrite fields directly, which isolates
// one rule at a time. The last test needs no stage: it builds follower templates straight from the
// loaded sprites.
constexpr const char* kTen = "achievement_getting_your_doves_in_a_row_10";
constexpr const char* kFifty = "achievement_getting_your_doves_in_a_row_50";

// A stage with one follower of the selected bird on a slot at `at`; the bird sleeps at the origin.
struct DoveStage {
    // The flip is set on the template before it is instantiated, so the dove has it from its first
    // step. An empty selectedBird falls back to "doves".
    explicit DoveStage(Vec2 at, PlayerStage::Options options = {}, int forcedFlip = 0)
        : stage(
              [&, at, forcedFlip](Scene& s, PlayerStage&) {
                  auto follower = MakeFollowerTemplate(options.selectedBird.empty() ? "doves" : options.selectedBird);
                  follower->GetBehaviour<BirdController>()->forcedFlip = forcedFlip;
                  Object& o = s.Instantiate(*follower, {at.x, at.y, 2});
                  dove = o.GetBehaviour<BirdController>();
              },
              options) {
        stage.Step();
    }
    Object& object() { return dove->object(); }
    Rigidbody2D& body() { return *dove->object().body(); }
    // Puts the dove in flight without waking it, so the run of doves is not counted up. Tests of
    // the chase use this to start from a known drag and a dove at rest.
    void Follow() {
        dove->currentState = BS::Flying;
        dove->birdRandomnessFactor = 0;  // no jitter: the pull alone
    }

    // Must stay declared before stage: members are initialised in order, and the setup lambda
    // passed to stage writes this pointer. Declared after it, the nullptr could wipe out what the
    // lambda stored.
    BirdController* dove = nullptr;
    PlayerStage stage;
};

const std::vector<std::string>& Reported() { return GameServices::ReportedAchievements(); }

struct WakeCase {
    Vec2 at;
    bool wakes;
};

class DoveWake : public testing::TestWithParam<WakeCase> {};

// The constructor's single step decides the outcome, so nothing is stepped here.
TEST_P(DoveWake, WithinSixTenthsOfTheBird) {
    const WakeCase c = GetParam();
    DoveStage d(c.at);
    EXPECT_EQ(d.dove->currentState, c.wakes ? BS::Flying : BS::Idle);
    EXPECT_EQ(d.object().collider()->enabled(), c.wakes);
    EXPECT_EQ(d.stage.level->dovesCountInARow, c.wakes ? 1 : 0);
    // Roosting doves sit at their depth with their shadow beside them.
    EXPECT_FLOAT_EQ(d.object().position().z, 1.8f);
    ASSERT_NE(d.dove->shadow, nullptr);
    EXPECT_EQ(d.dove->shadow->renderer()->color, GameController::GetShadowColor());
}

// The reach is a strict straight-line distance: 0.59 wakes and 0.6 does not. On the diagonals,
// (-0.3, 0.5) is 0.58 away and wakes, while (0.5, 0.4) is 0.64 away and sleeps, although both its
// coordinates are below 0.6.
INSTANTIATE_TEST_SUITE_P(Distances, DoveWake,
                         testing::Values(WakeCase{{0.59f, 0}, true}, WakeCase{{0.6f, 0}, false},
                                         WakeCase{{0, -0.59f}, true}, WakeCase{{-0.3f, 0.5f}, true},
                                         WakeCase{{0.5f, 0.4f}, false}));

TEST(DoveWake, WokenByACrashedBirdItChirpsFleesAndEarnsNothing) {
    DoveStage d({1, 0});
    d.stage.player().state = PS::Awaking;
    // Without jitter the direction of the flight is predictable, so the sign of the velocity can
    // be checked below.
    d.dove->birdRandomnessFactor = 0;
    d.stage.level->dovesCountInARow = 4;
    d.object().setPosition({0.5f, 0, 1.8f});
    d.stage.Step();
    EXPECT_EQ(d.dove->currentState, BS::Flying);
    EXPECT_EQ(d.dove->audio->playCount(), 1);
    EXPECT_EQ(GameController::instance->doveCollectedInLevel, 0);
    // The run keeps its 4: this waking neither extends it nor breaks it.
    EXPECT_EQ(d.stage.level->dovesCountInARow, 4);
    d.stage.Step();
    // The dove is at x = 0.5 and the bird at the origin, so fleeing means a positive x velocity,
    // the opposite of the chase.
    EXPECT_GT(d.body().velocity().x, 0.f) << "away from the bird";
}

struct ChirpPlayCase {
    bool sfx;
    int plays;
};

class DoveWakeChirp : public testing::TestWithParam<ChirpPlayCase> {};

TEST_P(DoveWakeChirp, OnceOnWakingAndOnlyWithEffectsOn) {
    const ChirpPlayCase c = GetParam();
    PlayerStage::Options o;
    o.sfx = c.sfx;
    DoveStage d({1, 0}, o);
    EXPECT_EQ(d.dove->audio->playCount(), 0) << "roosting out of reach";
    d.object().setPosition({0.4f, 0, 1.8f});
    d.stage.Step();
    ASSERT_EQ(d.dove->currentState, BS::Flying);
    EXPECT_EQ(GameController::instance->doveCollectedInLevel, 1) << "one point";
    // Twenty more steps within reach show that the chirp and the point belong to the moment of
    // waking and do not repeat.
    d.stage.Step(20);  // following close by
    EXPECT_EQ(d.dove->audio->playCount(), c.plays);
    EXPECT_EQ(GameController::instance->doveCollectedInLevel, 1);
}

INSTANTIATE_TEST_SUITE_P(Effects, DoveWakeChirp, testing::Values(ChirpPlayCase{true, 1}, ChirpPlayCase{false, 0}));

TEST(DovePaused, NothingHappensWhileTheTimeScaleIsZero) {
    DoveStage d({3, 0});
    d.stage.level->dovesCountInARow = 5;
    // Both distance checks must wait for play to resume: first the dove is put where it would
    // wake, then where it would be hidden and end the run.
    Time::setTimeScale(0);
    d.object().setPosition({0.2f, 0, 1.8f});  // in reach
    d.stage.Step(3);
    EXPECT_EQ(d.dove->currentState, BS::Idle);
    d.object().setPosition({-4, 0, 1.8f});  // left behind
    d.stage.Step(3);
    EXPECT_TRUE(d.object().activeSelf());
    EXPECT_EQ(d.stage.level->dovesCountInARow, 5);
    Time::setTimeScale(1);
    // The dove still lies 4 behind the bird, so the first step with time running hides it and
    // clears the run of 5.
    d.stage.Step();
    EXPECT_FALSE(d.object().activeSelf());
    EXPECT_EQ(d.stage.level->dovesCountInARow, 0);
}

// The drag wears off by 0.004 a second of play, in the physics steps, whatever the frames last.
class DoveDrag : public testing::TestWithParam<double> {};

TEST_P(DoveDrag, WearsOffBySecondsOfPlayWhateverTheFrames) {
    const double frame = GetParam();
    DoveStage d({30, 0});
    d.Follow();
    const float before = d.dove->drag;
    // One second of play in frames: 50, 60, 20 or 10 of them for the four frame times. The second
    // loop adds half a second, hence 0.006 in total.
    const int frames = static_cast<int>(std::lround(1 / frame));
    for (int i = 0; i < frames; ++i) {
        d.object().setPosition({30, 0, 1.8f});  // far enough never to arrive
        d.stage.runtime->Frame(frame);
    }
    // One physics step of 0.02 s takes off 0.00008, so this tolerance catches even a single step
    // too many or too few.
    EXPECT_NEAR(d.dove->drag, before - 0.004f, 1e-6f);
    for (int i = 0; i < frames / 2; ++i) {
        d.object().setPosition({30, 0, 1.8f});
        d.stage.runtime->Frame(frame);
    }
    EXPECT_NEAR(d.dove->drag, before - 0.006f, 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, DoveDrag, testing::Values(0.02, 1.0 / 60, 0.05, 0.1));

TEST(DoveChase, PullsTowardTheBirdWithDragThatWearsOff) {
    DoveStage d({1, 0});
    d.Follow();
    // Tuned as a pull of 0.12 and a drag of 0.9 per 1/60 s: a step of 0.02 s is 1.2 of those, so its
    // drag is 0.9^1.2 and its pull keeps the speed it settles at, 0.12 / (1 - 0.9).
    const auto pull = [](float drag) { return 0.12f * (1 - std::pow(drag, 1.2f)) / (1 - drag); };
    d.stage.Step();
    Vec2 v = d.body().velocity();
    // The dove starts at rest, so the first step shows the pull alone, about -0.1425 toward the
    // bird on its left.
    EXPECT_NEAR(v.x, -pull(0.9f), 1e-5f);
    EXPECT_NEAR(v.y, 0, 1e-5f);
    EXPECT_NEAR(d.dove->drag, 0.9f - 0.004f * 0.02f, 1e-6f);
    d.stage.Step();
    v = d.body().velocity();
    // The second step first damps the old speed with the worn drag, 0.9 - 0.00008, then adds a new
    // pull: about -0.1256 - 0.1425 = -0.268.
    EXPECT_NEAR(v.x, -pull(0.9f) * std::pow(0.89992f, 1.2f) - pull(0.89992f), 1e-5f);
    // The shadow trails the dove.
    const Vec3 gap = d.dove->shadow->position() - d.object().position();
    EXPECT_NEAR(gap.x, 0.08f, 1e-5f);
    EXPECT_NEAR(gap.y, -0.08f, 1e-5f);
    EXPECT_NEAR(gap.z, 0.25f, 1e-5f);
}

TEST(DoveChase, SettlesNearTheBirdAtAboutOnePointTwoUnitsASecond) {
    DoveStage d({3, 0});
    d.Follow();
    d.object().setPosition({30, 0, 1.8f});  // far enough never to arrive
    float fastest = 0;
    for (int i = 0; i < 120; ++i) {
        d.stage.Step();
        d.object().setPosition({30, 0, 1.8f});
        fastest = std::max(fastest, d.body().velocity().Length());
    }
    // The settled speed falls as the drag wears off. After 120 steps, 2.4 s, the drag is about
    // 0.8904 and the speed about 0.12 / 0.1096 = 1.095.
    EXPECT_NEAR(d.body().velocity().Length(), 0.12f / (1 - d.dove->drag), 0.01f);
    // The ceiling is the settled speed at the starting drag, 0.12 / 0.1 = 1.2, plus a small
    // margin.
    EXPECT_LT(fastest, 1.21f);
}

TEST(DoveChase, CloseToTheBirdItCoasts) {
    DoveStage d({1, 0});
    d.Follow();
    d.object().setPosition({0.25f, 0, 1.8f});
    d.body().setVelocity({0.05f, 0.02f});
    d.stage.Step();
    const Vec2 v = d.body().velocity();
    EXPECT_FLOAT_EQ(v.x, 0.05f);
    EXPECT_FLOAT_EQ(v.y, 0.02f);
    // Coasting also stops the wear on the drag, so it is still exactly the starting value.
    EXPECT_EQ(d.dove->drag, 0.9f);
}

struct TurnCase {
    int scaleBefore;
    Vec2 fromBird;
    Vec2 velocity;
    float scaleAfter;
};

class DoveTurn : public testing::TestWithParam<TurnCase> {};

TEST_P(DoveTurn, FacesTheWayItMovesOnceFarOrFastEnough) {
    const TurnCase c = GetParam();
    DoveStage d({2, 2}, {}, c.scaleBefore);
    d.dove->Reset();  // takes the forced facing
    d.Follow();
    d.object().setPosition({c.fromBird.x, c.fromBird.y, 1.8f});
    d.body().setVelocity(c.velocity);
    d.stage.Step();
    EXPECT_EQ(d.object().localScale().x, c.scaleAfter);
    EXPECT_EQ(d.dove->shadow->localScale().x, c.scaleAfter);
}

// An x scale of 1 faces left and -1 faces right. The near spot is 0.36 from the bird: there a
// speed of 0.1 leaves the dove facing against its motion, and 0.3 turns it. At 0.5 away, 0.1 is
// enough.
INSTANTIATE_TEST_SUITE_P(Cases, DoveTurn,
                         testing::Values(TurnCase{1, {0.2f, 0.3f}, {0.1f, 0}, 1},  // near and slow: no turn
                                         TurnCase{-1, {0.2f, 0.3f}, {-0.1f, 0}, -1},  // likewise the other way
                                         TurnCase{1, {0.5f, 0}, {0.1f, 0}, -1},  // far: faces its motion
                                         TurnCase{1, {0.2f, 0.3f}, {0.3f, 0}, -1},  // fast rightward
                                         TurnCase{-1, {0.2f, 0.3f}, {-0.3f, 0}, 1}));  // fast leftward

TEST(DoveTurn, TurnsAreAQuarterSecondApart) {
    DoveStage d({2, 2}, {}, 1);
    d.Follow();
    std::vector<float> turns;
    float scale = d.object().localScale().x;
    for (int i = 0; i < 60; ++i) {
        d.object().setPosition({2, 2, 1.8f});
        d.body().setVelocity({i % 2 ? 0.6f : -0.6f, 0});  // it would turn every frame if it could
        d.stage.Step();
        if (d.object().localScale().x != scale) {
            scale = d.object().localScale().x;
            turns.push_back(Time::time());
        }
    }
    // The 60 steps last 1.2 s, time enough for three turns a little over 0.25 s apart. Without
    // this check, a dove that never turned would leave the loop below with nothing to compare.
    ASSERT_GE(turns.size(), 3u);
    for (std::size_t i = 1; i < turns.size(); ++i) EXPECT_GT(turns[i] - turns[i - 1], 0.25f);
}

struct LeftBehindCase {
    BS state;
    int runAfter;
};

class DoveLeftBehind : public testing::TestWithParam<LeftBehindCase> {};

TEST_P(DoveLeftBehind, HidesItselfThreeUnitsBehindTheBird) {
    const LeftBehindCase c = GetParam();
    DoveStage d({2, 1});
    d.dove->currentState = c.state;
    d.stage.level->dovesCountInARow = 7;
    // Only the gap along x counts: with the height difference of 1 the straight distance is
    // already 3.07, yet the dove stays.
    d.stage.playerObject().setPosition({4.9f, 0, 0});  // 2.9 ahead: not yet
    d.stage.Step();
    EXPECT_TRUE(d.object().activeSelf());
    d.stage.playerObject().setPosition({5.1f, 0, 0});
    d.stage.Step();
    EXPECT_FALSE(d.object().activeSelf());
    EXPECT_FALSE(d.dove->shadow->activeSelf());
    EXPECT_EQ(d.dove->audio->volume, 0.f);
    EXPECT_EQ(d.stage.level->dovesCountInARow, c.runAfter);
}

// Only a dove passed while asleep ends the run; one already flying leaves the 7 as it was.
INSTANTIATE_TEST_SUITE_P(States, DoveLeftBehind,
                         testing::Values(LeftBehindCase{BS::Idle, 0}, LeftBehindCase{BS::Flying, 7}));

TEST(DovesInARow, TheTenthAndTheFiftiethReportTheirAchievementsOnce) {
    DoveStage d({3, 0});
    // Reset brings the same dove back asleep to (3, 0), and the player 0.1 away wakes it in one
    // step, so each call adds one to the run. A failed ASSERT leaves only the lambda, not the
    // test.
    auto wakeOne = [&] {
        d.dove->Reset();
        d.stage.playerObject().setPosition({3, 0.1f, 0});
        d.stage.Step();
        ASSERT_EQ(d.dove->currentState, BS::Flying);
    };
    for (int i = 1; i <= 9; ++i) wakeOne();
    EXPECT_TRUE(Reported().empty());
    wakeOne();
    EXPECT_EQ(Reported(), std::vector<std::string>{kTen});
    wakeOne();
    EXPECT_EQ(Reported().size(), 1u);
    // The loop numbers are the length of the run after each call, so the next wakeOne is the
    // fiftieth.
    for (int i = 12; i <= 49; ++i) wakeOne();
    EXPECT_EQ(Reported().size(), 1u);
    wakeOne();
    EXPECT_EQ(Reported(), (std::vector<std::string>{kTen, kFifty}));
    EXPECT_EQ(d.stage.level->dovesCountInARow, 50);
}

TEST(DovesInARow, ADoveLeftAsleepStartsTheRunAgain) {
    DoveStage d({3, 0});
    // Nine is one short of the first achievement: if the run survived the sleeping dove, the next
    // waking would report it.
    d.stage.level->dovesCountInARow = 9;
    d.dove->Reset();
    d.stage.playerObject().setPosition({6.5f, 0, 0});
    d.stage.Step();
    EXPECT_EQ(d.stage.level->dovesCountInARow, 0);

    // The pool shows it again on a later slot; the next one woken counts 1, not 10.
    d.dove->Reset();
    d.object().SetActive(true);
    d.stage.playerObject().setPosition({3, 0.2f, 0});
    d.stage.Step();
    EXPECT_EQ(d.dove->currentState, BS::Flying);
    EXPECT_EQ(d.stage.level->dovesCountInARow, 1);
    EXPECT_TRUE(Reported().empty());
}

TEST(DoveReset, BackToRoostingWhereItFirstStarted) {
    DoveStage d({0.3f, 0}, {}, -1);
    ASSERT_EQ(d.dove->currentState, BS::Flying);
    d.stage.Step(10);
    // Set by hand to a value far from 0.9, so that the reset of the drag shows clearly.
    d.dove->drag = 0.5f;
    d.dove->Reset();
    EXPECT_EQ(d.dove->currentState, BS::Idle);
    EXPECT_FALSE(d.object().collider()->enabled());
    // The depth returns to the roosting 1.8, not to the 2 the dove was instantiated at.
    EXPECT_EQ(d.object().position(), (Vec3{0.3f, 0, 1.8f}));
    EXPECT_EQ(d.body().velocity(), (Vec2{0, 0}));
    EXPECT_EQ(d.dove->drag, 0.9f);
    EXPECT_EQ(d.object().localScale(), (Vec3{-1, 1, 1}));
}

struct ChirpCase {
    const char* bird;
    const char* clip;
    float volume;
};

class DoveChirp : public testing::TestWithParam<ChirpCase> {};

TEST_P(DoveChirp, TheCallOfTheSelectedBird) {
    const ChirpCase c = GetParam();
    PlayerStage::Options o;
    o.selectedBird = c.bird;
    DoveStage d({0.2f, 0}, o);
    ASSERT_NE(d.dove->audio->clip, nullptr);
    EXPECT_EQ(d.dove->audio->clip->path, c.clip);
    EXPECT_FLOAT_EQ(d.dove->audio->volume, c.volume);
    EXPECT_GE(d.dove->audio->pitch, 0.75f);
    EXPECT_LE(d.dove->audio->pitch, 1.25f);
}

// A bird with no call of its own, like "Owl", gets the dove's clip but at full volume; 0.67 goes
// with "doves" alone.
INSTANTIATE_TEST_SUITE_P(Birds, DoveChirp,
                         testing::Values(ChirpCase{"doves", "sfx/bird", 0.67f},
                                         ChirpCase{"pterodactyl", "sfx/birds/dinosaur", 1},
                                         ChirpCase{"reindeer", "sfx/birds/reindeer", 1},
                                         ChirpCase{"Owl", "sfx/bird", 1}));

TEST(FollowerTemplate, MadeFromTheBirdsArt) {
    Log::SetQuiet(true);
    test::TempDir dir;
    Runtime rt(test::HeadlessOptions(dir.path()));
    std::string error;
    // The sprites must be loaded before the templates are made, since their animations are
    // compared with the runtime's sprite lists.
    ASSERT_TRUE(rt.resources().LoadSprites(error)) << error;
    for (const char* bird : {"doves", "pelican", "nobody"}) {
        auto t = MakeFollowerTemplate(bird);
        // An unknown name such as "nobody" is expected to fall back to the dove's art.
        const std::string prefix = std::string(bird) == "pelican" ? "pelican" : "dove";
        EXPECT_EQ(t->layer, 10);
        ASSERT_NE(t->body(), nullptr);
        EXPECT_EQ(t->body()->gravityScale(), 0.f);
        ASSERT_NE(t->collider(), nullptr);
        EXPECT_FALSE(t->collider()->enabled());
        auto* b = t->GetBehaviour<BirdController>();
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->idleAnimSprites, rt.resources().GetSprites(prefix + "_idle")) << bird;
        // Two empty lists would also compare equal, so this makes sure that the idle art was
        // really found.
        EXPECT_FALSE(b->idleAnimSprites.empty()) << bird;
        EXPECT_EQ(b->flyingShadowAnimSprites, rt.resources().GetSprites(prefix + "_flying_shadow")) << bird;
        ASSERT_NE(b->shadowPrefab, nullptr);
        EXPECT_FALSE(b->shadowPrefab->activeSelf());
    }
}

}  // namespace
}  // namespace soar
