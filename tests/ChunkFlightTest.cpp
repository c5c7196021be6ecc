// Every chunk of the shipped library can be flown from its entrance to its exit without touching
// rock: a search over held inputs on the flight rules finds the way, at take-off speed and at full ramp.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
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

TEST(ChunkFlight, AWallWithNoOpeningCannotBeFlown) {
    Library lib;
    // Ten columns of air, then a wall of rock from floor to ceiling before the exit.
    std::string air = "-:10,";
    std::ostringstream rows;
    for (int r = 0; r < 12; ++r) {
        if (r == 6) rows << "entrance,-:9,rock_0,-:8,exit,";
        else rows << air << "rock_0,-:9,";
    }
    std::string xml = "<chunks><level w=\"20\" h=\"12\" name=\"wall\"><active>" + rows.str() + "</active></level></chunks>";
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
    std::string xml = "<chunks><level w=\"20\" h=\"12\" name=\"open\"><active>" + rows.str() + "</active></level></chunks>";
    std::vector<std::unique_ptr<Object>> out;
    std::string error;
    ASSERT_TRUE(BuildChunkDocument(*lib.level, xml, "open.xml", false, out, error)) << error;
    EXPECT_TRUE(Fly(lib.game.scene(), std::move(out[0]), 1.0f).ok);
}

}  // namespace
}  // namespace soar
