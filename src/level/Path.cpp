/*
 * Turns a written list of cells into corner points and measured segments, then maps elapsed time
 * times speed to a distance and that distance to a point. Both ways of asking for a position end
 * in Walk, which folds the distance onto the path. Walk also moves startTime when a lap ends, so
 * asking for a position can change the path.
 */
#include "level/Path.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "level/TileMap.h"
#include "platform/Runtime.h"

namespace soar {

namespace {
// Paths are also read while a chunk library is built, before any scene runs.
float Now() { return Runtime::Exists() ? Time::time() : 0.f; }
}  // namespace

void Path::addPoint(Vec2 p) {
    if (!points.empty()) {
        const Vec2 from = points.back();
        const float end = length + (p - from).Length();
        segments.push_back({from, p, length, end});
        length = end;
    }
    points.push_back(p);
}

void Path::processPoints(const TileMap& layer, std::string_view str) {
    std::string number, column;
    for (char ch : str) {
        if (ch == '[' || ch == '>') continue;
        if (ch == ',') {
            column = number;
            number.clear();
        } else if (ch == ']') {
            // A number that does not read counts as 0: the chunk reader checks the list before it gets here.
            const float c = std::strtof(column.c_str(), nullptr);
            const float r = std::strtof(number.c_str(), nullptr);
            // Rows count down from the top while y grows upward: in a layer 10 rows high with
            // cells of 1, row 3 lands at y = 7.
            addPoint({layer.tileWidth * c, layer.tileHeight * static_cast<float>(layer.height) - layer.tileHeight * r});
            number.clear();
            column.clear();
        } else {
            number += ch;
        }
    }
    if (points.size() >= 2) {
        const Vec2 d = points.back() - points.front();
        // The distance is squared, so ends within 0.00001 units of each other close the loop.
        if (d.x * d.x + d.y * d.y < 1e-10f) loop = true;
    }
    startTime = Now();
}

Path::Segment Path::getSegment(float l) const {
    if (segments.empty()) {
        const Vec2 p = points.empty() ? Vec2{} : points.front();
        return {p, p, 0, 0};
    }
    for (const Segment& s : segments)
        if (s.startLength <= l && l < s.endLength) return s;
    return l < 0 ? segments.front() : segments.back();
}

Vec2 Path::Walk(float d, float now) {
    const float L = length;
    if (loop && d >= L) {
        startTime = now;
        d = 0;
    }
    if (d >= 2 * L) {
        startTime = now;
        d = 0;
    }
    // The way back on an open path: with length 4, distance 5 is point 3.
    if (d >= L) d = 2 * L - d;
    const Segment s = getSegment(d);
    const float span = s.endLength - s.startLength;
    if (span <= 0) return s.a;
    const float u = std::clamp((d - s.startLength) / span, 0.f, 1.f);
    return s.a + (s.b - s.a) * u;
}

Vec2 Path::PositionAtTime(float now) { return Walk((now - startTime) * speed, now); }

Vec2 Path::getPosition() { return PositionAtTime(Now()); }

Vec2 Path::getPosition(float t) {
    const float period = loop ? length : 2 * length;
    float d = 0;
    // Taking the floor wraps negative distances too: with period 8, -1 becomes 7. The clamp
    // catches rounding at the edges.
    if (period > 0 && std::isfinite(t)) d = std::clamp(t - period * std::floor(t / period), 0.f, period);
    return Walk(d, Now());
}

}  // namespace soar
