/*
 * Checks small helpers of the core against values worked out by hand: the view's corners, the
 * sprite renderer lookup, a looping sprite animation and a path of timed states. The corner and
 * animation tests need a headless game, because the results depend on the screen, the camera or
 * the passing of frames. The others call the helpers directly.
 */
#include <gtest/gtest.h>

#include <memory>

#include "TestSupport.h"
#include "core/SimpleAnimation.h"
#include "core/Tween.h"
#include "core/Utils.h"

namespace soar {
namespace {

// Screen corners ------------------------------------------------------------------------------

struct CornerCase {
    int width, height;  // drawn view in pixels
    // Half the height of the view in world units; the half width follows from the aspect.
    float orthographicSize;
    Utils::Corner corner;
    // Offset from the camera's centre: y is the orthographic size and x is that size times width /
    // height. For 1920 x 960 at 1.2 this gives 1.2 * 2 = 2.4, for 512 x 240 it gives 2.56. A value
    // that is no corner gives zero.
    Vec2 expected;
};

class UtilsCorners : public testing::TestWithParam<CornerCase> {};

// The drawn view is a whole multiple of 240 rows, so a 1920 x 1080 window draws 1920 x 960;
// the sizes here are ones the view takes as they are, so the expectations are exact.
TEST_P(UtilsCorners, SpanHalfTheViewAroundTheCameraCentre) {
    const CornerCase c = GetParam();
    Log::SetQuiet(true);
    test::TempDir dir;
    RuntimeOptions o = test::HeadlessOptions(dir.path());
    o.width = c.width;
    o.height = c.height;
    Runtime rt(o);
    // Were the view to take another size than asked for, the aspect and with it the expected x
    // would be wrong, so the test stops here.
    ASSERT_EQ(Screen::width(), c.width);
    ASSERT_EQ(Screen::height(), c.height);
    rt.scene().camera().orthographicSize = c.orthographicSize;
    // Relative to the centre: where the camera stands does not matter.
    rt.scene().camera().position = {5, -3, -10};
    Vec2 p = Utils::GetCorner(c.corner);
    EXPECT_FLOAT_EQ(p.x, c.expected.x);
    EXPECT_FLOAT_EQ(p.y, c.expected.y);
}

using C = Utils::Corner;
INSTANTIATE_TEST_SUITE_P(Views, UtilsCorners,
                         testing::Values(CornerCase{1920, 960, 1.2f, C::TopRight, {2.4f, 1.2f}},
                                         CornerCase{1920, 960, 1.2f, C::TopLeft, {-2.4f, 1.2f}},
                                         CornerCase{1920, 960, 1.2f, C::BottomRight, {2.4f, -1.2f}},
                                         CornerCase{1920, 960, 1.2f, C::BottomLeft, {-2.4f, -1.2f}},
                                         CornerCase{1920, 960, 1.2f, static_cast<C>(7), {0, 0}},
                                         // aspect 512 / 240 = 2.1333333, just under the wide-screen threshold
                                         CornerCase{512, 240, 1.2f, C::TopRight, {2.56f, 1.2f}},
                                         CornerCase{1440, 480, 1.0f, C::BottomLeft, {-3.0f, -1.0f}}));

TEST(UtilsSprite, GetSpriteRendererIsNoneWithoutOne) {
    Log::SetQuiet(true);
    Object withSprite("a"), plain("b");
    SpriteRenderer& r = withSprite.AddSpriteRenderer();
    // Compares addresses: the result has to be the object's own renderer.
    EXPECT_EQ(Utils::GetSpriteRenderer(withSprite), &r);
    EXPECT_EQ(Utils::GetSpriteRenderer(plain), nullptr);
}

// Simple animation ----------------------------------------------------------------------------

TEST(SimpleAnimation, LoopsItsFramesOnItsOwnSprite) {
    // Declared before the game because the animation keeps pointers to these sprites, so they have
    // to outlive it.
    std::array<Sprite, 4> sheet;
    SimpleAnimation* anim = nullptr;
    Object* decoration = nullptr;
    // The callback fills the scene and hands out pointers to what it made, which the test reads
    // between frames.
    test::HeadlessGame game([&](Scene& s) {
        decoration = &s.CreateObject("decoration");
        decoration->AddSpriteRenderer();
        anim = &decoration->AddBehaviour<SimpleAnimation>();
        for (auto& sp : sheet) anim->frames.push_back(&sp);
    });
    EXPECT_FLOAT_EQ(anim->framerate, 12);
    // Time counts from this frame, whatever its length. The quarter seconds used here are exact in
    // binary, so their sums bring no rounding near a frame change.
    game.runtime->Frame(0.25);  // starts the loop and shows its first frame
    EXPECT_EQ(decoration->renderer()->sprite, &sheet[0]);
    game.runtime->Frame(0.25);  // 3 frames at 12 fps
    EXPECT_EQ(decoration->renderer()->sprite, &sheet[3]);
    game.runtime->Frame(0.25);  // frame 6 wraps to 2
    EXPECT_EQ(decoration->renderer()->sprite, &sheet[2]);
}

// Tween ---------------------------------------------------------------------------------------

struct TweenCase {
    // Time from the start of the path, in the same unit as the durations.
    float t;
    Vec3 expected;
};

class TweenPath : public testing::TestWithParam<TweenCase> {
protected:
    // Each state holds its duration and its position, and the duration is the time taken to reach
    // the next state. So x goes from 0 to 1 in the first unit of time and y from 0 to 2 in the two
    // after it.
    static Tween Path() {
        Tween tw;
        tw.states = {{1, {{0, 0, 0}}}, {2, {{1, 0, 0}}}, {0, {{1, 2, 0}}}};
        return tw;
    }
};

TEST_P(TweenPath, MovesInStraightLinesBetweenStates) {
    Vec3 p = Path().GetState(GetParam().t).position;
    EXPECT_FLOAT_EQ(p.x, GetParam().expected.x);
    EXPECT_FLOAT_EQ(p.y, GetParam().expected.y);
    EXPECT_FLOAT_EQ(p.z, GetParam().expected.z);
}

// At 2 the path is one unit into the second leg of two, halfway, so y is 1. Times before the start
// or past the end, such as -1 and 10, stay at the first or last state.
INSTANTIATE_TEST_SUITE_P(Times, TweenPath,
                         testing::Values(TweenCase{0.5f, {0.5f, 0, 0}}, TweenCase{0, {0, 0, 0}},
                                         TweenCase{1, {1, 0, 0}}, TweenCase{2, {1, 1, 0}}, TweenCase{3, {1, 2, 0}},
                                         TweenCase{10, {1, 2, 0}}, TweenCase{-1, {0, 0, 0}}));

// A path without states has length 0; the other adds up to 1 + 2 + 0 = 3.
TEST(Tween, LengthSumsTheDurations) {
    Tween tw;
    EXPECT_FLOAT_EQ(tw.Length(), 0);
    tw.states = {{1, {{0, 0, 0}}}, {2, {{1, 0, 0}}}, {0, {{1, 2, 0}}}};
    EXPECT_FLOAT_EQ(tw.Length(), 3);
}

}  // namespace
}  // namespace soar
