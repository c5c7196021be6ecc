#pragma once
// The pause cog of the level. The pause menu itself comes later; the player already asks the cog
// whether the pointer rests on it, so that pressing the cog never launches the bird.
#include "platform/Object.h"

namespace soar {

class PauseController : public BehaviourOf<PauseController> {
public:
    /// Whether the primary pointer is held on the cog. Without a cog on screen it never is.
    bool isFingerOnCog() const { return false; }
};

}  // namespace soar
