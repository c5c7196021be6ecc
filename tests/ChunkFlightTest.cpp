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

Flight Fly(Scene& scene, std::unique_ptr<Object> chunk, float velocityFactor) {
    Object& c = scene.Adopt(std::move(chunk));
    c.setPosition({0, 0, 0});
    c.SetActive(true);
    TileMap* map = c.GetBehaviour<TileMap>();
    FlightState start;
    start.position = map->entrancePosition;
    start.heading = 0;
    // Ramp time that gives this speed factor, so the model ramps as the real bird does.
    start.flightTime = (velocityFactor - 1) / 0.2f * 80;
    start.velocityFactor = velocityFactor;
    // The flight stays inside the chunk's own rectangle of cells: nothing may slip over or under it.
    float half = map->tileHeight / 2;
    float bottom = map->tileHeight - half, top = map->height * map->tileHeight + half;
    FlightModel::Goal goal{map->exitPosition.x, map->exitPosition.y - 0.48f, map->exitPosition.y + 0.48f, bottom, top};
    FlightWorld world(scene.physics());
    float length = map->exitPosition.x - map->entrancePosition.x + 0.16f;
    int maxSteps = static_cast<int>(length / (1.46f * velocityFactor) / 0.02f * 4) + 150;
    // Progress is the number of free cells still to cross to the exit, so switchbacks that lead
    // away from the exit for a while are still followed.
    int w = map->width, h = map->height;
    auto cellOf = [&](Vec2 p) {
        int c = static_cast<int>(std::lround(p.x / map->tileWidth));
        int r = static_cast<int>(std::lround(h - p.y / map->tileHeight));
        return std::pair{std::clamp(c, 0, w - 1), std::clamp(r, 0, h - 1)};
    };
    std::vector<int> dist(static_cast<std::size_t>(w * h), -1);
    std::vector<std::pair<int, int>> queue{cellOf(map->exitPosition)};
    dist[queue[0].second * w + queue[0].first] = 0;
    for (std::size_t i = 0; i < queue.size(); ++i) {
        auto [c, r] = queue[i];
        for (auto [dc, dr] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
            int nc = c + dc, nr = r + dr;
            if (nc < 0 || nr < 0 || nc >= w || nr >= h || dist[nr * w + nc] >= 0) continue;
            if (world.Blocked({nc * map->tileWidth, (h - nr) * map->tileHeight})) continue;
            dist[nr * w + nc] = dist[r * w + c] + 1;
            queue.push_back({nc, nr});
        }
    }
    auto progress = [&](Vec2 p) {
        auto [c, r] = cellOf(p);
        int d = dist[r * w + c];
        return d < 0 ? -1e6f : -static_cast<float>(d) + 0.01f * p.x;
    };
    auto plan = FlightModel::Plan(start, goal, world, maxSteps, 128, 3, progress);
    c.SetActive(false);
    scene.Destroy(c);
    return {!plan.empty(), static_cast<int>(plan.size())};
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

}  // namespace
}  // namespace soar
