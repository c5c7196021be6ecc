// Every chunk of the shipped library can be flown from its entrance to its exit without touching
// rock: a search over held inputs on the flight rules finds the way, at take-off speed and at full ramp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <sstream>

#include "TestSupport.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/TemplateLibrary.h"
#include "level/TileMap.h"
#include "objects/FlightHazards.h"
#include "objects/TileLookup.h"
#include "platform/Physics.h"
#include "player/FlightModel.h"

namespace soar {
namespace {

struct Library {
    test::HeadlessGame game{{}, true};
    LevelController* level = nullptr;
    std::vector<std::unique_ptr<Object>> chunks;

    Library() {
        Object& o = game.scene().CreateObject("Level");
        level = &o.AddBehaviour<LevelController>();
        level->enabled = false;  // only its chunk building is wanted here
        TemplateLibrary templates;
        std::string error;
        EXPECT_TRUE(templates.Load(game.runtime->resources(), TemplateLibrary::kPath, error)) << error;
        level->tilePrefabs = templates.templates;
        auto text = game.runtime->resources().LoadText(ChunksManager::kLibraryPath);
        EXPECT_TRUE(text.has_value());
        EXPECT_TRUE(BuildChunkDocument(*level, *text, "chunks.xml", false, chunks, error)) << error;
    }
};

struct Flight {
    bool ok;
    int steps;
};

// One chunk laid at the origin, with what its objects ask of a flight: moving tiles are walls over
// all they sweep, a key's lock and gates are rock until the bird has brought the key to them, and a
// switch is rock once the bird has crossed it.
class ChunkCourse {
public:
    ChunkCourse(Scene& scene, std::unique_ptr<Object> chunk, float velocityFactor)
        : scene_(scene), chunk_(scene.Adopt(std::move(chunk))), world_(scene.physics()) {
        chunk_.setPosition({0, 0, 0});
        chunk_.SetActive(true);
        map_ = chunk_.GetBehaviour<TileMap>();
        start_.position = map_->entrancePosition;
        start_.heading = 0;
        // Ramp time that gives this speed factor, so the model ramps as the real bird does.
        start_.flightTime = (velocityFactor - 1) / 0.2f * 80;
        start_.velocityFactor = velocityFactor;
        speed_ = 1.46f * velocityFactor;
        world_.walls = MovingTileWalls(chunk_);
        world_.switches = SwitchesOf(chunk_);
    }
    ~ChunkCourse() {
        chunk_.SetActive(false);
        scene_.Destroy(chunk_);
    }

    /// Whether a flight of held inputs leads from the entrance to the exit; with keys, by way of the
    /// keys it needs, each carried into its lock's range and waited for until its gates open.
    Flight Fly() {
        FlightState s = start_;
        int steps = 0;
        std::vector<KeyLink> keys = KeysOf(chunk_);
        for (;;) {
            const Vec2 exit = map_->exitPosition;
            auto atExit = [&](int c, int r) { return Cell(c, r) == Cell(exit); };
            if (LegUntil(s, nullptr, atExit, steps)) return {true, steps};
            bool opened = false;
            for (auto k = keys.begin(); k != keys.end() && !opened; ++k) {
                if (!k->lock) continue;
                FlightState at = s;
                int used = steps;
                const Vec2 key = k->key->position().xy(), lock = k->lock->position().xy();
                // Inside the pick-up radius and the lock's range (0.32 and 1.6), with a little to spare.
                auto near = [](Vec2 target, float radius) {
                    return [=](Vec2 p) { return (p - target).Length() < radius; };
                };
                auto cellsNear = [&](Vec2 target, float radius) {
                    return [=, this](int c, int r) { return (CellCentre(c, r) - target).Length() < radius; };
                };
                if (!Leg(at, near(key, 0.3f), cellsNear(key, 0.3f), used)) continue;
                if (!Leg(at, near(lock, 1.5f), cellsNear(lock, 1.5f), used)) continue;
                // The gates are still shut for a while: any way that stays up until they open, and
                // fills no switch on the way (a wait that burns the way on would be a poor one).
                const float until = at.flightTime + kGateOpeningSeconds;
                const auto switches = at.switches;
                auto waited = [&, until](const FlightState& f) {
                    return f.flightTime >= until && (f.switches.empty() || f.switches == switches);
                };
                if (!LegUntil(at, waited, atExit, used)) continue;
                for (Object* o : k->opens) SetColliders(*o, false);
                s = at;
                steps = used;
                keys.erase(k);
                opened = true;
            }
            if (!opened) return {false, steps};
        }
    }

private:
    std::pair<int, int> Cell(Vec2 p) const {
        const int c = static_cast<int>(std::lround(p.x / map_->tileWidth));
        const int r = static_cast<int>(std::lround(map_->height - p.y / map_->tileHeight));
        return {std::clamp(c, 0, map_->width - 1), std::clamp(r, 0, map_->height - 1)};
    }
    std::pair<int, int> Cell(int c, int r) const { return {c, r}; }
    Vec2 CellCentre(int c, int r) const { return {c * map_->tileWidth, (map_->height - r) * map_->tileHeight}; }

    // Free cells still to cross to the nearest target cell, so that switchbacks that lead away from
    // the target for a while are still followed; -1 where no way leads.
    std::vector<int> Distances(const std::function<bool(int, int)>& target) const {
        const int w = map_->width, h = map_->height;
        std::vector<int> dist(static_cast<std::size_t>(w * h), -1);
        std::vector<std::pair<int, int>> queue;
        for (int r = 0; r < h; ++r)
            for (int c = 0; c < w; ++c)
                if (target(c, r) && !world_.Blocked(CellCentre(c, r))) {
                    dist[r * w + c] = 0;
                    queue.push_back({c, r});
                }
        for (std::size_t i = 0; i < queue.size(); ++i) {
            auto [c, r] = queue[i];
            for (auto [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                int nc = c + dc, nr = r + dr;
                if (nc < 0 || nr < 0 || nc >= w || nr >= h || dist[nr * w + nc] >= 0) continue;
                if (world_.Blocked(CellCentre(nc, nr))) continue;
                dist[nr * w + nc] = dist[r * w + c] + 1;
                queue.push_back({nc, nr});
            }
        }
        return dist;
    }

    bool Leg(FlightState& s, const std::function<bool(Vec2)>& arrived, const std::function<bool(int, int)>& target,
             int& steps) {
        return LegUntil(
            s, [&](const FlightState& f) { return arrived(f.position); }, target, steps);
    }

    // Searches a way from `s` until `done` (without one: out at the exit); on success `s` is where it
    // ends and `steps` has grown by its length.
    bool LegUntil(FlightState& s, const std::function<bool(const FlightState&)>& done,
                  const std::function<bool(int, int)>& target, int& steps) {
        const std::vector<int> dist = Distances(target);
        const int w = map_->width;
        auto progress = [&](Vec2 p) {
            auto [c, r] = Cell(p);
            int d = dist[r * w + c];
            return d < 0 ? -1e6f : -static_cast<float>(d) + 0.01f * p.x;
        };
        // The flight stays inside the chunk's own rectangle of cells: nothing may slip over or under it.
        const float half = map_->tileHeight / 2;
        const Vec2 exit = map_->exitPosition;
        FlightModel::Goal goal{
            exit.x, exit.y - 0.48f, exit.y + 0.48f, map_->tileHeight - half, map_->height * map_->tileHeight + half,
            done};
        const float length = exit.x - map_->entrancePosition.x + 0.16f;
        const int maxSteps = static_cast<int>(length / speed_ / 0.02f * 4) + 150;
        auto plan = FlightModel::Plan(s, goal, world_, maxSteps, 128, 3, progress);
        if (plan.empty()) return false;
        for (Steer a : plan) FlightModel::Step(s, a, &world_);
        steps += static_cast<int>(plan.size());
        return true;
    }

    Scene& scene_;
    Object& chunk_;
    TileMap* map_ = nullptr;
    FlightWorld world_;
    FlightState start_;
    float speed_ = 1.46f;
};

Flight Fly(Scene& scene, std::unique_ptr<Object> chunk, float velocityFactor) {
    return ChunkCourse(scene, std::move(chunk), velocityFactor).Fly();
}

TEST(ChunkFlight, EveryLibraryChunkIsFlyableAtBothEndsOfTheRamp) {
    Library lib;
    ASSERT_FALSE(lib.chunks.empty());
    std::ostringstream report;
    int failures = 0;
    for (auto& chunk : lib.chunks) {
        std::string name = chunk->name;
        for (float factor : {1.0f, 1.2f}) {
            Flight f = Fly(lib.game.scene(), chunk->CloneTree(), factor);
            if (!f.ok) {
                ++failures;
                report << "  " << name << " at speed factor " << factor << "\n";
            }
        }
        lib.game.Step();
    }
    EXPECT_EQ(failures, 0) << "chunks the flight search cannot fly from entrance to exit:\n" << report.str();
}

// The opening room, laid at the origin as a run lays it, with the bird where the bed sends it off.
struct OpeningRoom {
    Library lib;
    Object* chunk = nullptr;
    TileMap* map = nullptr;
    FlightState takeOff;

    OpeningRoom() {
        auto text = lib.game.runtime->resources().LoadText(ChunksManager::kFirstPath);
        EXPECT_TRUE(text.has_value());
        std::vector<std::unique_ptr<Object>> out;
        std::string error;
        EXPECT_TRUE(BuildChunkDocument(*lib.level, *text, "first.xml", true, out, error)) << error;
        if (out.empty()) return;
        chunk = &lib.game.scene().Adopt(std::move(out[0]));
        chunk->setPosition({0, 0, 0});
        chunk->SetActive(true);
        map = chunk->GetBehaviour<TileMap>();
        for (auto& c : chunk->children())
            if (c->name == "start_right") {
                // The bed's own place is the bird's start; it leaves level, a little to the right.
                takeOff.position = c->localPosition().xy() + Vec2{0.12f, 0};
                takeOff.heading = 0;
            }
        lib.game.Step();
    }

    /// Seconds flown from the bed with this input before the first touch of rock (capped at `limit`).
    float Survive(const std::function<Steer(int step)>& input, float limit = 20) {
        FlightWorld world(lib.game.scene().physics());
        FlightState s = takeOff;
        const int steps = static_cast<int>(limit / 0.02f);
        for (int i = 0; i < steps; ++i)
            if (!FlightModel::Step(s, input(i), &world)) return i * 0.02f;
        return limit;
    }
};

TEST(OpeningChunk, IsFlownFromTheBedToItsExitAtBothEndsOfTheRamp) {
    OpeningRoom room;
    ASSERT_NE(room.map, nullptr);
    ASSERT_NE(room.takeOff.position.x, 0) << "no bed facing right in the opening chunk";
    FlightWorld world(room.lib.game.scene().physics());
    const TileMap& m = *room.map;
    float half = m.tileHeight / 2;
    FlightModel::Goal goal{m.exitPosition.x, m.exitPosition.y - 0.48f, m.exitPosition.y + 0.48f, half,
                           m.height * m.tileHeight + half};
    for (float factor : {1.0f, 1.2f}) {
        FlightState start = room.takeOff;
        start.velocityFactor = factor;
        start.flightTime = (factor - 1) / 0.2f * 80;
        auto plan = FlightModel::Plan(start, goal, world, 1500, 128, 3);
        EXPECT_FALSE(plan.empty()) << "no way from the bed to the exit at speed factor " << factor;
    }
}

// A first-time player: the room gives time before the first crash, with no taps at all, with taps that
// come too seldom, and with a key held down in panic.
TEST(OpeningChunk, IsARoomThatForgivesAnUntaughtStart) {
    OpeningRoom room;
    ASSERT_NE(room.map, nullptr);
    // Held for `hold` steps out of every `every`.
    auto taps = [](Steer key, int every, int hold) {
        return [=](int i) { return i % every < hold ? key : Steer::None; };
    };
    const float none = room.Survive([](int) { return Steer::None; });
    const float onceASecond = room.Survive(taps(Steer::Left, 50, 10));
    const float twiceASecond = room.Survive(taps(Steer::Left, 25, 10));
    const float heldUp = room.Survive([](int) { return Steer::Left; });
    // A bird that sinks straight from a bed with air only as deep as its dive (3.5 cells) lands in 0.6 s.
    EXPECT_GE(none, 1.5f) << "no taps";
    EXPECT_GE(onceASecond, 1.5f) << "a short tap a second";
    EXPECT_GE(twiceASecond, 2.5f) << "a short tap twice a second";
    EXPECT_GE(heldUp, 5.f) << "the climbing key held: the bird loops over its bed";
}

TEST(ChunkFlight, AWallWithNoOpeningCannotBeFlown) {
    Library lib;
    // Ten columns of air, then a wall of rock from floor to ceiling before the exit.
    std::string air = "-:10,";
    std::ostringstream rows;
    for (int r = 0; r < 12; ++r) {
        if (r == 6) rows << "entrance,-:9,rock_0,-:8,exit,";
        else rows << air << "rock_0,-:9,";
    }
    std::string xml =
        "<chunks><level w=\"20\" h=\"12\" name=\"wall\"><active>" + rows.str() + "</active></level></chunks>";
    std::vector<std::unique_ptr<Object>> out;
    std::string error;
    ASSERT_TRUE(BuildChunkDocument(*lib.level, xml, "wall.xml", false, out, error)) << error;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_FALSE(Fly(lib.game.scene(), std::move(out[0]), 1.0f).ok);
}

TEST(ChunkFlight, AnOpenCorridorIsFlown) {
    Library lib;
    std::ostringstream rows;
    for (int r = 0; r < 12; ++r) rows << (r == 6 ? "entrance,-:18,exit," : "-:20,");
    std::string xml =
        "<chunks><level w=\"20\" h=\"12\" name=\"open\"><active>" + rows.str() + "</active></level></chunks>";
    std::vector<std::unique_ptr<Object>> out;
    std::string error;
    ASSERT_TRUE(BuildChunkDocument(*lib.level, xml, "open.xml", false, out, error)) << error;
    EXPECT_TRUE(Fly(lib.game.scene(), std::move(out[0]), 1.0f).ok);
}

// A corridor of open cells (30 x 12 unless told), entrance and exit in its middle row, with objects
// set into it.
struct Corridor {
    static constexpr int kW = 30, kH = 12;
    int w, h;
    std::vector<std::string> cells;
    std::string tiles;

    explicit Corridor(int width = kW, int height = kH)
        : w(width), h(height), cells(static_cast<std::size_t>(width * height), "-") {
        Set(0, h / 2, "entrance");
        Set(w - 1, h / 2, "exit");
    }
    Corridor& Set(int c, int r, const std::string& word) {
        cells[static_cast<std::size_t>(r * w + c)] = word;
        return *this;
    }
    Corridor& Tile(const std::string& record) {
        tiles += "<tile " + record + "/>";
        return *this;
    }
    std::string Xml() const {
        std::string layer;
        for (const std::string& w : cells) layer += w + ",";
        return "<chunks><level w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) +
               "\" name=\"fixture\"><active>" + layer + "</active><tiles>" + tiles + "</tiles></level></chunks>";
    }
};

std::string CellText(int c, int r) { return "[" + std::to_string(c) + "," + std::to_string(r) + "]"; }

// Column 15 shut from top to bottom by gates; their lock hangs from the top row of column 8, so that
// the bird comes into its range well before the gates. A key at `keyColumn` opens them.
Corridor GateWall(int keyColumn) {
    Corridor k;
    k.Set(8, 0, "lock");
    std::string links = CellText(8, 0);
    for (int r = 0; r < Corridor::kH; ++r) {
        k.Set(15, r, "gate");
        links += "&gt;" + CellText(15, r);
    }
    if (keyColumn >= 0) {
        k.Set(keyColumn, 6, "key");
        k.Tile("cell=\"" + CellText(keyColumn, 6) + "\" connection=\"" + links + "\"");
    }
    return k;
}

// A squash block at the top of column 15 whose track runs down to `lastRow`.
Corridor SquashTrack(int lastRow) {
    Corridor k;
    k.Set(15, 0, "squash_block");
    k.Tile("cell=\"[15,0]\" path=\"[15,0]&gt;" + CellText(15, lastRow) + "\"");
    return k;
}

// A following tile on the bottom row of column 15 that slides up column 15 to `lastRow`.
Corridor FollowingSpan(int lastRow) {
    Corridor k;
    k.Set(15, Corridor::kH - 1, "following_tile");
    k.Tile("cell=\"" + CellText(15, Corridor::kH - 1) + "\" path=\"" + CellText(15, Corridor::kH - 1) + "&gt;" +
           CellText(15, lastRow) + "\"");
    return k;
}

// A hall of 48 x 24 cells cut in two by rock down column 16 but for a gap in rows 10 to 13, filled
// with switches when `switches`; the lock sits up in the left half, out of its range from the right
// half, and gates shut column 34. With the key in the right half the way goes through the gap three
// times: to the key, back into the lock's range and on to the opened gates.
Corridor SwitchGap(bool switches, int keyColumn) {
    Corridor k(48, 24);
    k.Set(4, 5, "lock");
    std::string links = CellText(4, 5);
    for (int r = 0; r < k.h; ++r) {
        if (r >= 10 && r <= 13) {
            if (switches) k.Set(16, r, "switch").Tile("cell=\"" + CellText(16, r) + "\"");
        } else {
            k.Set(16, r, "rock_0");
        }
        k.Set(34, r, "gate");
        links += "&gt;" + CellText(34, r);
    }
    k.Set(keyColumn, 12, "key");
    k.Tile("cell=\"" + CellText(keyColumn, 12) + "\" connection=\"" + links + "\"");
    return k;
}

struct ObjectCase {
    const char* what;
    std::function<Corridor()> chunk;
    bool flyable;
};

void PrintTo(const ObjectCase& c, std::ostream* os) { *os << c.what; }

class ChunkFlightWithObjects : public testing::TestWithParam<ObjectCase> {};

TEST_P(ChunkFlightWithObjects, CountsObjectsAsTheyCanBeMet) {
    const ObjectCase& c = GetParam();
    Library lib;
    std::vector<std::unique_ptr<Object>> out;
    std::string error;
    ASSERT_TRUE(BuildChunkDocument(*lib.level, c.chunk().Xml(), "fixture.xml", false, out, error)) << error;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(Fly(lib.game.scene(), std::move(out[0]), 1.0f).ok, c.flyable) << c.what;
}

INSTANTIATE_TEST_SUITE_P(
    Fixtures, ChunkFlightWithObjects,
    testing::Values(ObjectCase{"gates with no key", [] { return GateWall(-1); }, false},
                    ObjectCase{"the key on the way to its gates", [] { return GateWall(2); }, true},
                    ObjectCase{"the key behind its own gates", [] { return GateWall(22); }, false},
                    ObjectCase{"a squash track across the whole corridor", [] { return SquashTrack(11); }, false},
                    ObjectCase{"a squash track down to the middle", [] { return SquashTrack(5); }, true},
                    ObjectCase{"a following tile's path across the corridor", [] { return FollowingSpan(0); }, false},
                    ObjectCase{"a following tile's path up to the middle", [] { return FollowingSpan(7); }, true},
                    ObjectCase{"an open gap flown through to the key and back", [] { return SwitchGap(false, 26); }, true},
                    ObjectCase{"a gap of switches flown through once", [] { return SwitchGap(true, 3); }, true},
                    ObjectCase{"a gap of switches that the way crosses again", [] { return SwitchGap(true, 26); },
                               false}));

}  // namespace
}  // namespace soar
