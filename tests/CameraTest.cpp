// The level camera: the follow step, the shake and the background colours.
#include <gtest/gtest.h>

#include "PlayerTestStage.h"
#include "objects/CloudColorChanger.h"

namespace soar {
namespace {

using test::PlayerStage;
using PS = PlayerController::PlayerState;

// One follow step from a known start: `camera` is where the view stands before the step and
// `expected` where it must stand after it.
struct FollowCase {
    int startAngle;  // sets the sleeping bird's heading: 90 - angle
    Vec2 player;
    Vec2 camera;
    Vec2 expected;
};

class CameraFollow : public testing::TestWithParam<FollowCase> {};

// The expected values put the target 0.3 units ahead of the bird along its heading. With heading
// 0, the bird at x 10 and the camera at x 9, the target is 10.3, and a quarter of the 1.3 gap
// moves the camera to 9.325.
TEST_P(CameraFollow, MovesAQuarterOfTheWayToAPointAheadOfTheBird) {
    const FollowCase c = GetParam();
    PlayerStage stage(
        [&](Scene&, PlayerStage& st) {
            // Set while the stage is being built, so the single step below starts from exactly
            // this position.
            st.camera().object().setPosition({c.camera.x, c.camera.y, -10});
        },
        PlayerStage::Options{.startAngle = c.startAngle, .startPosition = c.player});
    stage.Step();
    const Vec3 at = stage.camera().object().position();
    EXPECT_NEAR(at.x, c.expected.x, 1e-4f);
    EXPECT_NEAR(at.y, c.expected.y, 1e-4f);
    EXPECT_EQ(at.z, -10);
    // The view is drawn from the camera object.
    EXPECT_EQ(stage.scene().camera().position, at);
}

// Headings 90 and 180 tell the axes and signs apart. At 90 the target is (10, 0.3), so y gains
// 0.075; at 180 it is (-0.3, 1), so x drops by a quarter of 0.8. The last row checks that negative
// coordinates behave the same.
INSTANTIATE_TEST_SUITE_P(Headings, CameraFollow,
                         testing::Values(FollowCase{90, {10, 0}, {9, 0}, {9.325f, 0}},  // heading 0
                                         FollowCase{0, {10, 0}, {9, 0}, {9.25f, 0.075f}},  // heading 90
                                         FollowCase{-90, {0, 1}, {0.5f, 1}, {0.5f - 0.2f, 1}},  // heading 180
                                         FollowCase{90, {-2, -1}, {-2.3f, -1}, {-2.3f + 0.15f, -1}}));

TEST(CameraFollow, StopsWhenTheBirdHasCrashed) {
    PlayerStage stage;
    stage.Step();
    stage.player().state = PS::Awaking;
    // Moves the bird well away from the camera, so that a follow step still running would show as
    // a changed position.
    stage.playerObject().setPosition({4, 4, 0});
    const Vec3 before = stage.camera().object().position();
    stage.Step(5);
    EXPECT_EQ(stage.camera().object().position(), before);
}

// The Awaking state keeps the follow step from pulling the camera back, which leaves the kicks as
// the only movement.
TEST(CameraShake, AfterACrashTheKicksAddUpAndStay) {
    PlayerStage stage([](Scene&, PlayerStage& st) { st.camera().object().setPosition({5, 2, -10}); });
    stage.Step();
    stage.player().state = PS::Awaking;
    stage.camera().object().setPosition({5, 2, -10});
    stage.camera().Shake();
    // Positions after each step, not offsets: each kick starts where the one before ended. The
    // first adds (0.04, 0.04), the second (-0.06, 0.02), and all seven sum to (-0.04, -0.08).
    const Vec2 visits[] = {{5.04f, 2.04f}, {4.98f, 2.06f}, {4.94f, 2.02f}, {5.0f, 1.96f},
                           {4.94f, 1.96f}, {4.92f, 1.94f}, {4.96f, 1.92f}};
    for (int i = 0; i < 7; ++i) {
        stage.Step();
        const Vec3 at = stage.camera().object().position();
        EXPECT_NEAR(at.x, visits[i].x, 1e-4f) << "kick " << i + 1;
        EXPECT_NEAR(at.y, visits[i].y, 1e-4f) << "kick " << i + 1;
        EXPECT_EQ(at.z, -10);
    }
    // The camera must stay at the summed offset, with neither an eighth kick nor a return to (5,
    // 2).
    stage.Step(5);
    const Vec3 at = stage.camera().object().position();
    EXPECT_NEAR(at.x, 4.96f, 1e-4f);
    EXPECT_NEAR(at.y, 1.92f, 1e-4f);
}

TEST(CameraShake, ASecondShakeWhileOneRunsDoesNotRestartIt) {
    PlayerStage stage;
    stage.Step();
    stage.player().state = PS::Awaking;
    stage.camera().object().setPosition({0, 0, -10});
    stage.camera().Shake();
    stage.Step(3);
    // Asked for after three of the seven kicks. A restart here would leave three kicks to go after
    // the next four steps, and currentPoint would not yet be negative.
    stage.camera().Shake();
    stage.Step(4);
    // A negative currentPoint means that no shake is running; a new one begins at 0.
    EXPECT_LT(stage.camera().shake.currentPoint, 0);
    // Seven more steps would play out a queued second shake. The total of a single one, (-0.04,
    // -0.08), shows there was none.
    stage.Step(7);
    const Vec3 at = stage.camera().object().position();
    EXPECT_NEAR(at.x, -0.04f, 1e-4f);
    EXPECT_NEAR(at.y, -0.08f, 1e-4f);
    // Once over, a new one can start.
    stage.camera().Shake();
    EXPECT_EQ(stage.camera().shake.currentPoint, 0);
}

struct BackgroundCase {
    int index;
    Color expected;
};

class CameraBackground : public testing::TestWithParam<BackgroundCase> {};

TEST_P(CameraBackground, PicksOneOfFourColoursAndIgnoresTheRest) {
    const BackgroundCase c = GetParam();
    PlayerStage stage;
    stage.Step();
    // Must equal the expected colour of the rows for 4 and -1, which pass only if SetBackground
    // leaves the colour as it was.
    const Color marker{0.5f, 0.25f, 0.125f, 1};
    stage.scene().camera().backgroundColor = marker;
    stage.camera().SetBackground(c.index);
    EXPECT_EQ(stage.scene().camera().backgroundColor, c.expected);
}

INSTANTIATE_TEST_SUITE_P(Indexes, CameraBackground,
                         testing::Values(BackgroundCase{0, Color::FromBytes(196, 207, 161)},
                                         BackgroundCase{1, Color::FromBytes(139, 149, 109)},
                                         BackgroundCase{2, Color::FromBytes(77, 83, 59)},
                                         BackgroundCase{3, Color::FromBytes(31, 31, 31)},
                                         BackgroundCase{4, Color{0.5f, 0.25f, 0.125f, 1}},
                                         BackgroundCase{-1, Color{0.5f, 0.25f, 0.125f, 1}}));

TEST(CameraReset, PutsTheViewOverTheBird) {
    PlayerStage stage(PlayerStage::Options{.startPosition = {7, -3}});
    stage.Step();
    // The depth is moved off -10 too, since Reset has to restore it along with x and y. No step
    // follows, so the scene's camera must be updated within the call.
    stage.camera().object().setPosition({0, 0, -4});
    stage.camera().Reset();
    EXPECT_EQ(stage.camera().object().position(), (Vec3{7, -3, -10}));
    EXPECT_EQ(stage.scene().camera().position, (Vec3{7, -3, -10}));
}

}  // namespace
}  // namespace soar

namespace soar {
namespace {

// The third pack's storm: flashes of the four backgrounds on the sky and the foreground clouds.
TEST(CameraStorm, FlashesOnlyInTheStormPack) {
    // Packs count from 0, so 2 is the third pack; pack 1 is the control, where nothing may change.
    for (int pack : {1, 2}) {
        CloudColorChanger* cloud = nullptr;
        SpriteArray frames;
        test::PlayerStage stage([&](Scene& s, test::PlayerStage&) {
            for (int i = 0; i < 4; ++i) {
                Sprite sp;
                sp.name = "test_cloud_" + std::to_string(i);
                sp.width = sp.height = 1;
                // One pixel, to match the width and height of 1. The four sprites need only be
                // distinct, as the test compares their pointers.
                sp.pixels = {0xffffffffu};
                frames.push_back(Runtime::Get().resources().AddSprite(std::move(sp)));
            }
            Object& o = s.CreateObject("foregrounds_clouds_1");
            o.tag = "ForegroundCloud";
            o.AddSpriteRenderer(frames[1]);
            cloud = &o.AddBehaviour<CloudColorChanger>();
            cloud->frames = frames;
        });
        // Set before the first step, so that the camera already starts in the chosen pack.
        GameController::instance->currentPack = pack;
        stage.Step();  // the camera starts, and plans its first flash 3 to 5 s on
        const Color sky = Color::FromBytes(139, 149, 109);
        // A point on the game clock, not a delay: the next flash is later compared with this one
        // plus 3 seconds.
        const float firstFlash = stage.camera().lighteningTime;
        EXPECT_GE(firstFlash, 3.f);
        EXPECT_LE(firstFlash, 5.1f);
        int changes = 0;
        Color last = stage.scene().camera().backgroundColor;
        // Up to the end of the first flash, when the next one is planned.
        for (int i = 0; i < 350 && stage.camera().lighteningTime == firstFlash; ++i) {
            stage.Step();
            const Color now = stage.scene().camera().backgroundColor;
            changes += now == last ? 0 : 1;
            last = now;
        }
        if (pack == 1) {
            EXPECT_EQ(changes, 0);
            EXPECT_EQ(last, sky);
            EXPECT_EQ(cloud->object().renderer()->sprite, frames[1]);
        } else {
            EXPECT_GT(changes, 0);
            // The next flash is planned from the end of this one, hence more than 3 seconds after
            // its start.
            EXPECT_GT(stage.camera().lighteningTime, firstFlash + 3);
            // A flash ends back on the dark background, clouds alike.
            EXPECT_EQ(last, Color::FromBytes(77, 83, 59));
            EXPECT_EQ(cloud->object().renderer()->sprite, frames[2]);
        }
    }
}

TEST(CloudColorChanger, TakesTheFrameOfTheBackgroundIndex) {
    Log::SetQuiet(true);
    Object o("cloud");
    o.AddSpriteRenderer();
    auto& c = o.AddBehaviour<CloudColorChanger>();
    c.SetColor(2);  // no frames: nothing to change
    EXPECT_EQ(o.renderer()->sprite, nullptr);
    Sprite a, b;
    c.frames = {&a, &b};
    c.SetColor(1);
    EXPECT_EQ(o.renderer()->sprite, &b);
    // An index past the two frames is ignored, so the sprite chosen by the call before stays.
    c.SetColor(7);
    EXPECT_EQ(o.renderer()->sprite, &b);
}

}  // namespace
}  // namespace soar
