#pragma once
// A particle the player emits (sleep "z", boost puff, spark): loops its frames and drifts.
#include "platform/Object.h"
#include "platform/Resources.h"

namespace soar {

class SleepParticleController : public BehaviourOf<SleepParticleController> {
public:
    /// Plain fields: a copy is taken again from its pool by assignment.
    static constexpr bool kReusable = true;
    SpriteArray sprites;
    float framesPerSecond = 0;
    /// Units per frame, scaled by the time scale, so it stops while paused.
    Vec3 speed;
    /// Tinted with the shadow colour.
    bool isColored = false;
    SpriteRenderer* spriteRenderer = nullptr;
    float startTime = 0;

    void Start() override;
    void Update() override;
};

}  // namespace soar
