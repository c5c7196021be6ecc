// An animated tile shows the frame of the scene clock on every frame, as a plain frame animation
// started with it does, though its frame is picked when drawn rather than in a frame hook.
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

TEST_P(AnimatedTile, ShowsTheClocksFrameEveryFrameWhateverItsSpriteWasSetTo) {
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
        // A stale sprite left in the renderer never shows while the loop runs.
        if (f % 5 == 3) tile->sprite = nullptr;
        game.runtime->Frame(c.frameTime);
        ASSERT_NE(tile->Shown(), nullptr) << "frame " << f;
        ASSERT_EQ(tile->Shown(), witness->sprite) << "frame " << f;
        changes += f > 0 && tile->Shown() != last;
        last = tile->Shown();
    }
    // A clock step can fall twice on one frame or skip one in float time, so only half are counted on.
    EXPECT_GE(changes, static_cast<int>(240 * c.frameTime * c.fps) / 2) << "the tile must animate";
}

INSTANTIATE_TEST_SUITE_P(Clocks, AnimatedTile,
                         testing::Values(ClockCase{8, 1 / 60.0}, ClockCase{8, 1 / 144.0}, ClockCase{12, 1 / 30.0},
                                         ClockCase{60, 1 / 60.0}));

// Copies a tile in its frame hook and removes the tile, as a level object made mid-run would be.
struct Copier : BehaviourOf<Copier> {
    Object* source = nullptr;
    Object* copy = nullptr;
    int framesLeft = 0;
    void Update() override {
        if (!source || framesLeft-- > 0) return;
        copy = &object().scene()->Instantiate(*source);
        object().scene()->Destroy(*source);
        source = nullptr;
    }
};

// A copy of a tile that already loops, made later in the run, shows what it was copied with until it
// starts, then runs its own clock from its own start, and lives on when its source is gone.
TEST(AnimatedTileCopy, StartsItsOwnClockAndOutlivesItsSource) {
    std::vector<std::unique_ptr<Sprite>> owned;
    SpriteArray frames;
    for (int i = 0; i < 3; ++i) {
        owned.push_back(std::make_unique<Sprite>());
        frames.push_back(owned.back().get());
    }
    Copier* copier = nullptr;
    test::HeadlessGame game([&](Scene& s) {
        Object& tile = s.CreateObject("tile");
        tile.AddSpriteRenderer(frames[0]);
        auto& anim = tile.AddBehaviour<TileAnimation>();
        anim.sprites = frames;
        anim.framesPerSecond = 8;
        copier = &s.CreateObject("copier").AddBehaviour<Copier>();
        copier->source = &tile;
        // Off the tile's phase: 0.35 s is most of three frames of 8 a second.
        copier->framesLeft = 21;
    });
    const double frame = 1 / 60.0;
    while (!copier->copy) game.runtime->Frame(frame);
    // The tile is gone and the copy has not started: this is what the frame draws.
    Object& copy = *copier->copy;
    EXPECT_EQ(copy.renderer()->Shown(), frames[0]);
    Scene& scene = game.runtime->scene();
    Object& witness = scene.CreateObject("witness");
    witness.AddSpriteRenderer(frames[0]);
    auto& plain = witness.AddBehaviour<Witness>();
    plain.sprites = frames;
    plain.fps = 8;
    int changes = 0;
    const Sprite* last = nullptr;
    for (int f = 0; f < 120; ++f) {
        game.runtime->Frame(frame);
        ASSERT_EQ(copy.renderer()->Shown(), witness.renderer()->sprite) << "frame " << f;
        changes += f > 0 && copy.renderer()->Shown() != last;
        last = copy.renderer()->Shown();
    }
    EXPECT_GE(changes, 8) << "the copy must animate";
}

}  // namespace
}  // namespace soar
