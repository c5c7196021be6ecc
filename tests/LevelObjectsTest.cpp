// Tile records in chunks and the level objects that read them, on the shipped templates and art.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <pugixml.hpp>

#include "TestSupport.h"
#include "core/GameController.h"
#include "level/LevelController.h"
#include "level/TemplateLibrary.h"
#include "level/Tile.h"
#include "level/TileMap.h"
#include "level/TileRecords.h"
#include "objects/FlightHazards.h"
#include "objects/FollowingTileController.h"
#include "objects/GateTileController.h"
#include "objects/KeyController.h"
#include "objects/SquashBlockController.h"
#include "objects/SwitchController.h"
#include "platform/Physics.h"
#include "platform/Scene.h"
#include "player/CameraController.h"
#include "player/FlightRules.h"
#include "player/PlayerController.h"

namespace soar {
namespace {

using State = PlayerController::PlayerState;
constexpr double kFrame = 1.0 / 60;

/// A level scene with the shipped templates, a player that the test moves by hand and one chunk
/// copy placed at kChunkAt, as a run places them.
class LevelObjects : public testing::Test {
protected:
    static constexpr Vec3 kChunkAt{2, 1, 0};

    /// `light`: plain tiles become records on the chunk, as the chunk library builds them.
    void Open(const std::string& levelXml, bool light = false) {
        xml = levelXml;
        lightTiles = light;
        game = std::make_unique<test::HeadlessGame>([this](Scene& s) { Build(s); }, true);
        ASSERT_TRUE(error.empty()) << error;
        game->runtime->Frame(kFrame);
    }

    void Build(Scene& s) {
        s.CreateObject("Game").AddBehaviour<GameController>();
        TemplateLibrary lib;
        if (!lib.Load(Runtime::Get().resources(), TemplateLibrary::kPath, error)) return;
        Object& lo = s.CreateObject("Level");
        level = &lo.AddBehaviour<LevelController>();
        level->enabled = false;
        level->tilePrefabs = lib.templates;
        Object& p = s.CreateObject("Player");
        player = &p.AddBehaviour<PlayerController>();
        player->enabled = false;
        level->player = player;
        Object& cam = s.CreateObject("Camera");
        camera = &cam.AddBehaviour<CameraController>();
        camera->enabled = false;
        level->camera = camera;
        LevelController::instance = level;
        pugi::xml_document doc;
        doc.load_string(xml.c_str());
        tmpl = level->CreateChunk(doc.child("level"), error, lightTiles);
        if (!tmpl) return;
        tmpl->SetActive(false);
        if (copiedAhead) {
            // As a run copies its chunks: hidden, somewhere, then laid where it goes.
            chunk = &s.Instantiate(*tmpl, kCopiedAt);
            return;
        }
        chunk = &s.Instantiate(*tmpl, kChunkAt);
        chunk->SetActive(true);
    }

    /// With `copiedAhead`: lays the hidden copy at kChunkAt, lets it wait a while and shows it, as the
    /// bird's coming shows a chunk copied long before.
    void ShowCopiedChunk() {
        chunk->setPosition(kChunkAt);
        Frames(30);
        chunk->SetActive(true);
        Frames(1);
    }

    /// World position of a cell's centre in the placed chunk.
    Vec2 Cell(int c, int r) const {
        const TileMap* m = LevelController::ActiveMap(*chunk);
        return Vec2{kChunkAt.x, kChunkAt.y} + m->getTilePosition(c + r * m->width);
    }
    Object* At(int c, int r) const {
        const TileMap* m = LevelController::ActiveMap(*chunk);
        Tile* t = m->getTile(c + r * m->width);
        return t ? t->tileObject.get() : nullptr;
    }
    void PlaceBird(Vec2 p) { player->object().setPosition({p.x, p.y, 0}); }
    void Frames(int n) {
        for (int i = 0; i < n; ++i) game->runtime->Frame(kFrame);
    }
    template <class T>
    T* On(int c, int r) const {
        Object* o = At(c, r);
        return o ? o->GetBehaviour<T>() : nullptr;
    }

    static constexpr Vec3 kCopiedAt{-3, 4, 0};
    std::string xml, error;
    bool lightTiles = false;
    /// The chunk is copied hidden at kCopiedAt and shown by ShowCopiedChunk.
    bool copiedAhead = false;
    std::unique_ptr<test::HeadlessGame> game;
    LevelController* level = nullptr;
    PlayerController* player = nullptr;
    CameraController* camera = nullptr;
    std::unique_ptr<Object> tmpl;
    Object* chunk = nullptr;
};

// A key at [1,3], its lock at [14,3] and three gates below the lock, written farthest first.
const char* kKeyChunk = R"(<level w="18" h="8" name="keyed">
  <active>-:55,key,-:12,lock,-:17,gate,-:17,gate,-:17,gate,-:21</active>
  <tiles><tile cell="[1,3]" connection="[14,6]>[14,3]>[14,4]>[14,5]"/></tiles>
</level>)";

TEST_F(LevelObjects, RecordsSurviveTheChunkCopyAndPointIntoIt) {
    Open(kKeyChunk);
    TileMap* fromTemplate = LevelController::ActiveMap(*tmpl);
    TileMap* copy = LevelController::ActiveMap(*chunk);
    Tile* key = copy->getTile(1 + 3 * 18);
    ASSERT_NE(key, nullptr);
    EXPECT_EQ(key->tileObject.get()->parent(), chunk);
    EXPECT_NE(key, fromTemplate->getTile(1 + 3 * 18));
    ASSERT_EQ(key->connection.size(), 4u);
    for (auto& c : key->connection) {
        ASSERT_TRUE(c);
        EXPECT_EQ(c->tileObject->parent(), chunk) << "a connection of the copy points at the template";
    }
    EXPECT_EQ(key->connection[1]->tileObject->tag, "Lock");
    // What the key finds by its own position is its record.
    EXPECT_EQ(key->tileObject->GetBehaviour<KeyController>()->parent.get(), key);
    EXPECT_EQ(copy->getTile(0), nullptr);
    EXPECT_EQ(copy->getTile(18 * 8 + 5), nullptr);
}

TEST_F(LevelObjects, KeyIsPickedUpInsideItsRadiusOnly) {
    Open(kKeyChunk);
    KeyController* key = On<KeyController>(1, 3);
    ASSERT_NE(key, nullptr);
    const Vec2 at = key->object().position().xy();
    player->state = State::WaitingForStart;
    PlaceBird(at + Vec2{0.1f, 0});
    Frames(3);
    EXPECT_FALSE(key->collected) << "a bird still on its bed picks nothing up";
    player->state = State::Flying;
    // Just outside and just inside: a float sum cannot land on 0.32 exactly.
    PlaceBird(at + Vec2{0.3201f, 0});
    Frames(3);
    EXPECT_FALSE(key->collected) << "the radius is outside it";
    PlaceBird(at + Vec2{0.3199f, 0});
    Frames(1);
    EXPECT_TRUE(key->collected);
    EXPECT_EQ(key->audio->playCount(), 1);
    ASSERT_TRUE(key->lockTile);
    EXPECT_EQ(key->lockTile->tileObject.get(), At(14, 3));
}

TEST_F(LevelObjects, CarriedKeyTrailsTheBirdAtRestDistance) {
    Open(kKeyChunk);
    KeyController* key = On<KeyController>(1, 3);
    player->state = State::Flying;
    PlaceBird(key->object().position().xy() + Vec2{0.2f, 0});
    Frames(1);
    ASSERT_TRUE(key->collected);
    // The bird moves off upward, out of the lock's range; the key follows and settles a cell away.
    const Vec2 bird = Cell(1, 3) + Vec2{0, 1.2f};
    PlaceBird(bird);
    Frames(240);
    EXPECT_FALSE(key->unlocked);
    EXPECT_NEAR((key->object().position().xy() - bird).Length(), key->distanceToPlayerWhileFlying, 0.01f);
    EXPECT_NEAR(key->shadow->position().x, key->object().position().x + 0.08f, 1e-4f);
}

TEST_F(LevelObjects, KeyFliesToTheLockAndOpensNearestFirst) {
    Open(kKeyChunk);
    KeyController* key = On<KeyController>(1, 3);
    player->state = State::Flying;
    PlaceBird(key->object().position().xy() + Vec2{0.2f, 0});
    Frames(1);
    // Within 1.6 of the lock: the key leaves on the next frame.
    PlaceBird(Cell(14, 3) + Vec2{-1.5f, 0.3f});
    Frames(1);
    EXPECT_TRUE(key->unlocked);
    Object* lock = At(14, 3);
    Object* gates[] = {At(14, 4), At(14, 5), At(14, 6)};
    int frames = 0;
    while (key->object().renderer()->enabled && frames < 600) {
        Frames(1);
        ++frames;
    }
    ASSERT_LT(frames, 600) << "the key never reached its lock";
    // The key opens in a physics step and its delays are counted in steps: read off the time of the
    // frame's last step, the one before the frame's remainder of a step.
    auto lastStep = [&] {
        return Time::time() - game->runtime->stepFraction() * Time::fixedDeltaTime - Time::fixedDeltaTime;
    };
    const float opened = lastStep();
    // Every collider goes in the key's last step; the tiles themselves follow by distance.
    EXPECT_FALSE(lock->collider()->enabled());
    for (Object* g : gates) EXPECT_FALSE(g->collider()->enabled());
    EXPECT_TRUE(lock->activeSelf());
    // Every frame of the next fifth of a second: the lock goes at +0.1, the gates 0.025 s apart, nearest first.
    const float gateDelays[] = {0.125f, 0.15f, 0.175f};
    int looked = 0;
    while (Time::time() - opened < 0.2f) {
        Frames(1);
        const float at = lastStep() - opened;
        const bool onAnEdge = std::abs(at - 0.1f) < 1e-4f || std::any_of(std::begin(gateDelays), std::end(gateDelays),
                                                                       [&](float d) { return std::abs(at - d) < 1e-4f; });
        if (onAnEdge) continue;
        ++looked;
        EXPECT_EQ(lock->activeSelf(), at < 0.1f) << "at +" << at;
        int due = 0;
        for (float d : gateDelays) due += at >= d ? 1 : 0;
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(gates[i]->GetBehaviour<GateTileController>()->animate, i < due) << "gate " << i << " at +" << at;
    }
    EXPECT_GE(looked, 10);
    EXPECT_FALSE(gates[0]->FindChild("shadow")->renderer()->enabled);
    Frames(60);
    for (Object* g : gates) EXPECT_FALSE(g->renderer()->enabled) << "an opened gate hides once its frames ran";
    EXPECT_EQ(key->audio->clip, Runtime::Get().resources().LoadClip("sfx/gate"));
}

// Runs a test's check at the end of every physics step, after the level objects' own step hooks.
class StepWatch : public BehaviourOf<StepWatch> {
public:
    std::function<void()> onStep;
    void FixedUpdate() override {
        if (onStep) onStep();
    }
};

struct FramePattern {
    const char* name;
    std::vector<double> frames;
    /// The key's chunk is copied ahead and shown in flight.
    bool copiedAhead = false;
};

void PrintTo(const FramePattern& p, std::ostream* os) { *os << p.name; }

class GateOpeningSteps : public LevelObjects, public testing::WithParamInterface<FramePattern> {};

// The lock and the gates open a whole number of steps after the key vanished on its lock, the same
// number at any frame rate: five for the lock and the gates' shadows (0.1 s), then seven, eight and
// nine for the gates (0.125, 0.15 and 0.175 s, each waited out to the step that reaches it).
TEST_P(GateOpeningSteps, OpenOnTheSameStepsAtAnyFrameRate) {
    copiedAhead = GetParam().copiedAhead;
    Open(kKeyChunk);
    if (copiedAhead) ShowCopiedChunk();
    KeyController* key = On<KeyController>(1, 3);
    ASSERT_NE(key, nullptr);
    Object* lock = At(14, 3);
    Object* gates[] = {At(14, 4), At(14, 5), At(14, 6)};
    int step = 0, openedAt = -1, lockAt = -1, shadowAt = -1;
    int gateAt[] = {-1, -1, -1};
    auto first = [&](int& at, bool now) {
        if (at < 0 && now) at = step;
    };
    game->scene().CreateObject("watch").AddBehaviour<StepWatch>().onStep = [&] {
        ++step;
        first(openedAt, key->unlocked && !key->object().renderer()->enabled);
        first(lockAt, !lock->activeSelf());
        first(shadowAt, !gates[0]->FindChild("shadow")->renderer()->enabled);
        for (int i = 0; i < 3; ++i) first(gateAt[i], gates[i]->GetBehaviour<GateTileController>()->animate);
    };
    const std::vector<double>& frames = GetParam().frames;
    std::size_t f = 0;
    auto frame = [&] { game->runtime->Frame(frames[f++ % frames.size()]); };
    player->state = State::Flying;
    PlaceBird(key->object().position().xy() + Vec2{0.2f, 0});
    while (!key->collected && f < 60) frame();
    ASSERT_TRUE(key->collected);
    ASSERT_EQ(key->object().audioSources().size(), 1u) << "one sound source, made once";
    EXPECT_EQ(key->audio->playCount(), 1);
    EXPECT_EQ(key->audio->clip, Runtime::Get().resources().LoadClip("sfx/key"));
    PlaceBird(Cell(14, 3) + Vec2{-1.5f, 0.3f});
    while (gateAt[2] < 0 && f < 3000) frame();
    ASSERT_GE(openedAt, 0) << "the key never opened its lock";
    ASSERT_GE(gateAt[2], 0) << "the last gate never opened";
    EXPECT_EQ(lockAt - openedAt, 5);
    EXPECT_EQ(shadowAt - openedAt, 5);
    EXPECT_EQ(gateAt[0] - openedAt, 7);
    EXPECT_EQ(gateAt[1] - openedAt, 8);
    EXPECT_EQ(gateAt[2] - openedAt, 9);
    EXPECT_EQ(key->audio->playCount(), 2) << "the gates' sound, once";
    EXPECT_EQ(key->audio->clip, Runtime::Get().resources().LoadClip("sfx/gate"));
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, GateOpeningSteps,
                         testing::Values(FramePattern{"Vsync144", {1.0 / 144}}, FramePattern{"Vsync60", {1.0 / 60}},
                                         FramePattern{"Vsync30", {1.0 / 30}},
                                         FramePattern{"Alternating", {1.0 / 144, 1.0 / 30, 1.0 / 60}},
                                         FramePattern{"Vsync60CopiedAhead", {1.0 / 60}, true}),
                         [](const testing::TestParamInfo<FramePattern>& i) { return std::string(i.param.name); });

// The flight check counts a key's gates as rock for kGateOpeningSeconds after the bird brings the key
// within its lock's range. The real key, trailing a bird that flies in from any side at cruising or
// boosted speed, must open them sooner.
TEST_F(LevelObjects, GatesOpenWithinTheTimeTheFlightCheckAllows) {
    float longest = 0;
    for (float speed : {FlightRules::kFlyingVelocity, 3.2f})
        for (Vec2 side : {Vec2{-1, 0}, Vec2{1, 0}, Vec2{0, 1}, Vec2{0, -1}}) {
            game.reset();
            test::ResetSingletons();
            Open(kKeyChunk);
            KeyController* key = On<KeyController>(1, 3);
            ASSERT_NE(key, nullptr);
            Object* lock = At(14, 3);
            const Vec2 lockAt = lock->position().xy();
            player->state = State::Flying;
            PlaceBird(key->object().position().xy());
            Frames(1);
            ASSERT_TRUE(key->collected);
            // From well out of range, straight at the lock, frame by frame, the key trailing.
            Vec2 bird = lockAt + side * 3;
            int inRange = -1, frame = 0;
            while (lock->collider()->enabled() && frame < 600) {
                bird = bird - side * (speed / 60);
                PlaceBird(bird);
                Frames(1);
                ++frame;
                if (inRange < 0 && (bird - lockAt).Length() < key->unlockDistance) inRange = frame;
            }
            ASSERT_LT(frame, 600) << "the gates never opened";
            longest = std::max(longest, static_cast<float>(frame - inRange) / 60);
        }
    EXPECT_LE(longest, kGateOpeningSeconds) << "the longest wait for the gates was " << longest << " s";
}

TEST_F(LevelObjects, CrashWhileCarryingLosesTheKeyAndKeepsTheGatesShut) {
    Open(kKeyChunk);
    KeyController* key = On<KeyController>(1, 3);
    player->state = State::Flying;
    PlaceBird(key->object().position().xy() + Vec2{0.2f, 0});
    Frames(2);
    ASSERT_TRUE(key->collected);
    player->state = State::Awaking;
    Frames(1);
    EXPECT_FALSE(key->shadow->renderer()->enabled);
    Frames(60);
    EXPECT_FALSE(key->object().renderer()->enabled);
    // Back in the lock's range it stays lost.
    PlaceBird(Cell(14, 3) + Vec2{-1, 0});
    Frames(60);
    EXPECT_FALSE(key->unlocked);
    EXPECT_TRUE(At(14, 3)->collider()->enabled());
    EXPECT_TRUE(At(14, 4)->collider()->enabled());
}

TEST_F(LevelObjects, SwitchFillsAsTheBirdPassesAndBecomesSolidBehindIt) {
    Open(R"(<level w="8" h="4"><active>-:10,switch,-:21</active><tiles><tile cell="[2,1]"/></tiles></level>)");
    SwitchController* sw = On<SwitchController>(2, 1);
    ASSERT_NE(sw, nullptr);
    Object* tile = At(2, 1);
    player->state = State::Flying;
    PlaceBird(tile->position().xy() + Vec2{0, 0.3201f});
    Frames(5);
    EXPECT_FALSE(sw->crossed) << "the range is outside it";
    PlaceBird(tile->position().xy() + Vec2{0.1f, 0});
    Frames(2);
    EXPECT_TRUE(sw->crossed);
    EXPECT_EQ(tile->tag, "Switch") << "still a switch while the bird is in it";
    PlaceBird(tile->position().xy() + Vec2{1, 0});
    Frames(1);
    EXPECT_EQ(tile->tag, "FilledTile");
    Frames(60);
    EXPECT_FALSE(sw->shoudUpdate);
    EXPECT_EQ(tile->renderer()->sprite, sw->growingFrames.back());
}

// A squash block at [3,1] whose track runs three cells down, to [3,4].
const char* kSquashChunk = R"(<level w="8" h="6"><active>-:11,squash_block,-:36</active>
  <tiles><tile cell="[3,1]" path="[3,1]>[3,4]"/></tiles></level>)";

TEST_F(LevelObjects, SquashBlockTremblesSlamsAndComesBack) {
    Open(kSquashChunk);
    SquashBlockController* sq = On<SquashBlockController>(3, 1);
    ASSERT_NE(sq, nullptr);
    Object* block = At(3, 1);
    const Vec2 start = block->position().xy();
    const Vec2 end = Cell(3, 4);
    player->state = State::Flying;
    PlaceBird(end + Vec2{0.4f, 0});
    Frames(10);
    EXPECT_FALSE(sq->triggered) << "0.4 from the track's end is out of range";
    // Near the far end of the track, nowhere near the block itself.
    PlaceBird(end + Vec2{0.3f, -0.1f});
    Frames(1);
    EXPECT_TRUE(sq->triggered);
    PlaceBird(end + Vec2{3, 0});
    Frames(12);
    EXPECT_NEAR(block->position().y, start.y, 1e-4f) << "trembling moves it sideways only";
    EXPECT_GT(std::abs(block->position().x - start.x), 0.f);
    Frames(8);
    EXPECT_LT(block->position().y, start.y - 0.05f) << "sliding after a quarter second";
    int n = 0;
    while (sq->triggered && n++ < 120) Frames(1);
    ASSERT_FALSE(sq->triggered);
    EXPECT_NEAR(block->position().x, end.x, 1e-4f);
    EXPECT_NEAR(block->position().y, end.y, 1e-4f);
    EXPECT_TRUE(sq->reversed);
    EXPECT_EQ(sq->audio->clip, Runtime::Get().resources().LoadClip("sfx/squash"));
    EXPECT_GE(camera->shake.currentPoint, 0);
    // The next approach sends it back up to where it started.
    PlaceBird(start + Vec2{-0.2f, 0});
    Frames(1);
    PlaceBird(start + Vec2{-3, 0});
    n = 0;
    while (sq->triggered && n++ < 120) Frames(1);
    EXPECT_NEAR(block->position().y, start.y, 1e-4f);
    EXPECT_NEAR(sq->shadow->position().x, block->position().x + 0.08f, 1e-4f);
}

TEST(SquashBlock, DistanceFromSegmentClampsToTheEnds) {
    const Path::Segment s{{0, 0}, {0, 2}, 0, 2};
    struct Case {
        Vec2 p;
        float d;
    };
    for (Case c : {Case{{1, 1}, 1}, Case{{0, 3}, 1}, Case{{0, -0.5f}, 0.5f}, Case{{3, 6}, 5}, Case{{0, 1}, 0}})
        EXPECT_NEAR(DistanceFromSegment(c.p, s), c.d, 1e-5f) << c.p.x << "," << c.p.y;
    EXPECT_NEAR(DistanceFromSegment({3, 4}, Path::Segment{{0, 0}, {0, 0}, 0, 0}), 5, 1e-5f);
}

const char* kFollowChunk = R"(<level w="12" h="4"><active>-:13,following_tile,-:34</active>
  <tiles><tile cell="[1,1]" path="[1,1]>[10,1]"/></tiles></level>)";

TEST_F(LevelObjects, FollowingTileSlidesTowardTheBirdAtItsSettleSpeed) {
    Open(kFollowChunk);
    FollowingTileController* f = On<FollowingTileController>(1, 1);
    ASSERT_NE(f, nullptr);
    Object* tile = At(1, 1);
    player->state = State::Flying;
    PlaceBird(Cell(10, 1) + Vec2{0, 0.5f});
    Frames(30);
    // (v + 0.1) × 0.7 = v settles at 0.7 / 3 units per second.
    EXPECT_NEAR(f->speed, 0.7f / 3, 1e-3f);
    EXPECT_GT(f->acceleration, 0);
    const float x = tile->position().x;
    EXPECT_GT(x, Cell(1, 1).x);
    // The bird on the other side turns it round.
    PlaceBird(Cell(0, 1) + Vec2{0, 0.5f});
    Frames(30);
    EXPECT_LT(f->acceleration, 0);
    EXPECT_NEAR(f->speed, -0.7f / 3, 1e-3f);
    EXPECT_LT(tile->position().x, x);
    EXPECT_NEAR(tile->position().y, Cell(1, 1).y, 1e-4f) << "it keeps to its track";
    EXPECT_NEAR(f->shadow->position().x, f->object().position().x + 0.08f, 1e-4f);
}

TEST_F(LevelObjects, FollowingTileWithoutAPathStaysPut) {
    Open(R"(<level w="4" h="3"><active>-:5,following_tile,-:6</active></level>)");
    Object* tile = nullptr;
    for (auto& c : chunk->children())
        if (c->name == "following_tile") tile = c.get();
    ASSERT_NE(tile, nullptr);
    const Vec3 at = tile->position();
    player->state = State::Flying;
    PlaceBird({at.x + 1, at.y});
    Frames(30);
    EXPECT_EQ(tile->position().x, at.x);
}

// A level object whose chunk was copied ahead, hidden and elsewhere, and shown in flight: its shadow
// and its sound are made with the copy but it shows and sounds as one that started with its chunk.
struct CopiedAheadCase {
    const char* name;
    const char* xml;
    int column, row;
    Vec3 shadowOffset;
    /// The clip its sound source holds when it starts; null for an object without a source.
    const char* clip;
    Object* (*shadowOf)(Object&);
    AudioSource* (*audioOf)(Object&);
};

void PrintTo(const CopiedAheadCase& c, std::ostream* os) { *os << c.name; }

class CopiedAhead : public LevelObjects, public testing::WithParamInterface<CopiedAheadCase> {};

TEST_P(CopiedAhead, StartsWhereItsChunkLiesWithOneSoundSource) {
    const CopiedAheadCase& c = GetParam();
    copiedAhead = true;
    Open(c.xml);
    Object* o = At(c.column, c.row);
    ASSERT_NE(o, nullptr);
    Object* shadow = c.shadowOf(*o);
    ASSERT_NE(shadow, nullptr) << "the shadow's copy is made with the chunk's";
    EXPECT_FALSE(shadow->activeInHierarchy()) << "nothing of it shows before its chunk does";
    if (c.clip) {
        ASSERT_EQ(o->audioSources().size(), 1u);
        EXPECT_EQ(c.audioOf(*o)->clip, Runtime::Get().resources().LoadClip(c.clip));
    }
    ShowCopiedChunk();
    EXPECT_EQ(c.shadowOf(*o), shadow) << "the start takes the copy made ahead";
    EXPECT_TRUE(shadow->activeInHierarchy());
    const Vec3 want = o->position() + c.shadowOffset;
    EXPECT_NEAR(shadow->position().x, want.x, 1e-4f);
    EXPECT_NEAR(shadow->position().y, want.y, 1e-4f);
    EXPECT_NEAR(shadow->position().z, want.z, 1e-4f);
    ASSERT_NE(shadow->renderer(), nullptr);
    const Color tint = shadow->renderer()->color, shade = GameController::GetShadowColor();
    EXPECT_EQ(tint.r, shade.r);
    EXPECT_EQ(tint.g, shade.g);
    EXPECT_EQ(tint.b, shade.b);
    EXPECT_EQ(o->audioSources().size(), c.clip ? 1u : 0u) << "starting makes no second source";
    Frames(30);
    EXPECT_NEAR(shadow->position().x, o->position().x + c.shadowOffset.x, 1e-4f);
}

INSTANTIATE_TEST_SUITE_P(
    Objects, CopiedAhead,
    testing::Values(
        CopiedAheadCase{"Key", kKeyChunk, 1, 3, {0.08f, -0.08f, 0.25f}, "sfx/key",
                        [](Object& o) { return o.GetBehaviour<KeyController>()->shadow.get(); },
                        [](Object& o) { return o.GetBehaviour<KeyController>()->audio; }},
        CopiedAheadCase{"SquashBlock", kSquashChunk, 3, 1, {0.08f, -0.08f, 2.25f}, "sfx/presquash",
                        [](Object& o) { return o.GetBehaviour<SquashBlockController>()->shadow.get(); },
                        [](Object& o) { return o.GetBehaviour<SquashBlockController>()->audio; }},
        CopiedAheadCase{"FollowingTile", kFollowChunk, 1, 1, {0.08f, -0.08f, 5}, nullptr,
                        [](Object& o) { return o.GetBehaviour<FollowingTileController>()->shadow.get(); },
                        [](Object&) -> AudioSource* { return nullptr; }}),
    [](const testing::TestParamInfo<CopiedAheadCase>& i) { return std::string(i.param.name); });

TEST_F(LevelObjects, MovingPathCarriesItsTileFromTheCopysStart) {
    Open(R"(<level w="8" h="4"><active>-:9,gate,-:22</active>
      <tiles><tile cell="[1,1]" path="[1,1]>[5,1]" speed="0.32"/></tiles></level>)");
    Object* tile = At(1, 1);
    ASSERT_NE(tile, nullptr);
    Frames(60);
    // One second at 0.32 units a second: two cells along.
    EXPECT_NEAR(tile->position().x, Cell(3, 1).x, 0.02f);
    EXPECT_NEAR(tile->position().y, Cell(1, 1).y, 1e-4f);
}

// Rock is placed light in the library; a rock that a record sends along a path is an object of its
// own, and its collider rides with it.
TEST_F(LevelObjects, RockOnAPathRidesItInALibraryChunk) {
    Open(R"(<level w="8" h="4"><active>-:9,rock_15,-:5,rock_15,-:16</active>
      <tiles><tile cell="[1,1]" path="[1,1]>[5,1]" speed="0.32"/></tiles></level>)",
         true);
    ASSERT_TRUE(error.empty()) << error;
    Object* rock = At(1, 1);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->name, "rock_15");
    Frames(60);
    EXPECT_NEAR(rock->position().x, Cell(3, 1).x, 0.02f);
    Physics& physics = game->scene().physics();
    EXPECT_NE(physics.OverlapPoint(Cell(3, 1)), nullptr) << "the collider stayed behind";
    EXPECT_EQ(physics.OverlapPoint(Cell(1, 1)), nullptr) << "the start cell is still solid";
    // The rock beside it, with no record, stays solid where it was put.
    EXPECT_NE(physics.OverlapPoint(Cell(7, 1)), nullptr);
}

// What moves in the physics step without a body of its own, drawn at 60 frames to 50 steps.
enum class Mover { Path, SquashBlock, FollowingTile, Key };

struct MoverCase {
    const char* name;
    Mover mover;
    const char* xml;
    int c, r;
};

void PrintTo(const MoverCase& m, std::ostream* os) { *os << m.name; }

class DrawnBetweenSteps : public LevelObjects, public testing::WithParamInterface<MoverCase> {
protected:
    static constexpr std::uint32_t kMarker = 0xff00ff00u;

    // The centre of the marker's pixels in the view; false when none shows.
    bool Marker(Vec2& at) {
        std::vector<std::uint32_t> view;
        int w = 0, h = 0;
        if (!game->runtime->ReadFrame(false, view, w, h)) return false;
        double sx = 0, sy = 0;
        long n = 0;
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (view[static_cast<std::size_t>(y) * w + x] == kMarker) sx += x, sy += y, ++n;
        if (n == 0) return false;
        at = {static_cast<float>(sx / n), static_cast<float>(sy / n)};
        return true;
    }
};

// Every frame of 1/60 s moves it on by about a frame's worth: none stands still (as the sixth frame
// of each six does when it is drawn at its step pose) and none leaps by two steps' worth.
TEST_P(DrawnBetweenSteps, MovesOnEveryFrame) {
    const MoverCase& m = GetParam();
    Open(m.xml);
    Object* tile = At(m.c, m.r);
    ASSERT_NE(tile, nullptr);
    Sprite marker;
    marker.name = "test_marker";
    marker.width = marker.height = 8;
    marker.pivotX = marker.pivotY = 4;
    marker.pixels.assign(64, kMarker);
    const Sprite* painted = Runtime::Get().resources().AddSprite(std::move(marker));
    tile->renderer()->sprite = painted;
    tile->renderer()->color = Color{1, 1, 1, 1};
    const Vec2 start = tile->position().xy();
    player->state = State::Flying;
    switch (m.mover) {
        case Mover::Path: break;
        case Mover::SquashBlock:
            // Near its track, then far off while it slams.
            PlaceBird(start + Vec2{0.2f, -0.5f});
            Frames(1);
            PlaceBird(start + Vec2{-5, 0});
            break;
        case Mover::FollowingTile:
            // A stronger pull, so that it slides a few pixels a frame toward a bird far along its track.
            tile->GetBehaviour<FollowingTileController>()->acceleration = 1;
            PlaceBird(start + Vec2{6, 0});
            break;
        case Mover::Key: {
            KeyController* key = tile->GetBehaviour<KeyController>();
            key->blink.sprites.assign(key->blink.sprites.size(), painted);
            PlaceBird(start + Vec2{0.1f, 0});
            Frames(1);
            ASSERT_TRUE(key->collected);
            // The bird flies off at a steady speed, in the step as it does in play; the key trails it.
            game->scene().CreateObject("flight").AddBehaviour<StepWatch>().onStep = [this] {
                player->object().Translate({1.5f * Time::fixedDeltaTime, 0, 0});
            };
            Frames(30);
            break;
        }
    }
    int wait = 0;
    while ((tile->position().xy() - start).Length() < 0.1f && wait++ < 120) Frames(1);
    ASSERT_LT(wait, 120) << "it never moved";
    game->scene().camera().position = {start.x, start.y, -10};
    std::vector<float> moves;
    Vec2 last;
    ASSERT_TRUE(Marker(last));
    for (int f = 0; f < 30; ++f) {
        Frames(1);
        Vec2 at;
        ASSERT_TRUE(Marker(at)) << "frame " << f;
        moves.push_back((at - last).Length());
        last = at;
    }
    float mean = 0;
    for (float d : moves) mean += d / static_cast<float>(moves.size());
    const float stepMove = mean * 60 / 50;
    ASSERT_GE(stepMove, 2.5f) << "too slow to tell in whole pixels";
    for (std::size_t i = 0; i < moves.size(); ++i) {
        EXPECT_GE(moves[i], 1.f) << "it stood still at frame " << i;
        EXPECT_LT(moves[i], 2 * stepMove - 0.5f) << "it leapt at frame " << i;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Movers, DrawnBetweenSteps,
    testing::Values(MoverCase{"TileOnAPath", Mover::Path, R"(<level w="40" h="4"><active>-:41,gate,-:78</active>
      <tiles><tile cell="[1,1]" path="[1,1]>[38,1]" speed="1.5"/></tiles></level>)", 1, 1},
                    MoverCase{"SquashBlock", Mover::SquashBlock, R"(<level w="6" h="24"><active>-:9,squash_block,-:134</active>
      <tiles><tile cell="[3,1]" path="[3,1]>[3,22]"/></tiles></level>)", 3, 1},
                    MoverCase{"FollowingTile", Mover::FollowingTile, R"(<level w="40" h="4"><active>-:41,following_tile,-:78</active>
      <tiles><tile cell="[1,1]" path="[1,1]>[38,1]"/></tiles></level>)", 1, 1},
                    MoverCase{"CarriedKey", Mover::Key, R"(<level w="40" h="4"><active>-:41,key,-:78</active>
      <tiles><tile cell="[1,1]"/></tiles></level>)", 1, 1}),
    [](const testing::TestParamInfo<MoverCase>& i) { return std::string(i.param.name); });

// The chunk reader, without a scene: what <tiles> adds and what it leaves alone.
class TileRecordReader : public testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        for (const char* n : {"a", "b", "lock"}) level.tilePrefabs.push_back(std::make_shared<Object>(n));
    }
    std::unique_ptr<Object> Read(const std::string& text) {
        pugi::xml_document doc;
        doc.load_string(text.c_str());
        error.clear();
        return level.CreateChunk(doc.child("level"), error);
    }
    static std::vector<std::string> Layout(const Object& chunk) {
        std::vector<std::string> out;
        for (auto& c : chunk.children()) {
            const Vec3 p = c->localPosition();
            out.push_back(c->name + "@" + std::to_string(p.x) + "," + std::to_string(p.y));
        }
        return out;
    }
    LevelController level;
    std::string error;
};

TEST_F(TileRecordReader, ChunkReadsTheSameWithOrWithoutRecords) {
    const std::string layers = "<active>a:3,-,b,lock,a:6</active><bg>b:2</bg><difficulty>3</difficulty>";
    auto plain = Read("<level w=\"4\" h=\"3\">" + layers + "</level>");
    auto withRecords = Read("<level w=\"4\" h=\"3\">" + layers +
                            "<tiles><tile cell=\"[0,0]\" path=\"[0,0]>[0,2]\" connection=\"[1,1]>[0,1]\"/></tiles>"
                            "</level>");
    ASSERT_TRUE(plain && withRecords) << error;
    EXPECT_EQ(Layout(*plain), Layout(*withRecords));
    TileMap* a = LevelController::ActiveMap(*plain);
    TileMap* b = LevelController::ActiveMap(*withRecords);
    EXPECT_EQ(a->difficulty, b->difficulty);
    EXPECT_TRUE(a->records.empty());
    ASSERT_EQ(b->records.size(), 3u);
    Tile* t = b->getTile(0);
    ASSERT_NE(t, nullptr);
    ASSERT_TRUE(t->path);
    EXPECT_NEAR(t->path->length, 0.32f, 1e-5f);
    ASSERT_EQ(t->connection.size(), 2u);
    EXPECT_EQ(t->connection[0]->tileObject->name, "lock");
    EXPECT_EQ(t->connection[1]->tileObject->name, "b");
    // The records stay once the building grids are freed.
    b->ReleaseGrids();
    EXPECT_EQ(b->getTile(0), t);
    EXPECT_EQ(b->getTile(5), t->connection[0].get());
    EXPECT_EQ(b->getTile(3), nullptr);
}

struct BadRecord {
    const char* tiles;
    const char* message;
};
class TileRecordErrors : public TileRecordReader, public testing::WithParamInterface<BadRecord> {};

TEST_P(TileRecordErrors, NameTheEntryAndStopTheChunk) {
    auto chunk = Read(std::string("<level w=\"4\" h=\"3\"><active>a:3,-,b:8</active><tiles>") + GetParam().tiles +
                      "</tiles></level>");
    EXPECT_EQ(chunk, nullptr);
    EXPECT_NE(error.find(GetParam().message), std::string::npos) << error;
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TileRecordErrors,
    testing::Values(BadRecord{"<tile/>", "<tile> 1: \"cell\" must be one cell"},
                    BadRecord{"<tile cell=\"[0,0]\"/><tile cell=\"0,0\"/>", "<tile> 2:"},
                    BadRecord{"<tile cell=\"[9,0]\"/>", "outside the 4 x 3 grid"},
                    BadRecord{"<tile cell=\"[3,0]\"/>", "cell [3,0] holds no tile"},
                    BadRecord{"<tile cell=\"[0,0]\" path=\"[0,0]>[x,1]\"/>", "not a cell of whole numbers"},
                    BadRecord{"<tile cell=\"[0,0]\" path=\"[0,0]>\"/>", "no cell after it"},
                    BadRecord{"<tile cell=\"[0,0]\" path=\"[0,0]\" speed=\"fast\"/>", "\"speed\""},
                    BadRecord{"<tile cell=\"[0,0]\" connection=\"[3,0]\"/>", "\"connection\": cell [3,0]"}));

}  // namespace
}  // namespace soar
