#pragma once
// A list of timed positions with straight-line travel between them.
#include <vector>

#include "platform/Math.h"

namespace soar {

class Tween {
public:
    struct ObjectDef {
        Vec3 position;
    };
    struct TweenState {
        /// Seconds taken to travel from this state's position to the next state's.
        float duration = 0;
        ObjectDef def;
    };

    std::vector<TweenState> states;

    /// Sum of every state's duration, in seconds.
    float Length() const;
    /// The position at `t` seconds: the first state's before 0, the last state's from Length() on.
    ObjectDef GetState(float t) const;
};

}  // namespace soar
