#pragma once
// The bird's flight rules as a pure step, for looking ahead: the autopilot and the chunk checker
// search input sequences with it, then fly them with the real player.
#include <cstdint>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "platform/Math.h"
#include "player/FlightRules.h"

namespace soar {

class Physics;
class Collider2D;

enum class Steer { None = 0, Left = 1, Right = 2 };

struct FlightState {
    Vec2 position;
    /// Degrees counter-clockwise, 0 along +x.
    float heading = 0;
    /// Seconds of flight since take-off; the ramp runs over the first 80.
    float flightTime = 0;
    float velocityFactor = 1;
    float boostVelocity = 0;
    float airFlowAngle = FlightRules::kSinkAngle;
    int airFlowCount = 0;
    Vec2 velocity;
    /// Triggers overlapped after the last step, so that only entering one acts.
    std::set<const Collider2D*> inside;
    /// How far the flight has come with each of its world's switches, index for index.
    enum class SwitchState : std::uint8_t { Waiting, Crossed, Filled };
    std::vector<SwitchState> switches;
};

/// What the flight can touch: solid colliders and the tags of triggers at a point.
class FlightWorld {
public:
    /// A box in world units that counts as solid although no collider fills it all.
    struct Box {
        Vec2 min, max;
        bool Contains(Vec2 p, float margin = 0) const {
            return p.x >= min.x - margin && p.x <= max.x + margin && p.y >= min.y - margin && p.y <= max.y + margin;
        }
    };

    explicit FlightWorld(Physics& physics, float radius = 0.05f) : physics_(physics), radius_(radius) {}
    /// Whether the bird's circle at `p` touches a solid (not a trigger, not a bird) or one of `walls`.
    bool Blocked(Vec2 p) const;
    float radius() const { return radius_; }
    /// Where moving tiles may be: the whole stretch each one sweeps, since the look-ahead cannot know
    /// where along it the tile will be.
    std::vector<Box> walls;
    /// A switch the bird may fly through once: crossed when the bird comes within `range` of its
    /// centre, and from the step the bird is out of range again its box is rock.
    struct Switch {
        Vec2 position;
        float range = 0;
        Box box;
    };
    /// Switches whose crossing the look-ahead follows (in a live level the filled ones are already
    /// crash triggers in the physics).
    std::vector<Switch> switches;
    /// The world's gravity, units per second squared.
    Vec2 gravity() const;
    std::vector<const Collider2D*> Triggers(Vec2 p) const;

private:
    Physics& physics_;
    float radius_;
};

class FlightModel {
public:
    /// One physics step of flight with this input; false when the bird hits a solid.
    static bool Step(FlightState& s, Steer input, const FlightWorld* world);

    struct Goal {
        float x;  // reach this x …
        float minY, maxY;  // … between these heights,
        float floorY, ceilingY;  // never leaving this band on the way
        /// When set, the goal is reached when this holds instead of at x (a key's cell, a lock's range).
        std::function<bool(const FlightState&)> reached = {};
    };
    /// How promising a position is (larger is better); by default, how far along the run it lies.
    using Progress = std::function<float(Vec2)>;
    /// Searches blocks of held input that reach the goal without a crash; empty when none is found.
    /// With `bestEffort`, a search that finds no way returns the path that survived longest instead.
    static std::vector<Steer> Plan(const FlightState& start, const Goal& goal, const FlightWorld& world, int maxSteps,
                                   int beamWidth = 96, int blockSteps = 3, Progress progress = {},
                                   bool bestEffort = false);
};

}  // namespace soar
