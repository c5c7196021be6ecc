#pragma once
// The finish flag, drawn in the current level pack's colours.
#include "core/FrameAnimation.h"
#include "platform/Object.h"

namespace soar {

class FinishAnimationController : public BehaviourOf<FinishAnimationController> {
public:
    SpriteArray pack1Frames;
    SpriteArray pack2Frames;
    SpriteArray pack3Frames;
    FrameAnimation anim;

    void SetUpTile();
    void Start() override;
    void Update() override;
};

}  // namespace soar
