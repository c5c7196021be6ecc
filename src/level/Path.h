#pragma once
// The polyline a moving tile travels: straight segments between corner points, walked at a constant
// speed as a circuit (first and last points coincide) or back and forth.
#include <string_view>
#include <vector>

#include "platform/Math.h"

namespace soar {

class TileMap;

class Path {
public:
    struct Segment {
        Vec2 a;
        Vec2 b;
        /// Distances along the path at a and at b.
        float startLength = 0;
        float endLength = 0;
    };

    std::vector<Vec2> points;
    std::vector<Segment> segments;
    float length = 0;
    bool loop = false;
    /// Scene time at which the current walk began.
    float startTime = 0;
    /// World units per second; 0: the path does not move its tile.
    float speed = 0.5f;

    void addPoint(Vec2 p);
    /// Adds the points of a list written "[column,row]>[column,row]>…" in the cells of `layer`.
    void processPoints(const TileMap& layer, std::string_view str);
    /// The segment that covers distance l; before the start the first one, at or past the end
    /// (the turning point of an open path) the last one, so every distance has a point on the path.
    Segment getSegment(float l) const;
    /// Where the walk is now, by scene time.
    Vec2 getPosition();
    /// Where the walk is after distance t (wrapped to one period).
    Vec2 getPosition(float t);
    /// getPosition() at scene time `now`.
    Vec2 PositionAtTime(float now);

private:
    Vec2 Walk(float d, float now);
};

}  // namespace soar
