#pragma once
// A tile the bird may fly through once: it fills as the bird passes and, once the bird is out of
// range, becomes a FilledTile that crashes it.
#include "core/FrameAnimation.h"
#include "platform/Handle.h"
#include "platform/Object.h"
#include "player/PlayerController.h"

namespace soar {

class Tile;

class SwitchController : public BehaviourOf<SwitchController> {
public:
    SpriteArray blankFrames;
    SpriteArray growingFrames;
    Handle<PlayerController> player;
    /// The tile under the switch; drawing, collider and tag work happen on its object.
    Handle<Tile> parent;
    bool crossed = false;
    /// Trigger radius, player to tile object, in world units (strictly less than).
    float range = 0.32f;
    FrameAnimation blank;
    FrameAnimation growing;
    /// Cleared when the filling animation ends.
    bool shoudUpdate = true;

    void SetUpTile();
    /// At the copy of its chunk: the animations' room, so the switch's start in flight takes no memory.
    void Awake() override;
    void Start() override;
    /// The drawn frames only; the passing and the filling are decided in the step.
    void Update() override;
    void FixedUpdate() override;
};

}  // namespace soar
