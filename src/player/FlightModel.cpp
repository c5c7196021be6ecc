#include "player/FlightModel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/Object.h"
#include "platform/Physics.h"

namespace soar {

namespace {
constexpr float kStep = 0.02f;
constexpr float kGravity = -9.81f;
constexpr float kFlightGravityScale = 0.1f;
}  // namespace

bool FlightWorld::Blocked(Vec2 p) const {
    for (Collider2D* c : physics_.OverlapCircleAll(p, radius_)) {
        if (c->isTrigger) continue;
        int layer = c->object().layer;
        if (layer == 8 || layer == 10) continue;  // the player's and the doves' own layers
        return true;
    }
    return false;
}

std::vector<const Collider2D*> FlightWorld::Triggers(Vec2 p) const {
    std::vector<const Collider2D*> out;
    for (Collider2D* c : physics_.OverlapCircleAll(p, radius_))
        if (c->isTrigger) out.push_back(c);
    return out;
}

float FlightModel::Wrap(float h) {
    h = h - std::floor(h / 360.f) * 360.f;
    return std::clamp(h, 0.f, 360.f);
}

float FlightModel::Sink(float h, float angle, float v) {
    const float theta = h;
    if (angle == 270) {
        h += (theta < 90 || theta > 270) ? -v : v;
        if (h >= 270 - 2 * v && h <= 270 + v) h = 270;
    } else if (angle == 90) {
        h += (theta < 90 || theta > 270) ? v : -v;
        if (h >= 90 - v && h <= 90 + v) h = 90;
    } else if (angle == 0) {
        h += theta < 180 ? -v : v;
        h = Wrap(h);
        if (h >= 360 - 3 * v || h <= 3 * v) h = 360;
    } else if (angle == 180) {
        h += theta > 180 ? -v : v;
        if (h >= 180 - 3 * v && h <= 180 + 3 * v) h = 180;
    }
    return h;
}

int FlightModel::Across(float vx) {
    // Far below the speed of one step of turn off vertical (0.07 units a second).
    constexpr float kStill = 1e-4f;
    return vx > kStill ? 1 : vx < -kStill ? -1 : 0;
}

bool FlightModel::FacesWrongWay(float vx, bool upsideDown) {
    const int across = Across(vx);
    return upsideDown ? across > 0 : across < 0;
}

bool FlightModel::Step(FlightState& s, Steer input, const FlightWorld* world) {
    if (s.flightTime < 80) s.velocityFactor = 1 + 0.2f * s.flightTime / 80;
    float speed = 1.46f * s.velocityFactor;
    float turn = 2.99f * s.velocityFactor;
    if (input == Steer::Left) s.heading += turn;
    if (input == Steer::Right) s.heading -= turn;
    s.heading = Wrap(s.heading);
    float total = speed + s.boostVelocity;
    s.velocity = FromAngle(s.heading, total);
    s.boostVelocity *= 0.98f;
    if (input == Steer::None) {
        s.heading = Sink(s.heading, s.airFlowAngle, turn);
        if (s.airFlowCount > 0 && --s.airFlowCount == 0) s.airFlowAngle = 270;
    }
    // The engine's step: gravity scaled for flight, then the move. The engine finds contacts
    // before it moves the bodies, so the triggers that act are those touched where the step began.
    const Vec2 before = s.position;
    s.velocity.y += kGravity * kFlightGravityScale * kStep;
    s.position += s.velocity * kStep;
    s.flightTime += kStep;
    if (!world) return true;
    if (world->Blocked(s.position)) return false;
    std::set<const Collider2D*> now;
    for (const Collider2D* c : world->Triggers(before)) {
        now.insert(c);
        if (s.inside.count(c)) continue;
        const std::string& tag = c->object().tag;
        if (tag == "AirFlowUp") s.airFlowAngle = 90, s.airFlowCount = 6;
        else if (tag == "AirFlowRight") s.airFlowAngle = 0, s.airFlowCount = 6;
        else if (tag == "AirFlowLeft") s.airFlowAngle = 180, s.airFlowCount = 6;
        else if (tag == "Boost") s.boostVelocity = 1.5f;
        else if (tag == "SquashBlock" || tag == "FilledTile") return false;
    }
    s.inside = std::move(now);
    return true;
}

std::vector<Steer> FlightModel::Plan(const FlightState& start, const Goal& goal, const FlightWorld& world,
                                     int maxSteps, int beamWidth, int blockSteps, Progress progress,
                                     bool bestEffort) {
    struct Node {
        FlightState state;
        std::vector<Steer> path;
        float score = 0;
    };
    const float midY = (goal.minY + goal.maxY) / 2;
    auto score = [&](const FlightState& s) {
        return progress ? progress(s.position) : s.position.x - 0.15f * std::abs(s.position.y - midY);
    };
    std::vector<Node> beam{{start, {}, score(start)}};
    std::vector<Steer> longest;
    for (int used = 0; used < maxSteps && !beam.empty(); used += blockSteps) {
        if (bestEffort && beam.front().path.size() > longest.size()) longest = beam.front().path;
        // Keep the best node per small cell of position and heading, so the beam stays varied.
        std::map<std::tuple<int, int, int>, Node> next;
        for (const Node& n : beam) {
            for (Steer a : {Steer::None, Steer::Left, Steer::Right}) {
                Node c{n.state, n.path, 0};
                bool alive = true;
                for (int k = 0; k < blockSteps && alive; ++k) {
                    alive = Step(c.state, a, &world);
                    c.path.push_back(a);
                    Vec2 p = c.state.position;
                    if (p.y < goal.floorY || p.y > goal.ceilingY) alive = false;
                    if (alive && p.x >= goal.x) {
                        if (p.y >= goal.minY && p.y <= goal.maxY) return c.path;
                        alive = false;
                    }
                }
                if (!alive) continue;
                c.score = score(c.state);
                auto key = std::make_tuple(static_cast<int>(std::floor(c.state.position.x / 0.04f)),
                                           static_cast<int>(std::floor(c.state.position.y / 0.04f)),
                                           static_cast<int>(c.state.heading / 20.f));
                auto it = next.find(key);
                if (it == next.end() || it->second.score < c.score) next[key] = std::move(c);
            }
        }
        beam.clear();
        for (auto& [k, n] : next) beam.push_back(std::move(n));
        std::sort(beam.begin(), beam.end(), [](const Node& a, const Node& b) { return a.score > b.score; });
        if (static_cast<int>(beam.size()) > beamWidth) beam.resize(beamWidth);
    }
    if (bestEffort && !beam.empty() && beam.front().path.size() > longest.size()) longest = beam.front().path;
    return bestEffort ? longest : std::vector<Steer>{};
}

}  // namespace soar
