// A restart spreads the level's start over the frames its cover already takes: by the first frame
// the cover lets anything through, the chunks in view, their colliders and the picture are those of
// a level built whole in one frame; and a scene change asked for while the spread runs loses nothing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/GameController.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/TemplateLibrary.h"
#include "level/TileMap.h"
#include "platform/InputScript.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "player/PlayerController.h"
#include "screens/SceneNames.h"
#include "screens/Scenes.h"
#include "screens/TitleScreenController.h"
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


// What a chunk template holds, as text: its maps, its placed tiles and its objects, all the way down.
void Describe(const Object& o, std::ostringstream& out, int depth = 0) {
    out << std::string(static_cast<std::size_t>(depth), ' ') << o.name << " @" << o.localPosition().x << ","
        << o.localPosition().y << "," << o.localPosition().z << " r" << o.localRotation() << " s"
        << o.localScale().x << "," << o.localScale().y << (o.activeSelf() ? " on" : " off") << " layer " << o.layer;
    if (const SpriteRenderer* r = o.renderer()) out << " sprite " << (r->sprite ? r->sprite->name : "-");
    out << " colliders " << o.colliders().size() << " behaviours " << o.behaviours().size() << "\n";
    for (const auto& b : o.behaviours()) {
        const auto* m = dynamic_cast<const TileMap*>(b.get());
        if (!m) continue;
        out << "  map " << m->width << "x" << m->height << " difficulty " << m->difficulty << " entrance "
            << m->entrancePosition.x << "," << m->entrancePosition.y << " exit " << m->exitPosition.x << ","
            << m->exitPosition.y << " z " << m->zOffset << " records " << m->tileRecords.size() << " birds";
        for (const Vec3& p : m->birdsPosition) out << " " << p.x << "," << p.y;
        out << "\n";
    }
    for (const PlacedTile& t : o.placedTiles())
        out << "  tile " << (t.tmpl ? t.tmpl->name : "-") << " " << t.position.x << "," << t.position.y << ","
            << t.position.z << " r" << t.rotation << " before " << t.childrenBefore << (t.colliders ? " solid" : "")
            << (t.uprightChildren ? " upright" : "") << "\n";
    for (const auto& c : o.children()) Describe(*c, out, depth + 1);
}

std::vector<std::string> DescribeLibrary(const ChunksManager& cm) {
    std::vector<std::string> out;
    for (const auto& c : cm.chunksDef) {
        std::ostringstream text;
        Describe(*c, text);
        out.push_back(text.str());
    }
    return out;
}

// The library made a slice at a time holds what the library made at once holds, chunk for chunk.
TEST_F(LevelRestart, LibraryBuiltInSlicesEqualsOneBuiltAtOnce) {
    ChunksManager sliced;
    int slices = 0;
    std::size_t before = 0;
    while (!sliced.LoadSlice(3'000)) {
        ++slices;
        ASSERT_LT(slices, 1'000) << "the slices never end";
        // No slice builds nothing, and none builds all that is left but the last.
        EXPECT_GE(sliced.SlicedChunks(), before);
        before = sliced.SlicedChunks();
    }
    ASSERT_TRUE(sliced.chunksLoaded) << sliced.error;
    EXPECT_GT(slices, 10);

    ChunksManager whole;
    LevelController level;
    TemplateLibrary table;
    std::string error;
    ASSERT_TRUE(table.Load(runtime->resources(), TemplateLibrary::kPath, error)) << error;
    level.tilePrefabs = table.templates;
    ASSERT_TRUE(whole.LoadChunks(level)) << whole.error;

    const std::vector<std::string> a = DescribeLibrary(sliced), b = DescribeLibrary(whole);
    ASSERT_EQ(a.size(), b.size());
    ASSERT_GT(a.size(), 10u);
    for (std::size_t i = 0; i < a.size(); ++i) EXPECT_EQ(a[i], b[i]) << "chunk " << i;
    // The sliced library's tiles draw from the table it was built with, which it keeps.
    ASSERT_FALSE(sliced.tileTemplates.empty());
    for (const auto& c : sliced.chunksDef)
        for (const PlacedTile& t : c->placedTiles())
            EXPECT_TRUE(std::any_of(sliced.tileTemplates.begin(), sliced.tileTemplates.end(),
                                    [&](const auto& tmpl) { return tmpl.get() == t.tmpl; }));
}

// A library that cannot be built fails its slices once and names why; a level tries it again whole.
TEST_F(LevelRestart, LibraryThatCannotBeBuiltStopsItsSlices) {
    ChunksManager cm;
    const std::filesystem::path data = dir.path() / "broken";
    std::filesystem::create_directories(data);
    const std::filesystem::path shipped = runtime->options().dataDir;
    for (const char* part : {"levels", "templates", "settings.json"})
        std::filesystem::copy(shipped / part, data / part, std::filesystem::copy_options::recursive);
    std::ofstream(data / "levels" / "chunks" / "chunks.xml") << "<chunks><level w=\"3\" h=\"x\"/></chunks>";
    runtime.reset();
    test::ResetSingletons();
    RuntimeOptions o = test::HeadlessOptions(dir.path());
    o.dataDir = data.string();
    runtime = std::make_unique<Runtime>(o);
    EXPECT_FALSE(cm.LoadSlice());  // the table
    EXPECT_FALSE(cm.LoadSlice());  // the file
    EXPECT_TRUE(cm.LoadSlice());
    EXPECT_FALSE(cm.chunksLoaded);
    EXPECT_NE(cm.error.find("chunk 1"), std::string::npos) << cm.error;
    EXPECT_TRUE(cm.LoadSlice()) << "a failed library is not built again every frame";
    LevelController level;
    cm.error.clear();
    EXPECT_FALSE(cm.LoadChunks(level));
    EXPECT_NE(cm.error.find("chunk 1"), std::string::npos) << cm.error;
}

// The title screen builds the library while it is shown; a run started before the library is whole
// finishes it, and its first picture is that of a level built whole in one frame.
struct TitleCase {
    const char* what;
    /// Frames of the title before play is pressed.
    int titleFrames;
    /// Whether the title has built the whole library by the time the level's scene is made.
    bool wholeOnTheTitle;
    /// Through the play button (its cover plays first), or a level loaded at once.
    bool playButton;
};

class LibraryOnTheTitle : public LevelRestart, public testing::WithParamInterface<TitleCase> {};

TEST_P(LibraryOnTheTitle, FirstRunIsWhole) {
    const TitleCase& c = GetParam();
    runtime->LoadScene(SceneNames::TitleScreen);
    runtime->ApplySceneChange();
    std::vector<std::size_t> built;
    for (int i = 0; i < c.titleFrames; ++i) {
        Frame();
        ASSERT_NE(ChunksManager::instance, nullptr);
        built.push_back(ChunksManager::instance->SlicedChunks());
    }
    ChunksManager* cm = ChunksManager::instance;
    ASSERT_NE(cm, nullptr);
    // A slice a frame: the library grows over many frames, never all in one.
    for (std::size_t i = 1; i < built.size(); ++i) {
        EXPECT_GE(built[i], built[i - 1]) << "frame " << i;
        EXPECT_LT(built[i] - built[i - 1], 10u) << "frame " << i;
    }
    // The play button has the focus: Enter presses it.
    if (c.playButton) test::ScriptFromNextFrame(*runtime, "0 key tap Enter\n");
    else runtime->LoadScene(SceneNames::Level);
    for (int i = 0; i < 300 && runtime->scene().name() != SceneNames::Level; ++i) Frame();
    ASSERT_EQ(runtime->scene().name(), SceneNames::Level) << c.what;
    EXPECT_EQ(cm->chunksLoaded, c.wholeOnTheTitle) << c.what;
    Random::Seed(kLevelDraw);
    const int frames = UntilCoverOpens(true);
    ASSERT_GT(frames, 0) << "the cover never opened";
    ASSERT_NE(LevelController::instance, nullptr);
    ASSERT_TRUE(LevelController::instance->loadError.empty()) << LevelController::instance->loadError;
    ASSERT_TRUE(cm->chunksLoaded);
    EXPECT_EQ(cm, ChunksManager::instance) << "the title's library is the one the level keeps";
    EXPECT_EQ(LevelController::instance->tilePrefabs, cm->tileTemplates);
    const std::vector<std::string> library = DescribeLibrary(*cm);
    LevelPicture spread = Picture(*runtime);
    LevelPicture whole = WholeLevel(frames);
    ExpectSame(spread, whole, c.what);
    ASSERT_NE(ChunksManager::instance, nullptr);
    EXPECT_EQ(library, DescribeLibrary(*ChunksManager::instance)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(TitleFrames, LibraryOnTheTitle,
                         testing::Values(TitleCase{"a level loaded with the library half built", 3, false, false},
                                         TitleCase{"play in the title's first frame", 1, false, true},
                                         TitleCase{"play once the library is whole", 90, true, true}));

// Under a closed cover nothing of the scene beneath is drawn, and no frame of a scene change shows it:
// each one drawn so is the same, pixel for pixel, as drawn whole.
struct CoverCase {
    const char* what;
    bool toTitle;
    /// Widens the view after the start, past the cover's grid: then the cover hides nothing.
    bool viewPastTheGrid;
};

class CoveredFrames : public LevelRestart, public testing::WithParamInterface<CoverCase> {};

TEST_P(CoveredFrames, LookAsIfEverythingWereDrawn) {
    const CoverCase& c = GetParam();
    runtime->LoadScene(SceneNames::Level);
    runtime->ApplySceneChange();
    for (int i = 0; i < 60; ++i) Frame();
    ASSERT_NE(LevelController::instance, nullptr);
    if (c.viewPastTheGrid) runtime->scene().camera().orthographicSize *= 1.5f;
    if (c.toTitle) LevelController::instance->Exit();
    else LevelController::instance->Restart();
    int covered = 0, drawn = 0;
    for (int i = 0; i < 70; ++i) {
        Frame();
        Camera& cam = runtime->scene().camera();
        const float depth = cam.coverDepth;
        std::vector<std::uint32_t> skipped, whole;
        int w = 0, h = 0;
        ASSERT_TRUE(runtime->ReadFrame(false, skipped, w, h));
        cam.coverDepth = std::numeric_limits<float>::infinity();
        ASSERT_TRUE(runtime->ReadFrame(false, whole, w, h));
        cam.coverDepth = depth;
        ASSERT_EQ(skipped.size(), whole.size());
        std::size_t differ = 0;
        std::string where;
        for (std::size_t k = 0; k < skipped.size(); ++k)
            if (skipped[k] != whole[k]) {
                if (++differ <= 4) where += " (" + std::to_string(k % static_cast<std::size_t>(w)) + ", " + std::to_string(k / static_cast<std::size_t>(w)) + ")";
            }
        EXPECT_EQ(differ, 0u) << c.what << ", frame " << i << ": pixels that differ, as" << where << " of " << w << " x " << h;
        covered += std::isfinite(depth);
        if (std::isfinite(depth) && !c.viewPastTheGrid) {
            // A closed cover shows its frame's pixels alone: no seam between two tiles lets the scene through.
            TransitionController* t = Cover(*runtime);
            ASSERT_NE(t, nullptr);
            const Sprite* frame = t->tiles.front()->renderer()->sprite;
            std::size_t seam = 0;
            for (std::uint32_t px : whole)
                seam += std::find(frame->pixels.begin(), frame->pixels.end(), px) == frame->pixels.end();
            EXPECT_EQ(seam, 0u) << c.what << ", frame " << i << ": pixels of a closed cover not its own";
        }
        ++drawn;
    }
    // Both covers have closed frames: the old scene's last and the new one's first. A cover short of
    // the view closes all the same; the drawing then leaves the scene beneath it, as the pixels show.
    EXPECT_GE(covered, 6) << c.what;
    EXPECT_LT(covered, drawn) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Changes, CoveredFrames,
                         testing::Values(CoverCase{"restart", false, false}, CoverCase{"level to title", true, false},
                                         CoverCase{"restart, the old view past the grid", false, true}));

}  // namespace
}  // namespace soar
