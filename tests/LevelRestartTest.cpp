// A restart spreads the level's start over the frames its cover already takes: by the first frame
// the cover lets anything through, the chunks in view, their colliders and the picture are those of
// a level built whole in one frame; and a scene change asked for while the spread runs loses nothing.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/GameController.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/TileMap.h"
#include "platform/InputScript.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "player/PlayerController.h"
#include "screens/SceneNames.h"
#include "screens/Scenes.h"
#include "screens/TransitionController.h"

namespace soar {
namespace {

constexpr std::uint64_t kLevelDraw = 4242;

TransitionController* Cover(Runtime& rt) { return rt.scene().FindBehaviour<TransitionController>(); }

// Whether the cover of the scene lets anything of it through this frame: a revealing frame with a
// clear pixel (the first ones are closed tiles).
bool SeeThrough(Runtime& rt) {
    TransitionController* t = Cover(rt);
    if (!t) return true;
    if (t->state != TransitionController::State::FadeOut) return t->state == TransitionController::State::None;
    const int i = t->transitionOut.getIndex();
    if (i < 0 || i >= static_cast<int>(t->outSprites.size())) return true;
    for (std::uint32_t px : t->outSprites[static_cast<std::size_t>(i)]->pixels)
        if ((px >> 24) == 0) return true;
    return false;
}

// What a player meets at one moment.
struct LevelPicture {
    std::string chunks;
    std::vector<int> colliders;
    std::size_t fixtures = 0;
    std::vector<std::uint32_t> pixels;
};

LevelPicture Picture(Runtime& rt) {
    LevelPicture p;
    LevelController* level = LevelController::instance;
    if (!level || !level->player) return p;
    std::ostringstream chunks;
    chunks << level->chunks.size() << " chunks, " << level->chunkToLoad << " drawn, doves up to "
           << level->maxChunkListIndex << ";";
    for (std::size_t k = 0; k < level->chunks.size(); ++k) {
        Object* c = level->chunks[k];
        if (!c || !c->activeSelf()) continue;
        const Vec3 at = c->position();
        chunks << " " << k << ":" << c->name << "@" << at.x << "," << at.y;
    }
    p.chunks = chunks.str();
    // Every collider around the bird, counted on a grid finer than a cell, over more than the view.
    Physics& physics = rt.scene().physics();
    const Vec2 bird = level->player->object().position().xy();
    for (float x = bird.x - 3.5f; x <= bird.x + 3.5f; x += 0.04f)
        for (float y = bird.y - 1.6f; y <= bird.y + 1.6f; y += 0.04f)
            p.colliders.push_back(static_cast<int>(physics.OverlapPointAll({x, y}).size()));
    p.fixtures = static_cast<std::size_t>(physics.fixtureCount());
    int w = 0, h = 0;
    EXPECT_TRUE(rt.ReadFrame(false, p.pixels, w, h));
    return p;
}

void ExpectSame(const LevelPicture& spread, const LevelPicture& whole, const std::string& when) {
    EXPECT_EQ(spread.chunks, whole.chunks) << when;
    EXPECT_EQ(spread.fixtures, whole.fixtures) << when;
    ASSERT_EQ(spread.colliders.size(), whole.colliders.size()) << when;
    std::size_t differ = 0;
    for (std::size_t i = 0; i < spread.colliders.size(); ++i) differ += spread.colliders[i] != whole.colliders[i];
    EXPECT_EQ(differ, 0u) << when << ": points whose colliders differ";
    ASSERT_EQ(spread.pixels.size(), whole.pixels.size()) << when;
    differ = 0;
    for (std::size_t i = 0; i < spread.pixels.size(); ++i) differ += spread.pixels[i] != whole.pixels[i];
    EXPECT_EQ(differ, 0u) << when << ": pixels that differ";
}

class LevelRestart : public testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        runtime = std::make_unique<Runtime>(test::HeadlessOptions(dir.path()));
        std::string error;
        ASSERT_TRUE(runtime->resources().LoadSprites(error)) << error;
        RegisterScenes(*runtime);
    }
    void TearDown() override {
        runtime.reset();
        test::ResetSingletons();
    }
    void Frame() { runtime->Frame(1.0 / 60); }
    /// Runs frames until the scene is replaced; the next frame is the new scene's first.
    bool UntilSwapped(int limit = 300) {
        const Scene* from = &runtime->scene();
        for (int i = 0; i < limit; ++i) {
            Frame();
            if (&runtime->scene() != from) return true;
        }
        return false;
    }
    /// The level the same draw gives, built whole in its first frame, after `frames` frames.
    LevelPicture WholeLevel(int frames) {
        runtime.reset();
        test::ResetSingletons();
        runtime = std::make_unique<Runtime>(test::HeadlessOptions(wholeDir.path()));
        std::string error;
        EXPECT_TRUE(runtime->resources().LoadSprites(error)) << error;
        RegisterScenes(*runtime);
        runtime->LoadScene(SceneNames::Level);
        runtime->ApplySceneChange();
        runtime->scene().FindBehaviour<LevelController>()->spreadStart = false;
        Random::Seed(kLevelDraw);
        for (int i = 0; i < frames; ++i) Frame();
        return Picture(*runtime);
    }
    /// Frames until the cover opens (`open`) or first lets anything through; 0 when it never does.
    int UntilCoverOpens(bool open) {
        for (int i = 1; i <= 120; ++i) {
            Frame();
            if (open ? Cover(*runtime)->state == TransitionController::State::None : SeeThrough(*runtime)) return i;
        }
        return 0;
    }

    test::TempDir dir, wholeDir;
    std::unique_ptr<Runtime> runtime;
};

// The first frame that shows anything, and the frame the cover is gone, of a restart at 1/60 s frames.
class RestartPicture : public LevelRestart, public testing::WithParamInterface<bool> {};

TEST_P(RestartPicture, MatchesALevelBuiltWhole) {
    const bool open = GetParam();
    runtime->LoadScene(SceneNames::Level);
    runtime->ApplySceneChange();
    for (int i = 0; i < 90; ++i) Frame();
    ASSERT_NE(LevelController::instance, nullptr);
    LevelController::instance->Restart();
    ASSERT_TRUE(UntilSwapped());
    // The new level draws its chunks with the same seed as the one built whole below.
    Random::Seed(kLevelDraw);
    const int frames = UntilCoverOpens(open);
    ASSERT_GT(frames, 0) << "the cover never opened";
    LevelPicture spread = Picture(*runtime);
    LevelController* level = LevelController::instance;
    ASSERT_NE(level, nullptr);
    // The spread is real: chunks are still owed when the view first shows, and all are made once the
    // cover has opened, before the bird may leave its pad.
    if (open) EXPECT_EQ(level->PendingCopies(), 0u);
    else EXPECT_GT(level->PendingCopies(), 0u);
    LevelPicture whole = WholeLevel(frames);
    ExpectSame(spread, whole, open ? "cover open" : "first frame through the cover");
}

INSTANTIATE_TEST_SUITE_P(Frames, RestartPicture, testing::Values(false, true));

// Every chunk of the opening line is copied in the end, and the run goes on as the whole build's.
TEST_F(LevelRestart, SpreadCatchesUpWithTheWholeBuild) {
    runtime->LoadScene(SceneNames::Level);
    runtime->ApplySceneChange();
    Random::Seed(kLevelDraw);
    for (int i = 0; i < 150; ++i) Frame();
    LevelController* level = LevelController::instance;
    ASSERT_NE(level, nullptr);
    EXPECT_EQ(level->PendingCopies(), 0u);
    std::string spread;
    for (Object* c : level->chunks) {
        ASSERT_NE(c, nullptr);
        spread += c->name + "@" + std::to_string(c->position().x) + " ";
    }
    WholeLevel(150);
    std::string whole;
    for (Object* c : LevelController::instance->chunks) whole += c->name + "@" + std::to_string(c->position().x) + " ";
    EXPECT_EQ(spread, whole);
}

// A leave asked for while copies are still owed: the next scene comes, and the
// library, the kept opening chunk and the progress stay.
struct LeaveCase {
    const char* what;
    /// Frames of the new level run before the leave, its first included.
    int framesIn;
    bool toTitle;
};

class LeaveDuringSpread : public LevelRestart, public testing::WithParamInterface<LeaveCase> {};

TEST_P(LeaveDuringSpread, LosesNothing) {
    const LeaveCase& c = GetParam();
    runtime->LoadScene(SceneNames::Level);
    runtime->ApplySceneChange();
    for (int i = 0; i < 60; ++i) Frame();
    ASSERT_NE(ChunksManager::instance, nullptr);
    const std::size_t library = ChunksManager::instance->chunksDef.size();
    ASSERT_GT(library, 0u);
    GameController::instance->SetBestScore(GameController::instance->GetBestScore() + 7);
    const int best = GameController::instance->GetBestScore();

    LevelController::instance->Restart();
    ASSERT_TRUE(UntilSwapped());
    for (int i = 0; i < c.framesIn; ++i) Frame();
    LevelController* level = LevelController::instance;
    ASSERT_NE(level, nullptr);
    ASSERT_GT(level->PendingCopies(), 0u) << "the spread is over before the leave";
    if (c.toTitle) level->Exit();
    else level->Restart();
    ASSERT_TRUE(UntilSwapped()) << c.what;
    for (int i = 0; i < 3; ++i) Frame();
    EXPECT_EQ(runtime->scene().name(), c.toTitle ? SceneNames::TitleScreen : SceneNames::Level) << c.what;

    ASSERT_NE(ChunksManager::instance, nullptr) << c.what;
    EXPECT_EQ(ChunksManager::instance->chunksDef.size(), library) << c.what;
    EXPECT_NE(ChunksManager::instance->firstChunk, nullptr) << c.what;
    for (auto& t : ChunksManager::instance->chunksDef) EXPECT_FALSE(t->activeSelf()) << c.what;
    EXPECT_EQ(GameController::instance->GetBestScore(), best) << c.what;

    // And the next level is whole when its cover opens.
    if (c.toTitle) {
        runtime->LoadScene(SceneNames::Level);
        Frame();
    }
    for (int i = 0; i < 120 && (!LevelController::instance || !SeeThrough(*runtime)); ++i) Frame();
    level = LevelController::instance;
    ASSERT_NE(level, nullptr) << c.what;
    ASSERT_TRUE(level->loadError.empty()) << level->loadError;
    const float px = level->player->object().position().x;
    float a = 0;
    for (std::size_t k = 0; k < level->chunks.size(); ++k) {
        Object* chunk = level->chunks[k];
        const float end = a + (chunk ? LevelController::ChunkLength(*LevelController::ActiveMap(*chunk)) : 0);
        if (px >= a - LevelController::kNearDistance && px <= end + LevelController::kNearDistance) {
            ASSERT_NE(chunk, nullptr) << c.what << ": chunk " << k << " near the bird is not built";
            EXPECT_TRUE(chunk->activeSelf()) << c.what << ", chunk " << k;
        }
        if (!chunk) break;
        a = end;
    }
}

INSTANTIATE_TEST_SUITE_P(Leaves, LeaveDuringSpread,
                         testing::Values(LeaveCase{"restart in the level's first frame", 1, false},
                                         LeaveCase{"restart a few frames in", 4, false},
                                         LeaveCase{"quit to the title in the first frame", 1, true},
                                         LeaveCase{"quit to the title halfway through the copies", 8, true}));

}  // namespace
}  // namespace soar
