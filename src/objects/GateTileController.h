#pragma once
// A gate that a key opens: it plays its opening frames once, then hides.
#include "core/FrameAnimation.h"
#include "platform/Object.h"

namespace soar {

class GateTileController : public BehaviourOf<GateTileController> {
public:
    SpriteArray animFrames;
    FrameAnimation anim;
    /// The opening animation is running (it stays set once it ends).
    bool animate = false;
    SpriteRenderer* spriteRenderer = nullptr;

    void SetUpTile();
    /// At the copy of its chunk: the animation's room, so the gate's start in flight takes no memory.
    void Awake() override;
    void Start() override;
    /// The opening frames only; when they are over is decided in the step.
    void Update() override;
    void FixedUpdate() override;
    void Trigger();
};

}  // namespace soar
