#pragma once
// The player's drop shadow: copies the player's frame, rotation and visibility, down and to the right.
#include "core/FrameAnimation.h"
#include "platform/Object.h"
#include "platform/Resources.h"

namespace soar {

class PlayerController;

class ShadowController : public BehaviourOf<ShadowController> {
public:
    PlayerController* player = nullptr;
    /// Frame for frame with the player's arrays of the same names.
    SpriteArray sleepingAnimSprites, takingOffAnimSprites, flyingAnimSprites, glidingAnimSprites, twistingAnimSprites,
        twistingLeftAnimSprites, deadAnimSprites, sidewayTransitionAnimSprites;
    FrameAnimation sleeping, takingOff, flying, gliding, twisting, twistingLeft, dead, sidewayTransition;
    SpriteRenderer* spriteRenderer = nullptr;

    void Start() override;
    void Update() override;
};

}  // namespace soar
