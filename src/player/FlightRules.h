#pragma once
// The bird's flight rules, in one place for the player and for the look-ahead model that the
// autopilot and the chunk checker fly. Rates "per step" are per physics step, so they scale with
// the runtime's step; the step and the world's gravity themselves are the runtime's.
#include <algorithm>
#include <cmath>
#include <string_view>

#include "core/Layers.h"

namespace soar::FlightRules {

/// Units per second at take-off; the cruising speed is this times the ramp factor.
inline constexpr float kFlyingVelocity = 1.46f;
/// Degrees per physics step at take-off, times the ramp factor like the speed.
inline constexpr float kRotationVelocity = 2.99f;
/// The ramp factor rises from 1 by kRampGain over the first kRampSeconds of flight, then holds.
inline constexpr float kRampSeconds = 80;
inline constexpr float kRampGain = 0.2f;
/// Units per second a boost adds at pick-up.
inline constexpr float kBoostStart = 1.5f;
/// Factor on the boost every flight step.
inline constexpr float kBoostDamping = 0.98f;
/// A pick-up while the boost is below this shows a spark and plays the boost sound.
inline constexpr float kBoostSparkBelow = 1;
/// Input-free steps an air flow pulls the heading after its trigger is entered.
inline constexpr int kAirFlowSteps = 6;
/// Degrees; the heading the bird sinks toward without an air flow: straight down.
inline constexpr float kSinkAngle = 270;
/// Gravity scale of the bird's body: asleep on the pad, in flight, falling after the crash.
inline constexpr float kWaitingGravityScale = 0;
inline constexpr float kFlightGravityScale = 0.1f;
inline constexpr float kAwakeGravityScale = 0.2f;

/// The ramp factor `seconds` after take-off, while seconds < kRampSeconds.
inline float RampFactor(float seconds) { return 1 + kRampGain * seconds / kRampSeconds; }

/// The way a horizontal speed goes along the run: +1, -1, or 0 straight up or down, where float
/// cos leaves a few 1e-8 rather than 0. The margin is far below one step of turn off vertical
/// (0.07 units a second).
inline int Across(float vx) {
    constexpr float kStill = 1e-4f;
    return vx > kStill ? 1 : vx < -kStill ? -1 : 0;
}

/// Whether a bird moving at `vx` faces against its sprite and must roll (upside down flies left).
inline bool FacesWrongWay(float vx, bool upsideDown) {
    const int across = Across(vx);
    return upsideDown ? across > 0 : across < 0;
}

/// A heading folded into 0…360 (a whole turn comes back to 0).
inline float Wrap(float h) {
    h = h - std::floor(h / 360.f) * 360.f;
    return std::clamp(h, 0.f, 360.f);
}

/// The sink toward `airFlowAngle` of a step without input, turning by `v` degrees; heading in, heading out.
/// The direction is decided by the heading before the turn; each angle snaps within its own window.
inline float Sink(float h, float airFlowAngle, float v) {
    const float theta = h;
    if (airFlowAngle == 270) {
        h += (theta < 90 || theta > 270) ? -v : v;
        if (h >= 270 - 2 * v && h <= 270 + v) h = 270;
    } else if (airFlowAngle == 90) {
        h += (theta < 90 || theta > 270) ? v : -v;
        if (h >= 90 - v && h <= 90 + v) h = 90;
    } else if (airFlowAngle == 0) {
        h += theta < 180 ? -v : v;
        h = Wrap(h);
        if (h >= 360 - 3 * v || h <= 3 * v) h = 360;
    } else if (airFlowAngle == 180) {
        h += theta > 180 ? -v : v;
        if (h >= 180 - 3 * v && h <= 180 + 3 * v) h = 180;
    }
    return h;
}

struct AirFlow {
    const char* tag;
    /// Degrees: the heading the flow pulls toward.
    float angle;
};
inline constexpr AirFlow kAirFlows[] = {
    {Tags::AirFlowUp, 90},
    {Tags::AirFlowRight, 0},
    {Tags::AirFlowLeft, 180},
};
/// The air flow a trigger tag stands for; nullptr for any other tag.
inline const AirFlow* AirFlowOf(std::string_view tag) {
    for (const AirFlow& f : kAirFlows)
        if (tag == f.tag) return &f;
    return nullptr;
}
/// Triggers that end the flight like a solid.
inline bool IsCrashTrigger(std::string_view tag) { return tag == Tags::SquashBlock || tag == Tags::FilledTile; }
/// Layers the bird flies through although they are solid: its own and the followers'.
inline bool PassesThrough(int layer) { return layer == Layers::Player || layer == Layers::Follower; }

}  // namespace soar::FlightRules
