// The run's chain of chunks: difficulty bands, placement end to end, streaming around the player,
// and the follower pool that puts doves on the chunks that come into view.
#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "core/GameController.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/TileMap.h"
#include "platform/Physics.h"
#include "platform/Random.h"
#include "player/BirdController.h"
#include "player/PlayerController.h"
#include "screens/DovesCounterController.h"
#include "services/GameServices.h"

namespace soar {
namespace {

// Left empty, entrance and exit coincide and the chunk takes just the one cell of 0.16 that is
// added to each length.
struct ChunkShape {
    Vec2 entrance;
    Vec2 exit;
    int difficulty = 0;
    std::vector<Vec3> slots;
};

/// A chunk as the library builds it: an object whose first tile map describes it.
void Describe(Object& chunk, const ChunkShape& shape) {
    auto& m = chunk.AddBehaviour<TileMap>();
    m.entrancePosition = shape.entrance;
    m.exitPosition = shape.exit;
    m.difficulty = shape.difficulty;
    for (const Vec3& s : shape.slots) m.birds.push_back({s});
    m.birdsPosition = shape.slots;
    // Three blank maps after the described one, so code that reads a map other than the first
    // misses the markers and slots.
    for (int i = 0; i < 3; ++i) chunk.AddBehaviour<TileMap>();
}

// A disabled level and player in a small headless scene. Tests fill level->chunks by hand with
// AddChunk, or fill level->chunksDef with LibraryChunk and let the level draw, then call the
// level's steps directly and look at which chunks and doves are active.
class LevelStreaming : public testing::Test {
protected:
    LevelStreaming()
        : game([](Scene& s) {
              // Inside the scene builder, so old instances are gone before this scene's
              // GameController is created.
              test::ResetSingletons();
              GameController::Create(s);
          }) {
        Scene& s = game.scene();
        Object& levelObject = s.CreateObject("Level");
        level = &levelObject.AddBehaviour<LevelController>();
        // The test drives the level's steps itself.
        level->enabled = false;
        Object& p = s.CreateObject("Player");
        player = &p.AddBehaviour<PlayerController>();
        player->enabled = false;
        level->player = player;
        level->birdPrefab = Follower("dove");
        game.Step();
    }

    // Without gravity and with its controller off, a follower stays where the level puts it and
    // stays active until a test hides it.
    static std::shared_ptr<Object> Follower(const std::string& name) {
        auto f = std::make_shared<Object>(name);
        f->AddBody().setGravityScale(0);
        f->AddBehaviour<BirdController>().enabled = false;
        return f;
    }

    // Adds the chunk to the line hidden and without placing it. That is enough for tests of
    // showing and hiding, which go by summed lengths; a test that checks positions calls
    // PlaceChunk or sets them itself.
    Object& AddChunk(const ChunkShape& shape) {
        Object& c = game.scene().CreateObject("Chunk");
        Describe(c, shape);
        c.SetActive(false);
        level->chunks.push_back(&c);
        return c;
    }

    std::shared_ptr<Object> LibraryChunk(int difficulty, Vec2 exit = {0.8f, 0}) {
        auto c = std::make_shared<Object>("d" + std::to_string(difficulty));
        Describe(*c, {{0, 0}, exit, difficulty, {}});
        c->SetActive(false);
        // chunksDef takes a plain pointer, so this list is what keeps the template alive for the
        // rest of the test.
        library.push_back(c);
        level->chunksDef.push_back(c.get());
        return c;
    }

    void PlayerAt(float x) { player->object().setPosition({x, 0, 0}); }

    // In pool order, not in order of position or of showing.
    std::vector<Object*> Shown() const {
        std::vector<Object*> out;
        for (Object* b : level->birdPool)
            if (b->activeSelf()) out.push_back(b);
        return out;
    }

    test::HeadlessGame game;
    LevelController* level = nullptr;
    PlayerController* player = nullptr;
    std::vector<std::shared_ptr<Object>> library;
};

// The cases sit on both sides of each change: 5 and 6, 9 and 10, 12 and 13. Index 500 shows that
// the last band has no end.
struct BandCase {
    int index, low, high;
};

class DifficultyBand : public testing::TestWithParam<BandCase> {};

TEST_P(DifficultyBand, OfSelectionIndex) {
    // Starting at -1, a value no band uses, shows that both outputs are written.
    int low = -1, high = -1;
    LevelController::GetBandForIndex(GetParam().index, low, high);
    EXPECT_EQ(low, GetParam().low);
    EXPECT_EQ(high, GetParam().high);
}

INSTANTIATE_TEST_SUITE_P(Cases, DifficultyBand,
                         testing::Values(BandCase{0, 0, 3}, BandCase{5, 0, 3}, BandCase{6, 3, 6}, BandCase{9, 3, 6},
                                         BandCase{10, 4, 7}, BandCase{12, 4, 7}, BandCase{13, 5, 10},
                                         BandCase{500, 5, 10}));

TEST_F(LevelStreaming, ChoiceDrawsEveryCandidateOfTheBandAndNothingElse) {
    // -1 and 11 lie outside every band and must never be drawn. Both ends of a band count:
    // selection 6 takes 3 and 6 as well as 4.
    for (int d : {-1, 0, 3, 4, 6, 7, 10, 11}) LibraryChunk(d);
    Random::Seed(7);
    const std::pair<int, std::set<int>> expected[] = {{0, {0, 3}}, {6, {3, 4, 6}}, {10, {4, 6, 7}}, {13, {6, 7, 10}}};
    for (auto& [index, difficulties] : expected) {
        std::set<int> drawn;
        // With at most three candidates, 300 draws make it practically certain that each comes up.
        for (int n = 0; n < 300; ++n) {
            std::string error;
            Object* c = level->GetChunkForIndex(index, error);
            ASSERT_TRUE(c) << error;
            drawn.insert(LevelController::ActiveMap(*c)->difficulty);
        }
        EXPECT_EQ(drawn, difficulties) << "index " << index;
    }
}

// The level draws from a generator of its own, seeded with the level's seed: the shared generator's
// draws in between (effects, doves, at whatever frame rate) leave the run's chunks as they are.
TEST_F(LevelStreaming, EachChoiceIsOneWholeNumberDrawnFromTheLevelsOwnGenerator) {
    for (int d : {0, 3, 4, 5, 7, 10}) LibraryChunk(d);
    // Candidates of each band in library order.
    const std::vector<std::vector<std::string>> bands = {
        {"d0", "d3"}, {"d3", "d4", "d5"}, {"d4", "d5", "d7"}, {"d5", "d7", "d10"}};
    // The same limits as GetBandForIndex, written out again so that the expected names don't come
    // from the code under test.
    auto band = [](int i) { return i <= 5 ? 0 : i <= 9 ? 1 : i <= 12 ? 2 : 3; };
    std::vector<std::string> expected, drawn;
    RandomStream reference(11);
    for (int i = 0; i < 40; ++i) {
        const auto& c = bands[band(i)];
        // The upper end of Range is exclusive, so the result is a valid index into the candidates.
        expected.push_back(c[static_cast<std::size_t>(reference.Range(0, static_cast<int>(c.size())))]);
    }
    // The same seed as the reference stream. One extra or missing draw per choice would shift the
    // names that follow.
    level->levelRandom.Seed(11);
    Random::Seed(3);
    for (int i = 0; i < 40; ++i) {
        std::string error;
        Object* c = level->GetChunkForIndex(i, error);
        ASSERT_TRUE(c) << error;
        drawn.push_back(c->name);
        // One to three draws from the shared generator between choices; if the level used that
        // generator, its sequence would no longer match the reference.
        for (int k = 0; k <= i % 3; ++k) Random::Value();
    }
    EXPECT_EQ(drawn, expected);
}

TEST_F(LevelStreaming, AnEmptyBandGivesNoChunkAndSaysWhich) {
    // Selection 6 needs a difficulty from 3 to 6. The level must return null and name the band,
    // not fall back on the chunk of difficulty 0.
    LibraryChunk(0);
    std::string error;
    EXPECT_EQ(level->GetChunkForIndex(6, error), nullptr);
    EXPECT_NE(error.find("from 3 to 6"), std::string::npos) << error;
    EXPECT_NE(error.find("levels/chunks/chunks"), std::string::npos) << error;
}

TEST_F(LevelStreaming, ChainPutsEachEntranceAtThePreviousExit) {
    Object& a = AddChunk({{0, 0.48f}, {1.6f, 0.96f}});
    Object& b = AddChunk({});
    Object& c = AddChunk({{0, 0.32f}, {0.64f, 0}});
    Object& d = AddChunk({});
    for (Object* o : level->chunks) {
        // Made active first, so that the check below shows PlaceChunk hiding it.
        o->SetActive(true);
        level->PlaceChunk(*o);
        EXPECT_FALSE(o->activeSelf());
    }
    // The run starts at height 0, so an entrance at 0.48 lowers the chunk by 0.48. Its exit then
    // lies at -0.48 + 0.96 = 0.48, the height at which the next chunk begins.
    EXPECT_EQ(a.position(), (Vec3{0, -0.48f, 0}));
    // L = 1.6 - 0 + 0.16 = 1.76; the exit is 0.48 above the entrance.
    EXPECT_NEAR(b.position().x, 1.76f, 1e-6);
    EXPECT_NEAR(b.position().y, 0.48f, 1e-6);
    // A chunk without markers takes one cell.
    EXPECT_NEAR(c.position().x, 1.92f, 1e-6);
    // The chunk without markers passes the height 0.48 on unchanged, and this entrance at 0.32
    // puts the chunk at 0.16.
    EXPECT_NEAR(c.position().y, 0.48f - 0.32f, 1e-6);
    // The length is 0.64 + 0.16 = 0.8, so the last chunk starts at 1.92 + 0.8 = 2.72. The exit at
    // 0 keeps the height at 0.16.
    EXPECT_NEAR(d.position().x, 1.92f + 0.8f, 1e-6);
    EXPECT_NEAR(d.position().y, 0.48f - 0.32f, 1e-6);
    EXPECT_NEAR(level->chunkPreviousExit, 0.48 - 0.32, 1e-6);
}

TEST_F(LevelStreaming, ChainSumsInDoublePrecision) {
    Object& a = AddChunk({{0, 0}, {1.6f, 0.16f}});
    // The coordinates are floats, widened before the cell is added in double; computed another
    // way, the expected sum would drift from the level's over 20000 steps.
    const double step = static_cast<double>(1.6f) + 0.16;
    // The same chunk can be placed again and again because only the two running sums matter here.
    for (int i = 0; i < 20000; ++i) level->PlaceChunk(a);
    // A single-precision sum is off by whole millimetres by now.
    EXPECT_NEAR(level->chunkPosition, 20000 * step, 1e-7);
    EXPECT_NEAR(level->chunkPreviousExit, 20000 * static_cast<double>(0.16f), 1e-7);
}

TEST_F(LevelStreaming, ChunksShowWithinThreeUnitsOfTheirStretch) {
    // Chunk 0 spans 0 to 12.5 and chunk 1 12.5 to 14; the rest follow.
    Object& c0 = AddChunk({{0, 0}, {12.34f, 0}});
    Object& c1 = AddChunk({{0, 0}, {1.34f, 0}});
    // Enough chunks ahead that the line doesn't have to grow, since this test has no library to
    // draw from; the size check at the end confirms it.
    for (int i = 0; i < 8; ++i) AddChunk({{0, 0}, {4.84f, 0}});
    PlayerAt(10);
    // From 10, chunk 1 begins 2.5 units ahead and shows, while chunk 2 begins at 14, 4 units
    // ahead, and stays hidden.
    level->UpdateLevelChunks();
    EXPECT_TRUE(c0.activeSelf());
    EXPECT_TRUE(c1.activeSelf());
    EXPECT_FALSE(level->chunks[2]->activeSelf());
    EXPECT_EQ(level->maxChunkListIndex, 1);
    PlayerAt(9.4f);
    // From 9.4 the start of chunk 1 at 12.5 is 3.1 units ahead, just out of reach.
    level->UpdateLevelChunks();
    EXPECT_TRUE(c0.activeSelf());
    EXPECT_FALSE(c1.activeSelf());
    PlayerAt(16);
    // Behind the player the end counts: chunk 0 ended 3.5 units back and hides, chunk 1 ended 2
    // units back and still shows.
    level->UpdateLevelChunks();
    EXPECT_FALSE(c0.activeSelf());
    EXPECT_TRUE(c1.activeSelf());
    EXPECT_EQ(level->chunks.size(), 10u);
}

TEST_F(LevelStreaming, TheRunningSumIsSinglePrecision) {
    // A template to copy, because showing the last chunk of the line makes the level add another.
    LibraryChunk(1);
    // Past 2^23 a single-precision sum cannot take half steps: every half-unit chunk after the
    // first long one starts and ends at 2^23, within reach of a player 3 units before it.
    AddChunk({{0, 0}, {8388608.f - 0.16f, 0}});
    for (int i = 0; i < 12; ++i) AddChunk({{0, 0}, {0.34f, 0}});
    PlayerAt(8388605.f);
    level->UpdateLevelChunks();
    // With an exact sum the last chunk would start 11 * 0.5 = 5.5 units past 2^23, 8.5 from the
    // player, and stay hidden.
    for (std::size_t k = 0; k < 13; ++k) EXPECT_TRUE(level->chunks[k]->activeSelf()) << k;
    EXPECT_EQ(level->maxChunkListIndex, 12);
}

TEST_F(LevelStreaming, DovesComeOnlyToAChunkThatWasHidden) {
    // The fixture doesn't fill the pool, so tests that expect doves do it first.
    level->InitBirdsPool();
    Object& c0 = AddChunk({{0, 0}, {0.84f, 0}, 0, {{0.16f, 0.32f, 0}}});
    Object& c1 = AddChunk({{0, 0}, {0.84f, 0}, 0, {{0.16f, 0.32f, 0}}});
    for (int i = 0; i < 8; ++i) AddChunk({{0, 0}, {4.84f, 0}});
    // Doves are put down relative to their chunk's position, so here the chunks need real
    // positions.
    for (Object* c : level->chunks) level->PlaceChunk(*c);
    // Something else has shown the first chunk already.
    c0.SetActive(true);
    PlayerAt(0);
    level->UpdateLevelChunks();
    EXPECT_TRUE(c0.activeSelf());
    EXPECT_TRUE(c1.activeSelf());
    EXPECT_EQ(level->maxChunkListIndex, 2);
    ASSERT_EQ(Shown().size(), 1u);
    // The one dove belongs to the second chunk, which starts at 1: its slot at 0.16 gives 1.16.
    // The first chunk was already active, so its slot stays empty.
    EXPECT_NEAR(Shown()[0]->position().x, 1 + 0.16f, 1e-6);
}

TEST_F(LevelStreaming, DovesComeOnlyTheFirstTimeAChunkShows) {
    level->InitBirdsPool();
    AddChunk({{0, 0}, {0.84f, 0}});
    Object& c1 = AddChunk({{0, 0}, {0.84f, 0}, 0, {{0.16f, 0.32f, 0}, {0.48f, 0.32f, 0}}});
    for (int i = 0; i < 8; ++i) AddChunk({{0, 0}, {4.84f, 0}});
    PlayerAt(0);
    level->UpdateLevelChunks();
    ASSERT_TRUE(c1.activeSelf());
    EXPECT_EQ(Shown().size(), 2u);
    // The doves go home, the player flies off and comes back.
    for (Object* b : Shown()) b->SetActive(false);
    PlayerAt(30);
    level->UpdateLevelChunks();
    EXPECT_FALSE(c1.activeSelf());
    PlayerAt(0);
    level->UpdateLevelChunks();
    EXPECT_TRUE(c1.activeSelf());
    EXPECT_TRUE(Shown().empty());
}

TEST_F(LevelStreaming, AChunkFarBehindIsGivenBackAndComesBackOnlyIfThePlayerTurnsBack) {
    level->InitBirdsPool();
    // One shape in two bands, so that every place of the run draws it.
    for (int difficulty : {3, 5}) {
        // Difficulty 3 serves the bands 0 to 3 and 3 to 6, and difficulty 5 serves 3 to 6, 4 to 7
        // and 5 to 10, so no selection comes up empty.
        auto tmpl = std::make_shared<Object>("slotted");
        Describe(*tmpl, {{0, 0}, {0.8f, 0}, difficulty, {{0.16f, 0.32f, 0}}});
        tmpl->SetActive(false);
        library.push_back(tmpl);
        level->chunksDef.push_back(tmpl.get());
    }
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(level->AddChunk());
    PlayerAt(0);
    level->UpdateLevelChunks();
    // A handle turns false once its object is destroyed, where a plain pointer would dangle.
    const Handle<Object> first = level->chunks[0];
    const Vec3 laid = first->position();
    const Vec3 next = level->chunks[1]->position();
    ASSERT_TRUE(first->activeSelf());
    // The chunks start at 0, 0.96, 1.92 and 2.88; the fifth, at 3.84, is out of reach.
    ASSERT_EQ(Shown().size(), 4u) << "a dove on each chunk that starts within three units";
    for (Object* b : Shown()) b->SetActive(false);

    // Hidden as it falls behind, kept while the player is still close, given back once it is far.
    for (float x = 0.5f; x <= 0.96f + LevelController::kReleaseDistance; x += 0.5f) {
        PlayerAt(x);
        level->UpdateLevelChunks();
    }
    EXPECT_EQ(level->chunks[0], first.get()) << "a chunk within reach of a turn is kept";
    // The distance counts from the end of the chunk, at 0.96. The next chunk ends at 1.92, so it
    // isn't due yet.
    PlayerAt(0.96f + LevelController::kReleaseDistance + 0.1f);
    level->UpdateLevelChunks();
    // Lets the removal finish before the handle is checked.
    game.Step();
    // The entry stays in the line as null, so the indexes of later chunks don't shift.
    EXPECT_EQ(level->chunks[0], nullptr);
    EXPECT_FALSE(first) << "its objects are gone";
    EXPECT_NE(level->chunks[1], nullptr) << "the next one, a chunk further on, is not far enough yet";
    ASSERT_NE(level->chunks[20], nullptr);
    EXPECT_NEAR(level->chunks[20]->position().x, 20 * 0.96f, 1e-4) << "the chain is laid as before";

    // Back where it lay: a fresh copy in the same place, and no doves a second time.
    for (Object* b : Shown()) b->SetActive(false);
    PlayerAt(0);
    level->UpdateLevelChunks();
    ASSERT_NE(level->chunks[0], nullptr);
    EXPECT_TRUE(level->chunks[0]->activeSelf());
    EXPECT_EQ(level->chunks[0]->name, "slotted");
    // Compared exactly: the copy must return to the recorded place, not to one worked out again
    // with a rounding difference.
    EXPECT_EQ(level->chunks[0]->position(), laid);
    EXPECT_EQ(level->chunks[1]->position(), next);
    EXPECT_TRUE(Shown().empty());
}

// Compares what the scene holds after about 100 chunk lengths with what it holds after about 700.
// Equal counts within a small margin mean that chunks are given back as fast as new ones are
// copied.
TEST_F(LevelStreaming, ALongRunHoldsNoMoreThanAShortOneAndStillMeetsItsFirstChunksAgain) {
    level->InitBirdsPool();
    // Chunks with what a real one gives back: an object with a sprite and a collider, and a dove slot.
    for (int difficulty : {3, 5}) {
        auto tmpl = std::make_shared<Object>("rock");
        Describe(*tmpl, {{0, 0}, {0.8f, 0}, difficulty, {{0.16f, 0.32f, 0}}});
        auto rock = std::make_unique<Object>("rock tile");
        rock->AddSpriteRenderer();
        rock->AddBoxCollider({0.16f, 0.16f});
        tmpl->AddChild(std::move(rock));
        tmpl->SetActive(false);
        library.push_back(tmpl);
        level->chunksDef.push_back(tmpl.get());
    }
    for (int i = 0; i < 30; ++i) ASSERT_TRUE(level->AddChunk());
    const Vec3 tenthLaid = level->chunks[10]->position();

    // Null entries are left out of chunks and renderers, while rendererList is the full length of
    // the list, so the two renderer figures show how many holes it has.
    struct Held {
        std::size_t chunks = 0, roots = 0, renderers = 0, rendererList = 0, bodied = 0, fixtures = 0;
    };
    auto held = [&] {
        Held h;
        for (Object* c : level->chunks) h.chunks += c != nullptr;
        Scene& s = game.scene();
        h.roots = s.roots().size();
        for (const SpriteRenderer* r : s.renderers()) h.renderers += r != nullptr;
        h.rendererList = s.renderers().size();
        h.bodied = s.bodied().size();
        h.fixtures = static_cast<std::size_t>(s.physics().fixtureCount());
        return h;
    };
    // Flown at 2.4 units a second in 1/60 s frames, the doves sent home as they wake.
    float x = 0;
    // x lives outside the lambda, so the second call flies on from where the first one stopped.
    // The step of 0.04 is 2.4 / 60.
    auto flyTo = [&](float to) {
        for (; x < to; x += 0.04f) {
            PlayerAt(x);
            level->UpdateLevelChunks();
            // Whole frames, so removals and the physics world keep up with the streaming.
            game.runtime->Frame(1.0 / 60);
            // Keeps the pool from running dry and active doves from piling up in the figures.
            for (Object* b : Shown()) b->SetActive(false);
        }
    };
    flyTo(100 * 0.96f);
    const Held shortRun = held();
    flyTo(700 * 0.96f);
    const Held longRun = held();
    // The line itself keeps one entry per chunk ever laid; only the objects behind those entries
    // are limited.
    ASSERT_GT(level->chunks.size(), 700u);
    // One chunk's worth of slack: the line may have just grown by one.
    EXPECT_LE(longRun.chunks, shortRun.chunks + 1) << "only the chunks near the player and ahead are held";
    EXPECT_LE(longRun.roots, shortRun.roots + 1);
    EXPECT_LE(longRun.renderers, shortRun.renderers + 2);
    // The list keeps the holes of removed sprites until they are half of it.
    EXPECT_LE(longRun.rendererList, 2 * longRun.renderers + 2);
    EXPECT_LE(longRun.bodied, shortRun.bodied + 2);
    EXPECT_LE(longRun.fixtures, shortRun.fixtures + 2);

    // Six hundred chunks back: the tenth is copied again where it lay, with its dove slot, and gives
    // no doves a second time.
    PlayerAt(tenthLaid.x + 0.4f);
    // A single jump, not a flight back, so the level has to restore the chunk without passing the
    // ones between.
    level->UpdateLevelChunks();
    game.runtime->Frame(1.0 / 60);
    ASSERT_NE(level->chunks[10], nullptr);
    EXPECT_TRUE(level->chunks[10]->activeSelf());
    EXPECT_EQ(level->chunks[10]->position(), tenthLaid);
    const TileMap* met = LevelController::ActiveMap(*level->chunks[10]);
    ASSERT_NE(met, nullptr);
    ASSERT_EQ(met->birdsPosition.size(), 1u);
    EXPECT_EQ(met->birdsPosition[0], (Vec3{0.16f, 0.32f, 0}));
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(level->chunks[600], nullptr) << "what lies between stays given back";
}

TEST_F(LevelStreaming, TheLineGrowsByOneChunkPerFrameNearItsEnd) {
    LibraryChunk(1);
    // Six chunks of 0.34 + 0.16 = 0.5 units end the line at 3, within reach of a player at 1, so
    // each update finds the end near.
    for (int i = 0; i < 6; ++i) level->PlaceChunk(AddChunk({{0, 0}, {0.34f, 0}}));
    const double end = level->chunkPosition;
    PlayerAt(1);
    for (std::size_t frame = 1; frame <= 3; ++frame) {
        level->UpdateLevelChunks();
        EXPECT_EQ(level->chunks.size(), 6 + frame);
        // Counts only the chunks drawn from the library, not the six added by hand.
        EXPECT_EQ(level->chunkToLoad, static_cast<int>(frame));
    }
    // Each new chunk is a copy of the template, hidden, laid at the end of the chain.
    Object& added = *level->chunks[6];
    EXPECT_NE(&added, library[0].get());
    EXPECT_EQ(added.name, "d1");
    EXPECT_NEAR(added.position().x, end, 1e-5);
    // A library chunk is 0.8 + 0.16 = 0.96 long, so the second new one starts that far after the
    // first.
    EXPECT_NEAR(level->chunks[7]->position().x, end + 0.96, 1e-5);
    EXPECT_FALSE(level->chunks[8]->activeSelf());
}

TEST_F(LevelStreaming, NothingStreamsOnceThePlayerIsAwake) {
    Object& c0 = AddChunk({{0, 0}, {0.84f, 0}});
    for (int i = 0; i < 8; ++i) AddChunk({{0, 0}, {0.84f, 0}});
    PlayerAt(0);
    // Awaking is the state in which FixedUpdate leaves the chunks alone; as soon as the state is
    // Flying, the same call shows them.
    player->state = PlayerController::PlayerState::Awaking;
    level->FixedUpdate();
    EXPECT_FALSE(c0.activeSelf());
    player->state = PlayerController::PlayerState::Flying;
    level->FixedUpdate();
    EXPECT_TRUE(c0.activeSelf());
}

TEST_F(LevelStreaming, NothingMoreHappensWhileTheReloadIsPending) {
    Object& c0 = AddChunk({{0, 0}, {0.84f, 0}});
    for (int i = 0; i < 8; ++i) AddChunk({{0, 0}, {0.84f, 0}});
    PlayerAt(0);
    // An operation that is merely set is enough: the level holds back for as long as asyncOp isn't
    // null.
    level->asyncOp = std::make_shared<AsyncOperation>();
    level->FixedUpdate();
    EXPECT_FALSE(c0.activeSelf());
    // Still -1, the value before any chunk has shown.
    EXPECT_EQ(level->maxChunkListIndex, -1);
    level->asyncOp.reset();
    level->FixedUpdate();
    EXPECT_TRUE(c0.activeSelf());
}

TEST_F(LevelStreaming, PoolCapsTheDovesAtFifteenInSlotOrder) {
    level->InitBirdsPool();
    ASSERT_EQ(level->birdPool.size(), 15u);
    EXPECT_TRUE(Shown().empty());
    EXPECT_EQ(level->GetAvailableBird(), level->birdPool[0]);
    ChunkShape shape{{0, 0}, {3.04f, 0}};
    // Twenty slots for fifteen doves, so the last five get none.
    for (int i = 0; i < 20; ++i) shape.slots.push_back({0.16f * i, 0.5f, 0});
    Object& c = AddChunk(shape);
    // Set by hand, because PlaceBirds is called directly and the chunk never goes through
    // PlaceChunk.
    c.setPosition({0, 0, 0});
    level->PlaceBirds(0);
    ASSERT_EQ(Shown().size(), 15u);
    for (int i = 0; i < 15; ++i) EXPECT_NEAR(level->birdPool[i]->position().x, 0.16f * i, 1e-6) << i;
    // With every follower out there is no free one; the result is null and no dove in use is taken
    // back.
    EXPECT_EQ(level->GetAvailableBird(), nullptr);
    // A follower that hides itself is the next one free, whatever its place in the pool.
    level->birdPool[9]->SetActive(false);
    level->birdPool[4]->SetActive(false);
    // Number 9 was freed first, but the search runs from the front of the pool and finds 4.
    EXPECT_EQ(level->GetAvailableBird(), level->birdPool[4]);
}

// Names must match exactly, capitals included: "Owl" and "eagle" both get the dove and no lift.
struct BirdCase {
    const char* selected;
    const char* templateName;
    float lift;
};

class FollowerKind : public LevelStreaming, public testing::WithParamInterface<BirdCase> {};

TEST_P(FollowerKind, TemplateAndLiftFollowTheSelectedBird) {
    // The names and the fields below are matched by position, so both lists must keep the same
    // order.
    const char* birds[] = {"owl",         "helicopter", "bee",    "bat",    "horse",    "chicken",
                           "pterodactyl", "pelican",    "parrot", "pigeon", "reindeer", "penguin"};
    std::shared_ptr<Object>* fields[] = {&level->owlPrefab,         &level->helicopterPrefab, &level->beePrefab,
                                         &level->batPrefab,         &level->horsePrefab,      &level->chickenPrefab,
                                         &level->pterodactylPrefab, &level->pelicanPrefab,    &level->parrotPrefab,
                                         &level->pigeonPrefab,      &level->reindeerPrefab,   &level->penguinPrefab};
    for (int i = 0; i < 12; ++i) *fields[i] = Follower(birds[i]);
    // Before InitBirdsPool, which fills the pool with copies for the bird selected at that moment.
    GameController::instance->SelectBird(GetParam().selected);
    level->InitBirdsPool();
    ASSERT_EQ(level->birdPool.size(), 15u);
    for (Object* b : level->birdPool) EXPECT_EQ(b->name, GetParam().templateName);
    EXPECT_EQ(level->GetBirdOffset(), (Vec2{0, GetParam().lift}));

    // A slot at (0.32, 0.8) of a chunk at (10, -0.48).
    Object& c = AddChunk({{0, 0}, {20, 0}, 0, {{0.32f, 0.8f, 0}}});
    c.setPosition({10, -0.48f, 0});
    Object& bird = *level->birdPool[0];
    // State and velocity left over from an earlier flight; placing the follower has to clear both.
    bird.GetBehaviour<BirdController>()->currentState = BirdController::State::Flying;
    bird.body()->setVelocity({1, 2});
    PlayerAt(10);
    level->UpdateLevelChunks();
    ASSERT_TRUE(bird.activeSelf());
    EXPECT_NEAR(bird.position().x, 10.32f, 1e-5);
    // The slot's height in the scene is 0.8 - 0.48 = 0.32, and a follower sits 0.03 lower plus its
    // lift: 0.29 for the dove and 0.39 for the pelican.
    EXPECT_NEAR(bird.position().y, 0.8f - 0.48f - 0.03f + GetParam().lift, 1e-5);
    // The depth is 2 although the slot's own z is 0.
    EXPECT_FLOAT_EQ(bird.position().z, 2);
    EXPECT_EQ(bird.body()->velocity(), (Vec2{}));
    EXPECT_EQ(bird.GetBehaviour<BirdController>()->currentState, BirdController::State::Idle);
}

INSTANTIATE_TEST_SUITE_P(Cases, FollowerKind,
                         testing::Values(BirdCase{"doves", "dove", 0}, BirdCase{"pigeon", "pigeon", 0},
                                         BirdCase{"pelican", "pelican", 0.1f}, BirdCase{"owl", "owl", 0.04f},
                                         BirdCase{"helicopter", "helicopter", 0.02f}, BirdCase{"bee", "bee", 0.03f},
                                         BirdCase{"bat", "bat", 0.03f}, BirdCase{"horse", "horse", 0.03f},
                                         BirdCase{"chicken", "chicken", 0.03f},
                                         BirdCase{"pterodactyl", "pterodactyl", 0.03f},
                                         BirdCase{"parrot", "parrot", 0.03f}, BirdCase{"reindeer", "reindeer", 0.03f},
                                         BirdCase{"penguin", "penguin", 0.05f}, BirdCase{"Owl", "dove", 0},
                                         BirdCase{"", "dove", 0}, BirdCase{"eagle", "dove", 0}));

TEST_F(LevelStreaming, DoveCollectedCountsForTheRunAndThenTellsTheCounter) {
    auto& counter = game.scene().CreateObject("Doves").AddBehaviour<DovesCounterController>();
    level->dovesCounter = &counter;
    // DoveCollected is static and finds its level through instance, so the test sets it by hand.
    LevelController::instance = level;
    GameController::instance->doveCollectedInLevel = 4;
    LevelController::DoveCollected();
    EXPECT_EQ(GameController::instance->doveCollectedInLevel, 5);
    // The counter shows 5, not 4, so the total has to be raised before the counter is told.
    EXPECT_EQ(counter.number, 5);
    // Leaves no pointer to this fixture's level behind once its scene is gone.
    LevelController::instance = nullptr;
}

}  // namespace
}  // namespace soar
