// A collider's polygon is built from the hull its checks already found, and must be the very shape the
// engine's own Set makes of the same points: any bit of difference moves a contact, and a recorded run
// would no longer replay.
#include <gtest/gtest.h>

#include <box2d/b2_polygon_shape.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <ostream>
#include <random>
#include <vector>

#include "platform/EnginePolygon.h"

namespace soar {
namespace {

std::uint32_t Bits(float f) { return std::bit_cast<std::uint32_t>(f); }

// Every field Set writes, bit for bit.
void ExpectSameShape(const b2PolygonShape& ours, const b2PolygonShape& engine, const std::string& what) {
    ASSERT_EQ(ours.m_count, engine.m_count) << what;
    for (int i = 0; i < engine.m_count; ++i) {
        EXPECT_EQ(Bits(ours.m_vertices[i].x), Bits(engine.m_vertices[i].x)) << what << " vertex " << i;
        EXPECT_EQ(Bits(ours.m_vertices[i].y), Bits(engine.m_vertices[i].y)) << what << " vertex " << i;
        EXPECT_EQ(Bits(ours.m_normals[i].x), Bits(engine.m_normals[i].x)) << what << " normal " << i;
        EXPECT_EQ(Bits(ours.m_normals[i].y), Bits(engine.m_normals[i].y)) << what << " normal " << i;
    }
    EXPECT_EQ(Bits(ours.m_centroid.x), Bits(engine.m_centroid.x)) << what << " centroid";
    EXPECT_EQ(Bits(ours.m_centroid.y), Bits(engine.m_centroid.y)) << what << " centroid";
    EXPECT_EQ(Bits(ours.m_radius), Bits(engine.m_radius)) << what << " radius";
}

struct PolygonCase {
    const char* name;
    std::vector<b2Vec2> points;
};

void PrintTo(const PolygonCase& c, std::ostream* os) { *os << c.name; }

// A cell's box as a placed tile maps it: turned, then moved far along the run.
std::vector<b2Vec2> PlacedBox(float half, float degrees, b2Vec2 at) {
    const float r = degrees * 3.14159265f / 180;
    const float c = std::cos(r), s = std::sin(r);
    std::vector<b2Vec2> out;
    for (b2Vec2 p : {b2Vec2{-half, -half}, b2Vec2{half, -half}, b2Vec2{half, half}, b2Vec2{-half, half}})
        out.push_back({p.x * c - p.y * s + at.x, p.x * s + p.y * c + at.y});
    return out;
}

class EnginePolygon : public testing::TestWithParam<PolygonCase> {};

TEST_P(EnginePolygon, IsTheShapeTheEngineMakes) {
    const PolygonCase& c = GetParam();
    b2PolygonShape ours, engine;
    ASSERT_TRUE(PolygonIsSound(c.points.data(), static_cast<int>(c.points.size()), ours));
    engine.Set(c.points.data(), static_cast<int>(c.points.size()));
    ExpectSameShape(ours, engine, c.name);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, EnginePolygon,
    testing::Values(PolygonCase{"cell", PlacedBox(0.08f, 0, {0, 0})},
                    PolygonCase{"cell far along the run", PlacedBox(0.08f, 0, {1234.56f, -17.28f})},
                    PolygonCase{"cell turned a quarter", PlacedBox(0.08f, 90, {301.12f, 3.04f})},
                    PolygonCase{"cell turned a half", PlacedBox(0.08f, 180, {88.8f, -0.16f})},
                    PolygonCase{"cell turned three quarters", PlacedBox(0.08f, 270, {4096.08f, 12.32f})},
                    PolygonCase{"slope", {{-0.08f, -0.08f}, {0.08f, -0.08f}, {0.08f, 0.08f}}},
                    PolygonCase{"clockwise", {{0, 0}, {0, 1}, {1, 1}, {1, 0}}},
                    PolygonCase{"welded corner", {{0, 0}, {1, 0}, {1, 0.001f}, {1, 1}, {0, 1}}},
                    PolygonCase{"point on an edge", {{0, 0}, {0.5f, 0}, {1, 0}, {1, 1}, {0, 1}}},
                    PolygonCase{"point inside", {{0, 0}, {1, 0}, {0.3f, 0.3f}, {1, 1}, {0, 1}}},
                    PolygonCase{"octagon", {{1, 0}, {0.7f, 0.7f}, {0, 1}, {-0.7f, 0.7f}, {-1, 0}, {-0.7f, -0.7f},
                                            {0, -1}, {0.7f, -0.7f}}}));

// Thousands of point sets of every count the engine takes, anywhere in a long run.
TEST(EnginePolygonAnyPoints, IsTheShapeTheEngineMakesWheneverItIsSound) {
    std::mt19937 random(11);
    std::uniform_real_distribution<float> near(-0.5f, 0.5f), far(-5000, 5000);
    int sound = 0;
    for (int round = 0; round < 4000; ++round) {
        const int count = 3 + round % 6;
        const b2Vec2 at{far(random), far(random) / 100};
        std::vector<b2Vec2> points;
        for (int i = 0; i < count; ++i) points.push_back({at.x + near(random), at.y + near(random)});
        b2PolygonShape ours, engine;
        if (!PolygonIsSound(points.data(), count, ours)) continue;
        ++sound;
        engine.Set(points.data(), count);
        ExpectSameShape(ours, engine, "round " + std::to_string(round));
        if (HasFailure()) return;
    }
    EXPECT_GT(sound, 3000) << "most random point sets make a polygon";
}

}  // namespace
}  // namespace soar
