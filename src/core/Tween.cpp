/*
 * Samples a position along a chain of timed states, moving evenly from each to the next and
 * holding the ends outside the chain's span.
 */
#include "core/Tween.h"

namespace soar {

float Tween::Length() const {
    float total = 0;
    for (const TweenState& s : states) total += s.duration;
    return total;
}

Tween::ObjectDef Tween::GetState(float t) const {
    if (states.empty()) return {};
    if (t < 0) return states.front().def;
    float sum = 0;
    for (std::size_t k = 0; k < states.size(); ++k) {
        const TweenState& s = states[k];
        // The end is excluded, so a state of zero duration never matches and is never divided by.
        // With 2 seconds from x 0 to 10, t 0.5 gives 2.5.
        if (sum <= t && t < sum + s.duration) {
            // Inside the last state's own span there is nothing to travel toward: hold it.
            if (k + 1 == states.size()) return s.def;
            Vec3 from = s.def.position, to = states[k + 1].def.position;
            float f = t - sum;
            return {{from.x + f * (to.x - from.x) / s.duration, from.y + f * (to.y - from.y) / s.duration,
                     from.z + f * (to.z - from.z) / s.duration}};
        }
        sum += s.duration;
    }
    return states.back().def;
}

}  // namespace soar
