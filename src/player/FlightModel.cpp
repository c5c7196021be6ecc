/*
 * Predicts the flight step by step and searches for steering that survives it. Step advances a
 * FlightState by one physics step: ramp, turn, velocity, boost damping, sink and move, then the
 * solids, switches and triggers of the FlightWorld. Plan runs a beam search on top of it, copying
 * states freely because a state carries the whole flight, and returns one input per step. The
 * order inside Step follows PlayerController::UpdatePhysics, so a change to one needs the same
 * change in the other, or plans stop matching the real flight.
 */
#include "player/FlightModel.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <tuple>

#include "platform/Object.h"
#include "platform/Physics.h"
#include "platform/Runtime.h"
#include "player/FlightRules.h"

namespace soar {

namespace Rules = FlightRules;

bool FlightWorld::Blocked(Vec2 p) const {
    // The radius widens the box on each side but keeps its corners square, so near a corner this
    // blocks slightly before the circle would touch.
    for (const Box& b : walls)
        if (b.Contains(p, radius_)) return true;
    for (Collider2D* c : physics_.OverlapCircleAll(p, radius_)) {
        if (c->isTrigger) continue;
        if (Rules::PassesThrough(c->object().layer)) continue;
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

Vec2 FlightWorld::gravity() const { return physics_.gravity(); }

bool FlightModel::Step(FlightState& s, Steer input, const FlightWorld* world) {
    // Past the ramp the factor keeps its last value. At 40 s it is 1.1, which gives a speed of
    // 1.606 and a turn of 3.289 degrees.
    if (s.flightTime < Rules::kRampSeconds) s.velocityFactor = Rules::RampFactor(s.flightTime);
    float speed = Rules::kFlyingVelocity * s.velocityFactor;
    float turn = Rules::kRotationVelocity * s.velocityFactor;
    if (input == Steer::Left) s.heading += turn;
    if (input == Steer::Right) s.heading -= turn;
    s.heading = Rules::Wrap(s.heading);
    float total = speed + s.boostVelocity;
    s.velocity = FromAngle(s.heading, total);
    s.boostVelocity *= Rules::kBoostDamping;
    if (input == Steer::None) {
        // The velocity is already set, so the sink first bends the path on the following step.
        s.heading = Rules::Sink(s.heading, s.airFlowAngle, turn);
        if (s.airFlowCount > 0 && --s.airFlowCount == 0) s.airFlowAngle = Rules::kSinkAngle;
    }
    // The engine's step: gravity scaled for flight, then the move. The engine finds contacts
    // before it moves the bodies, so the triggers that act are those touched where the step began.
    const Vec2 before = s.position;
    const float step = Time::fixedDeltaTime;
    const float gravity = world ? world->gravity().y : Physics::kDefaultGravity.y;
    s.velocity.y += gravity * Rules::kFlightGravityScale * step;
    s.position += s.velocity * step;
    s.flightTime += step;
    if (!world) return true;
    if (world->Blocked(s.position)) return false;
    if (!world->switches.empty()) {
        using Switch = FlightState::SwitchState;
        s.switches.resize(world->switches.size(), Switch::Waiting);
        for (std::size_t i = 0; i < world->switches.size(); ++i) {
            const FlightWorld::Switch& w = world->switches[i];
            Switch& state = s.switches[i];
            // Because Filled is tested first, the step that leaves the range just marks the
            // switch, and its box blocks from the next step on.
            if (state == Switch::Filled) {
                if (w.box.Contains(s.position, world->radius())) return false;
            } else if ((s.position - w.position).Length() < w.range) {
                state = Switch::Crossed;
            } else if (state == Switch::Crossed) {
                state = Switch::Filled;
            }
        }
    }
    std::set<const Collider2D*> now;
    for (const Collider2D* c : world->Triggers(before)) {
        now.insert(c);
        // Staying inside a trigger does nothing more; without this a boost would be renewed on
        // each step of the overlap.
        if (s.inside.count(c)) continue;
        const std::string& tag = c->object().tag;
        if (const Rules::AirFlow* flow = Rules::AirFlowOf(tag))
            s.airFlowAngle = flow->angle, s.airFlowCount = Rules::kAirFlowSteps;
        else if (tag == Tags::Boost) s.boostVelocity = Rules::kBoostStart;
        else if (Rules::IsCrashTrigger(tag)) return false;
    }
    s.inside = std::move(now);
    return true;
}

std::vector<Steer> FlightModel::Plan(const FlightState& start, const Goal& goal, const FlightWorld& world, int maxSteps,
                                     int beamWidth, int blockSteps, Progress progress, bool bestEffort) {
    struct Node {
        FlightState state;
        std::vector<Steer> path;
        float score = 0;
    };
    const float midY = (goal.minY + goal.maxY) / 2;
    auto score = [&](const FlightState& s) {
        // By default a height error costs 0.15 per unit: x 10 at 2 units off scores 9.7, behind x
        // 9.8 at mid-height.
        return progress ? progress(s.position) : s.position.x - 0.15f * std::abs(s.position.y - midY);
    };
    std::vector<Node> beam{{start, {}, score(start)}};
    std::vector<Steer> longest;
    // The limit rounds up to whole blocks: 100 steps in blocks of 3 take 34 rounds, so 102 steps.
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
                    // Goals are tested inside the block, so a returned path can end before its
                    // block does.
                    if (alive && goal.reached) {
                        if (goal.reached(c.state)) return c.path;
                    } else if (alive && p.x >= goal.x) {
                        if (p.y >= goal.minY && p.y <= goal.maxY) return c.path;
                        alive = false;
                    }
                }
                if (!alive) continue;
                c.score = score(c.state);
                // floor keeps the cells equally wide across zero: -0.01 falls in cell -1 and 0.01
                // in cell 0, where a plain cast would merge them.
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
    // The survivors of the final round are still to be compared, as the loop does that at the
    // start of a round.
    if (bestEffort && !beam.empty() && beam.front().path.size() > longest.size()) longest = beam.front().path;
    return bestEffort ? longest : std::vector<Steer>{};
}

}  // namespace soar
