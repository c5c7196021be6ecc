// The take-off pad: a chair or a bed by the bird's start angle, its vanishing act and the sheet.
#include <gtest/gtest.h>

#include "PlayerTestStage.h"
#include "level/TemplateLibrary.h"
#include "player/StartController.h"

namespace soar {
namespace {

using test::PlayerStage;
using ST = StartController::StartType;

constexpr Vec3 kPadAt{1, 0.5f, 1};

using test::MakeFrames;

// A stage whose opening chunk holds one pad tile, made the way the level's tile table makes it.
struct PadStage {
    // The frames are made before the behaviour is attached, and their counts matter to the timing
    // tests: ten frames for the vanishing bed, six for the chair. The one step at the end lets the
    // pad run before a test looks at it.
    explicit PadStage(int startAngle, bool sfx = true)
        : stage(
              [this](Scene& s, PlayerStage&) {
                  MakeFrames("chair_idle", 3);
                  MakeFrames("chair_disappearing", 6);
                  MakeFrames("bed_idle", 3);
                  MakeFrames("bed_disappearing", 10);
                  MakeFrames("dust_cloud", 6);
                  Object& tile = s.CreateObject("start");
                  EXPECT_TRUE(GameTileBehaviours().Attach(tile, "StartController"));
                  tile.setPosition(kPadAt);
                  pad = tile.GetBehaviour<StartController>();
              },
              PlayerStage::Options{.sfx = sfx, .startAngle = startAngle}) {
        stage.Step();
    }
    Object& object() { return pad->object(); }
    Object& cloud() { return *pad->cloud; }

    // Must stay declared before stage. Members are initialised in declaration order and the
    // callback given to stage writes this pointer, so in the other order the nullptr could
    // overwrite it.
    StartController* pad = nullptr;
    PlayerStage stage;
};

struct PadCase {
    int startAngle;
    ST type;
    bool sheet;
    // The expected x scale; -1 mirrors the bed for the left-hand start.
    float padScale;
    Vec3 cloudOffset;
    const char* idleFrame;
};

class StartPadKind : public testing::TestWithParam<PadCase> {};

// Runs before any key is pressed, so it sees the pad exactly as it is set up. Offsets are measured
// from kPadAt, which keeps the table free of world positions.
TEST_P(StartPadKind, IsAChairOrABedByTheStartAngle) {
    const PadCase c = GetParam();
    PadStage p(c.startAngle);
    EXPECT_EQ(p.pad->type, c.type);
    // Only the beds have a sheet; for the chair the pointer stays null, and the checks on the
    // sheet below are skipped.
    EXPECT_EQ(p.pad->sheet != nullptr, c.sheet);
    EXPECT_EQ(p.object().localScale().x, c.padScale);
    const Vec3 cloudAt = p.cloud().position() - kPadAt;
    EXPECT_NEAR(cloudAt.x, c.cloudOffset.x, 1e-5f);
    EXPECT_NEAR(cloudAt.y, c.cloudOffset.y, 1e-5f);
    EXPECT_NEAR(cloudAt.z, c.cloudOffset.z, 1e-5f);
    EXPECT_EQ(p.cloud().renderer()->color, GameController::GetShadowColor());
    ASSERT_NE(p.pad->audio->clip, nullptr);
    EXPECT_EQ(p.pad->audio->clip->path, "sfx/start");
    // While the bird waits the pad shows the sleeper.
    ASSERT_NE(p.object().renderer()->sprite, nullptr);
    EXPECT_EQ(p.object().renderer()->sprite->name, c.idleFrame);
    if (c.sheet) {
        EXPECT_FALSE(p.pad->sheet->activeSelf());
        EXPECT_FALSE(p.pad->sheetShadow->activeSelf());
        EXPECT_EQ(p.pad->sheet->localScale().x, c.padScale);
        // The sheet waits at the pad's own x and y, with z lower by 2.
        EXPECT_EQ(p.pad->sheet->position(), (kPadAt + Vec3{0, 0, -2}));
        EXPECT_EQ(p.pad->sheetShadow->renderer()->color, GameController::GetShadowColor());
    }
}

INSTANTIATE_TEST_SUITE_P(Angles, StartPadKind,
                         testing::Values(PadCase{90, ST::Right, true, 1, {0, -0.165f, -1}, "bed_idle_0"},
                                         PadCase{-90, ST::Left, true, -1, {0, -0.165f, -1}, "bed_idle_0"},
                                         PadCase{0, ST::Up, false, 1, {0.04f, -0.28f, -1}, "chair_idle_0"}));

// The sprite sheet tests have a struct of the same name; the unnamed namespace keeps the two apart
// when they are linked together.
struct SheetCase {
    int startAngle;
    float xSign;
};

class StartPadSheet : public testing::TestWithParam<SheetCase> {};

TEST_P(StartPadSheet, IsThrownBackwardAndUpAtTheTakeOff) {
    const SheetCase c = GetParam();
    PadStage p(c.startAngle);
    p.stage.Step(3);
    // The pad keeps the bird's last seen state, and here it must still be waiting after three idle
    // frames.
    EXPECT_EQ(p.pad->oldPlayerState, PlayerController::PlayerState::WaitingForStart);
    p.stage.Tap(Key::Right);
    EXPECT_TRUE(p.pad->sheet->activeSelf());
    EXPECT_TRUE(p.pad->sheetShadow->activeSelf());
    p.stage.Step();
    const Vec2 v = p.pad->sheet->body()->velocity();
    // Reduces the velocity to its sign; zero would count as -1.
    EXPECT_EQ(v.x > 0 ? 1.f : -1.f, c.xSign);
    EXPECT_GT(v.y, 0.f);
    // The push (-50 s, 40): the direction holds whatever the drag.
    EXPECT_NEAR(v.x / v.y, 1.25f * c.xSign, 1e-4f);
    p.stage.Step(20);
    const Vec3 sheetAt = p.pad->sheet->position();
    EXPECT_EQ(sheetAt.y > kPadAt.y, true) << "drifts on without falling";
    // The shadow has to keep a fixed offset while the sheet moves, so it is measured after 20
    // frames of drifting.
    const Vec3 gap = p.pad->sheetShadow->position() - sheetAt;
    EXPECT_NEAR(gap.x, 0.08f, 1e-5f);
    EXPECT_NEAR(gap.y, -0.08f, 1e-5f);
    EXPECT_NEAR(gap.z, 4, 1e-5f);
}

// A start angle of 90 throws the sheet towards negative x, with v.x / v.y = -50 / 40 = -1.25; -90
// mirrors that to 1.25.
INSTANTIATE_TEST_SUITE_P(Beds, StartPadSheet, testing::Values(SheetCase{90, -1}, SheetCase{-90, 1}));

struct StartSoundCase {
    int startAngle;
    bool sfx;
    int plays;
};

class StartPadSound : public testing::TestWithParam<StartSoundCase> {};

TEST_P(StartPadSound, PlaysOnceOnTheFirstFrameAfterTheTakeOff) {
    const StartSoundCase c = GetParam();
    PadStage p(c.startAngle, c.sfx);
    p.stage.Step(5);
    EXPECT_EQ(p.pad->audio->playCount(), 0) << "not while the bird sleeps";
    p.stage.Tap(Key::Right);
    EXPECT_EQ(p.pad->audio->playCount(), c.plays);
    // A step is 0.02 s, so this is 1.6 s, well past the second a bed takes to vanish. A sound
    // restarted at any point of that would raise the count.
    p.stage.Step(80);  // vanishing and gone
    EXPECT_EQ(p.pad->audio->playCount(), c.plays);
}

// With sound effects off the count must stay at 0 for a bed and a chair alike.
INSTANTIATE_TEST_SUITE_P(Pads, StartPadSound,
                         testing::Values(StartSoundCase{90, true, 1}, StartSoundCase{-90, true, 1},
                                         StartSoundCase{0, true, 1}, StartSoundCase{90, false, 0},
                                         StartSoundCase{0, false, 0}));

// Ten frames in one second give 0.1 s a frame, so at 0.98 s the last one, number 9, is showing,
// and at 1.02 s the pad is gone.
TEST(StartPadVanish, ABedPoofsAwayOneSecondAfterTheTakeOff) {
    PadStage p(90);
    p.stage.Tap(Key::Right);
    const float takeOff = Time::time();
    EXPECT_EQ(p.object().renderer()->sprite->name, "bed_disappearing_0");
    EXPECT_EQ(p.cloud().renderer()->sprite->name, "dust_cloud_0");
    p.stage.Step(49);  // 0.98 s
    EXPECT_TRUE(p.object().renderer()->enabled);
    EXPECT_EQ(p.object().renderer()->sprite->name, "bed_disappearing_9");
    p.stage.Step(2);  // 1.02 s
    // Confirms the step length that the frame counts rely on: 51 steps of 0.02 s.
    EXPECT_NEAR(Time::time() - takeOff, 1.02f, 1e-4f);
    EXPECT_FALSE(p.object().renderer()->enabled);
    EXPECT_FALSE(p.cloud().renderer()->enabled);
    EXPECT_TRUE(p.pad->sheet->activeSelf()) << "the sheet drifts on";
}

// Six frames at 12 a second last 0.5 s. The two checks stand on either side of that, at 24 steps
// (0.48 s) and 26 steps (0.52 s).
TEST(StartPadVanish, AChairHasNoSheetAndPoofsFaster) {
    PadStage p(0);
    p.stage.Tap(Key::Right);
    p.stage.Step(24);  // 0.48 s of six frames at 12 a second
    EXPECT_TRUE(p.object().renderer()->enabled);
    p.stage.Step(2);
    EXPECT_FALSE(p.object().renderer()->enabled);
    EXPECT_EQ(p.pad->sheet, nullptr);
}

TEST(StartPadReset, ShowsThePadAgainWithTheSheetTuckedIn) {
    PadStage p(90);
    p.stage.Tap(Key::Right);
    // 1.2 s, so the pad has vanished and the sheet has drifted off; Reset has to undo both.
    p.stage.Step(60);
    p.pad->Reset();
    EXPECT_TRUE(p.object().renderer()->enabled);
    EXPECT_TRUE(p.cloud().renderer()->enabled);
    EXPECT_EQ(p.cloud().renderer()->sprite->name, "dust_cloud_0");
    EXPECT_FALSE(p.pad->sheet->activeSelf());
    EXPECT_EQ(p.pad->sheet->position(), (kPadAt + Vec3{0, 0, -2}));
    EXPECT_EQ(p.pad->oldPlayerState, PlayerController::PlayerState::WaitingForStart);
}

TEST(TileBehaviours, ThePadWithItsArtAndTheCloudOnly) {
    Log::SetQuiet(true);
    // Declared before the runtime, so it is destroyed after it and the folder outlives whatever
    // uses it.
    test::TempDir dir;
    Runtime rt(test::HeadlessOptions(dir.path()));
    std::string error;
    // Unlike PadStage, this test uses the shipped sprites, so it fails if the frames the pad needs
    // are absent from the sheets.
    ASSERT_TRUE(rt.resources().LoadSprites(error)) << error;
    Object pad("start_right");
    const TileBehaviours behaviours = GameTileBehaviours();
    ASSERT_TRUE(behaviours.Attach(pad, "StartController"));
    auto* start = pad.GetBehaviour<StartController>();
    // Goes through pointers so that the arrays are looked at in place and not copied.
    for (const SpriteArray* frames :
         {&start->idleAnimSprites, &start->disapearingAnimSprites, &start->bedIdleAnimSprites,
          &start->bedDisapearingAnimSprites, &start->cloudSprites})
        EXPECT_FALSE(frames->empty());
    EXPECT_EQ(start->cloud, pad.FindChild("cloud"));
    ASSERT_NE(start->sheetPrefab, nullptr);
    // The prefab itself stays hidden.
    EXPECT_FALSE(start->sheetPrefab->activeSelf());
    EXPECT_NE(start->sheetPrefab->body(), nullptr);
    EXPECT_NE(start->sheetPrefab->renderer()->sprite, nullptr);
    Object cloud("foregrounds_clouds_1");
    EXPECT_TRUE(behaviours.Attach(cloud, "CloudColorChanger"));
    Object other("rock_0");
    // An unsupported name is refused with false and leaves the object without behaviours.
    EXPECT_FALSE(behaviours.Attach(other, "Rotator"));
    EXPECT_TRUE(other.behaviours().empty());
}

}  // namespace
}  // namespace soar
