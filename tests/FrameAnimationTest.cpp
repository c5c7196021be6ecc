/*
 * Checks how a FrameAnimation turns elapsed time into a frame number and a sprite, using a made-up
 * sheet of eight sprites. A test calls Init, may then move startTime or the offset, asks for an
 * update, and compares getIndex with the sprite the renderer ends up holding. The two are checked
 * apart because they can differ: a one-shot past its end goes on counting but shows nothing new.
 * Tables of cases cover the shown frame, the bare index, the end of a one-shot and direct
 * requests; single tests cover the clocks, Reset and Init.
 */
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

#include "TestSupport.h"
#include "core/FrameAnimation.h"

namespace soar {
namespace {

// Scene time comes from a headless runtime: each Frame(s) moves it on by s. Cases that need an
// exact elapsed time set startTime back from the clock instead, which avoids summing frame times.
class FrameAnimationTest : public testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        runtime = std::make_unique<Runtime>(test::HeadlessOptions(dir.path()));
        for (std::size_t i = 0; i < sheet.size(); ++i) sheet[i].name = "frame_" + std::to_string(i);
        sentinel.name = "before";
    }

    // The pointers go into sheet itself, which lets Shown turn a sprite back into its index. n
    // must not exceed the 8 sprites there.
    SpriteArray Frames(int n) const {
        SpriteArray out;
        for (int i = 0; i < n; ++i) out.push_back(&sheet[i]);
        return out;
    }
    /// The sheet index of the sprite the renderer shows; -1 for the sprite it held before.
    int Shown() const {
        if (renderer.sprite == &sentinel) return -1;
        // Pointer subtraction has a meaning only inside one array, so by now the renderer must
        // hold the sentinel or a sprite of sheet.
        return static_cast<int>(renderer.sprite - sheet.data());
    }

    // Declared before runtime so that it is destroyed after it: the runtime is built on this
    // folder's path.
    test::TempDir dir;
    std::unique_ptr<Runtime> runtime;
    std::array<Sprite, 8> sheet;
    Sprite sentinel;
    SpriteRenderer renderer;
};

TEST_F(FrameAnimationTest, LoopFollowsTheSceneClockFromInit) {
    runtime->Frame(0.5);
    FrameAnimation anim;
    anim.Init(Frames(4), 12, true);
    EXPECT_FLOAT_EQ(anim.startTime, 0.5f);
    // 0.25 s at 12 fps is 3 frames since Init. Counted from time zero it would be 0.75 s, frame 9,
    // and 9 mod 4 = 1.
    runtime->Frame(0.25);
    anim.UpdateAnimation(renderer);
    EXPECT_EQ(anim.getIndex(), 3);
    EXPECT_EQ(Shown(), 3);
    // Three more quarters make 1 s since Init. Quarters are exact in binary, so the sum carries no
    // rounding error.
    for (int i = 0; i < 3; ++i) runtime->Frame(0.25);
    anim.UpdateAnimation(renderer);
    EXPECT_EQ(anim.getIndex(), 0);  // 12 mod 4
    EXPECT_EQ(Shown(), 0);
}

struct ShowCase {
    const char* name;
    int sprites;
    float fps;
    bool loop;
    float offset;
    float elapsed;  // negative: startTime lies ahead of the clock
    // For a loop this is the wrapped index; for a one-shot past its end it is larger than the last
    // sprite's.
    int expectedIndex;
    int expectedShown;  // -1: the renderer keeps its sprite
};

class FrameAnimationShown : public FrameAnimationTest, public testing::WithParamInterface<ShowCase> {};

TEST_P(FrameAnimationShown, ComesFromElapsedTimePlusOffset) {
    const ShowCase c = GetParam();
    FrameAnimation anim;
    anim.Init(Frames(c.sprites), c.fps, c.loop);
    anim.setFrameOffset(c.offset);
    // Comes after Init, which stamps startTime with the clock. No frame runs before the update, so
    // the elapsed time is the one in the table.
    anim.startTime = Time::time() - c.elapsed;
    // Without a known sprite beforehand, a renderer left alone could not be told from one that was
    // given a frame.
    renderer.sprite = &sentinel;
    anim.UpdateAnimation(renderer);
    EXPECT_EQ(anim.getIndex(), c.expectedIndex);
    EXPECT_EQ(Shown(), c.expectedShown);
}

// The one-shot rows: 0.45 * 16 = 7.2 shows frame 7, an offset of 0.5 s alone gives 8, one past the
// last sprite, and 2 s gives 32. A start ahead of the clock gives a negative count, -3 or -12,
// which the showing update raises to 0.
INSTANTIATE_TEST_SUITE_P(Cases, FrameAnimationShown,
                         testing::Values(ShowCase{"QuarterSecondAt12", 4, 12, true, 0, 0.25f, 3, 3},
                                         ShowCase{"OneSecondWrapsAround", 4, 12, true, 0, 1.0f, 0, 0},
                                         // trunc(10.1 * 12) = 121, 121 mod 6 = 1
                                         ShowCase{"OffsetDesynchronises", 6, 12, true, 10, 0.1f, 1, 1},
                                         ShowCase{"OneShotMidway", 8, 16, false, 0, 0.45f, 7, 7},
                                         // Past the end a one-shot keeps its raw count and leaves the last shown frame.
                                         ShowCase{"OneShotOffsetPastTheEnd", 8, 16, false, 0.5f, 0, 8, -1},
                                         ShowCase{"OneShotLongAfter", 8, 16, false, 0, 2.0f, 32, -1},
                                         ShowCase{"StartAheadOfTheClockLoop", 4, 12, true, 0, -0.25f, 0, 0},
                                         ShowCase{"StartAheadOfTheClockOneShot", 4, 12, false, 0, -1.0f, 0, 0}),
                         [](const testing::TestParamInfo<ShowCase>& info) { return std::string(info.param.name); });

struct IndexCase {
    const char* name;
    int sprites;
    float fps;
    bool loop;
    float offset;
    float elapsed;
    int expectedIndex;
};

class FrameAnimationIndex : public FrameAnimationTest, public testing::WithParamInterface<IndexCase> {};

// The overload without a renderer keeps a negative result where the showing one raises it to 0, so
// callers that read the index after it must expect values below zero.
TEST_P(FrameAnimationIndex, NeitherClampsNorShows) {
    const IndexCase c = GetParam();
    FrameAnimation anim;
    anim.Init(Frames(c.sprites), c.fps, c.loop);
    anim.setFrameOffset(c.offset);
    anim.startTime = Time::time() - c.elapsed;
    renderer.sprite = &sentinel;
    anim.UpdateAnimation();
    EXPECT_EQ(anim.getIndex(), c.expectedIndex);
    EXPECT_EQ(Shown(), -1);
}

INSTANTIATE_TEST_SUITE_P(Cases, FrameAnimationIndex,
                         testing::Values(IndexCase{"Loop", 4, 12, true, 0, 0.25f, 3},
                                         // The remainder takes the sign of the raw frame: -3 mod 4 = -3, -6 mod 4 = -2.
                                         IndexCase{"AheadOfTheClock", 4, 12, true, 0, -0.25f, -3},
                                         IndexCase{"FurtherAhead", 4, 12, true, 0, -0.5f, -2},
                                         IndexCase{"AheadOneShot", 4, 12, false, 0, -0.25f, -3},
                                         IndexCase{"OffsetWraps", 6, 12, true, 10, 0.1f, 1},
                                         IndexCase{"OneShotPastTheEnd", 8, 16, false, 0, 0.75f, 12}),
                         [](const testing::TestParamInfo<IndexCase>& info) { return std::string(info.param.name); });

// The flags are never both true: finishing holds while the last frame is up and gives way to
// finished at the end.
struct EndCase {
    float offset;
    float elapsed;
    bool finishing;
    bool finished;
};

class FrameAnimationEnd : public FrameAnimationTest, public testing::WithParamInterface<EndCase> {};

// 8 sprites at 16 fps: the last frame starts at 0.4375 s and the animation ends at 0.5 s, whatever
// the offset.
TEST_P(FrameAnimationEnd, IgnoresTheOffset) {
    const EndCase c = GetParam();
    FrameAnimation anim;
    anim.Init(Frames(8), 16, false);
    anim.setFrameOffset(c.offset);
    anim.startTime = Time::time() - c.elapsed;
    EXPECT_EQ(anim.IsFinishing(), c.finishing);
    EXPECT_EQ(anim.IsFinished(), c.finished);
}

// The rows sit on both sides of each limit, 7 / 16 = 0.4375 and 8 / 16 = 0.5. If the offset
// counted, 0.5 s of it with no time elapsed would already read as finished.
INSTANTIATE_TEST_SUITE_P(Times, FrameAnimationEnd,
                         testing::Values(EndCase{0, 0, false, false}, EndCase{0, 0.43f, false, false},
                                         EndCase{0, 0.4375f, true, false}, EndCase{0, 0.49f, true, false},
                                         EndCase{0, 0.5f, false, true}, EndCase{0, 3.0f, false, true},
                                         EndCase{0.5f, 0, false, false}, EndCase{0.5f, 0.49f, true, false},
                                         EndCase{0.5f, 0.5f, false, true}));

TEST_F(FrameAnimationTest, ALoopNeverFinishes) {
    FrameAnimation anim;
    anim.Init(Frames(2), 16, true);
    // 100 s at 16 fps is 1600 frames, or 800 rounds of the two sprites.
    anim.startTime = Time::time() - 100;
    EXPECT_FALSE(anim.IsFinished());
    EXPECT_FALSE(anim.IsFinishing());
}

struct AnimateCase {
    int requested;
    int expected;
};

class FrameAnimationAnimate : public FrameAnimationTest, public testing::WithParamInterface<AnimateCase> {};

// Requests past the end wrap even for a one-shot, 9 mod 4 = 1 and 4 mod 4 = 0, while -3 becomes 0
// and not a remainder.
TEST_P(FrameAnimationAnimate, ClampsNegativesAndWraps) {
    FrameAnimation anim;
    anim.Init(Frames(4), 12, false);
    anim.Animate(renderer, GetParam().requested);
    EXPECT_EQ(anim.getIndex(), GetParam().expected);
    EXPECT_EQ(Shown(), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(Frames, FrameAnimationAnimate,
                         testing::Values(AnimateCase{-3, 0}, AnimateCase{9, 1}, AnimateCase{3, 3}, AnimateCase{4, 0}));

TEST_F(FrameAnimationTest, ResetRestartsAOneShotFromTheClock) {
    FrameAnimation anim;
    anim.Init(Frames(8), 16, false);
    // The eight frames last 0.5 s, so one second is past the end.
    runtime->Frame(1.0);
    ASSERT_TRUE(anim.IsFinished());
    anim.Reset();
    EXPECT_FLOAT_EQ(anim.startTime, Time::time());
    EXPECT_FALSE(anim.IsFinished());
    anim.UpdateAnimation(renderer);
    EXPECT_EQ(Shown(), 0);
}

TEST_F(FrameAnimationTest, InitKeepsOffsetIndexAndClockChoice) {
    FrameAnimation anim;
    anim.offset = 0.3f;
    anim.index = 5;
    anim.useRealTime = true;
    // The clock choice, the fourth argument, is left out here, so useRealTime must stay as it was
    // set.
    anim.Init(Frames(4), 12, true);
    EXPECT_FLOAT_EQ(anim.offset, 0.3f);
    EXPECT_EQ(anim.index, 5);
    EXPECT_TRUE(anim.useRealTime);
}

// While the game is paused scene time stands still; the transitions run on real time.
TEST_F(FrameAnimationTest, RealTimeClockRunsThroughAPause) {
    runtime->Frame(1.0);
    // From here a frame moves only real time on. Both clocks advance by the seconds given to
    // Frame, so the test need not wait.
    runtime->setTimeScale(0);
    runtime->Frame(1.0);
    ASSERT_FLOAT_EQ(Time::time(), 1.0f);
    ASSERT_FLOAT_EQ(Time::realtimeSinceStartup(), 2.0f);

    FrameAnimation onScene, onReal;
    // The fourth argument picks the clock that stamps startTime, so two animations started at the
    // same moment hold 1 s and 2 s.
    onScene.Init(Frames(4), 12, true, false);
    onReal.Init(Frames(4), 12, true, true);
    EXPECT_FLOAT_EQ(onScene.startTime, 1.0f);
    EXPECT_FLOAT_EQ(onReal.startTime, 2.0f);

    // The scale is still 0: real time gains 0.25 * 12 = 3 frames, the scene clock none.
    runtime->Frame(0.25);
    onScene.UpdateAnimation();
    onReal.UpdateAnimation();
    EXPECT_EQ(onScene.getIndex(), 0);
    EXPECT_EQ(onReal.getIndex(), 3);
}

}  // namespace
}  // namespace soar
