#pragma once
// A dove: roosts on its slot, wakes when the player comes near, chirps, scores and follows.
#include "platform/Object.h"

namespace soar {

class BirdController : public BehaviourOf<BirdController> {
public:
    /// A dove slot of a chunk, chunk-local; z is 0.
    struct BirdDef {
        Vec3 position;
    };
    enum class State { Idle = 0, Flying = 1 };

    State currentState = State::Idle;
    /// Puts the dove back to roosting where it first started.
    void Reset();
};

}  // namespace soar
