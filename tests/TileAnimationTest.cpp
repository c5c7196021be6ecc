// An animated tile shows the frame of the scene clock on every frame, as a plain frame animation
// started with it does, even where it reuses the sprite of a frame that showed the same step.
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

#include "TestSupport.h"
#include "core/FrameAnimation.h"
#include "level/TileAnimation.h"
#include "platform/Resources.h"
#include "platform/Scene.h"

namespace soar {
namespace {

// A frame animation driven straight from Update, started in the same frame as the tile.
struct Witness : BehaviourOf<Witness> {
    SpriteArray sprites;
    float fps = 0;
    FrameAnimation animation;
    void Start() override { animation.Init(sprites, fps, true); }
    void Update() override { animation.UpdateAnimation(*object().renderer()); }
};

struct ClockCase {
    float fps;
    /// Seconds of each frame.
    double frameTime;
};

void PrintTo(const ClockCase& c, std::ostream* os) { *os << c.fps << " fps at " << 1 / c.frameTime << " frames a second"; }

class AnimatedTile : public testing::TestWithParam<ClockCase> {};

TEST_P(AnimatedTile, ShowsTheClocksFrameEveryFrameAndPutsBackAnotherWrite) {
    const ClockCase c = GetParam();
    std::vector<std::unique_ptr<Sprite>> owned;
    SpriteArray frames;
    for (int i = 0; i < 3; ++i) {
        owned.push_back(std::make_unique<Sprite>());
        frames.push_back(owned.back().get());
    }
    SpriteRenderer* tile = nullptr;
    SpriteRenderer* witness = nullptr;
    test::HeadlessGame game([&](Scene& s) {
        Object& t = s.CreateObject("tile");
        tile = &t.AddSpriteRenderer(frames[0]);
        auto& anim = t.AddBehaviour<TileAnimation>();
        anim.sprites = frames;
        anim.framesPerSecond = c.fps;
        Object& w = s.CreateObject("witness");
        witness = &w.AddSpriteRenderer(frames[0]);
        auto& plain = w.AddBehaviour<Witness>();
        plain.sprites = frames;
        plain.fps = c.fps;
    });
    int changes = 0;
    const Sprite* last = nullptr;
    for (int f = 0; f < 240; ++f) {
        // Another writer's sprite lasts until the tile's next frame, as when it set its sprite every frame.
        if (f % 5 == 3) tile->sprite = nullptr;
        game.runtime->Frame(c.frameTime);
        ASSERT_EQ(tile->sprite, witness->sprite) << "frame " << f;
        changes += f > 0 && tile->sprite != last;
        last = tile->sprite;
    }
    // A clock step can fall twice on one frame or skip one in float time, so only half are counted on.
    EXPECT_GE(changes, static_cast<int>(240 * c.frameTime * c.fps) / 2) << "the tile must animate";
}

INSTANTIATE_TEST_SUITE_P(Clocks, AnimatedTile,
                         testing::Values(ClockCase{8, 1 / 60.0}, ClockCase{8, 1 / 144.0}, ClockCase{12, 1 / 30.0},
                                         ClockCase{60, 1 / 60.0}));

}  // namespace
}  // namespace soar
