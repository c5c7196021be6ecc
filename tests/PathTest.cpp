// Moving-tile paths: distances, wrap-around and the turning point.
#include <gtest/gtest.h>

#include "level/Path.h"
#include "level/TileMap.h"

namespace soar {
namespace {

Path Open345() {
    Path p;
    for (Vec2 v : {Vec2{0, 0}, Vec2{3, 4}, Vec2{3, 0}}) p.addPoint(v);
    return p;
}

Path Square() {
    Path p;
    for (Vec2 v : {Vec2{0, 0}, Vec2{1, 0}, Vec2{1, 1}, Vec2{0, 1}, Vec2{0, 0}}) p.addPoint(v);
    // A closed path is only recognised by processPoints; one built point by point says so itself.
    p.loop = true;
    return p;
}

void ExpectNear(Vec2 a, Vec2 b) {
    EXPECT_NEAR(a.x, b.x, 1e-4f);
    EXPECT_NEAR(a.y, b.y, 1e-4f);
}

TEST(Path, AddPointChainsSegmentsByLength) {
    Path p = Open345();
    ASSERT_EQ(p.segments.size(), 2u);
    EXPECT_FLOAT_EQ(p.segments[0].startLength, 0);
    EXPECT_FLOAT_EQ(p.segments[0].endLength, 5);
    EXPECT_FLOAT_EQ(p.segments[1].startLength, 5);
    EXPECT_FLOAT_EQ(p.segments[1].endLength, 9);
    EXPECT_FLOAT_EQ(p.length, 9);
    EXPECT_FALSE(p.loop);

    Path one;
    one.addPoint({2, 3});
    EXPECT_TRUE(one.segments.empty());
    EXPECT_FLOAT_EQ(one.length, 0);
    // Every distance still has a point on the path: the point itself.
    ExpectNear(one.getPosition(4.f), {2, 3});
    ExpectNear(Path{}.getPosition(1.f), {0, 0});
}

struct WalkCase {
    float now;
    Vec2 expected;
    float startTimeAfter;
};
class PathWalk : public testing::TestWithParam<WalkCase> {};

TEST_P(PathWalk, ByTheClockGoesOutAndBack) {
    Path p = Open345();
    p.startTime = 0;
    ExpectNear(p.PositionAtTime(GetParam().now), GetParam().expected);
    EXPECT_FLOAT_EQ(p.startTime, GetParam().startTimeAfter);
}

INSTANTIATE_TEST_SUITE_P(Open, PathWalk,
                         testing::Values(WalkCase{0, {0, 0}, 0}, WalkCase{4, {1.2f, 1.6f}, 0},
                                         WalkCase{10, {3, 4}, 0},  // d = 5, the corner
                                         WalkCase{17.99f, {3, 0.005f}, 0},  // just before the turning point
                                         WalkCase{18, {3, 0}, 0},  // d = 9, the turning point itself
                                         WalkCase{26, {3, 4}, 0},  // d = 13 folds back to 5
                                         WalkCase{36, {0, 0}, 36}));  // d = 18: the walk restarts

struct SegmentCase {
    float l;
    int segment;
};
class PathSegment : public testing::TestWithParam<SegmentCase> {};

TEST_P(PathSegment, CoversEveryDistance) {
    Path p = Open345();
    const Path::Segment s = p.getSegment(GetParam().l);
    const Path::Segment& want = p.segments[static_cast<std::size_t>(GetParam().segment)];
    EXPECT_FLOAT_EQ(s.startLength, want.startLength);
    EXPECT_FLOAT_EQ(s.endLength, want.endLength);
}

INSTANTIATE_TEST_SUITE_P(Open, PathSegment,
                         testing::Values(SegmentCase{-1, 0}, SegmentCase{0, 0}, SegmentCase{4.99f, 0},
                                         SegmentCase{5, 1}, SegmentCase{8.99f, 1}, SegmentCase{9, 1},
                                         SegmentCase{100, 1}));

TEST(Path, ByDistanceWrapsOnePeriod) {
    Path open = Open345();
    ExpectNear(open.getPosition(5.f), {3, 4});
    ExpectNear(open.getPosition(13.f), {3, 4});  // on the way back
    ExpectNear(open.getPosition(23.f), {3, 4});  // one period (18) on
    ExpectNear(open.getPosition(-13.f), {3, 4});  // -13 wraps to 5
    ExpectNear(open.getPosition(9.f), {3, 0});

    Path square = Square();
    EXPECT_FLOAT_EQ(square.length, 4);
    ExpectNear(square.getPosition(5.f), square.getPosition(1.f));
    ExpectNear(square.getPosition(2.5f), {0.5f, 1});
    ExpectNear(square.getPosition(4.f), {0, 0});
}

TEST(Path, PointListsReadInTheCellsOfTheirLayer) {
    TileMap layer;
    layer.setSize(10, 5);
    Path p;
    p.processPoints(layer, "[1,4]>[1,1]>[3,1]");
    ASSERT_EQ(p.points.size(), 3u);
    ExpectNear(p.points[0], {0.16f, 0.16f});
    ExpectNear(p.points[1], {0.16f, 0.64f});
    ExpectNear(p.points[2], {0.48f, 0.64f});
    EXPECT_NEAR(p.length, 0.48f + 0.32f, 1e-5f);
    EXPECT_FALSE(p.loop);

    Path ring;
    ring.processPoints(layer, "[0,0]>[2,0]>[2,2]>[0,0]");
    EXPECT_TRUE(ring.loop);
    // The turning point of an open path is on the path, not outside it.
    ExpectNear(p.getPosition(p.length), p.points.back());
}

}  // namespace
}  // namespace soar
