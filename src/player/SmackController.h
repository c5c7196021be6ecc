#pragma once
// The one-shot impact burst played where the player crashes.
#include "core/FrameAnimation.h"
#include "platform/Object.h"
#include "platform/Resources.h"

namespace soar {

class SmackController : public BehaviourOf<SmackController> {
public:
    SpriteArray smackAnimSprites;
    FrameAnimation smack;
    SpriteRenderer* spriteRenderer = nullptr;

    void Start() override;
    void Update() override;
    /// Restarts the burst at p and shows it.
    void PlayEffect(Vec3 p);
};

}  // namespace soar
