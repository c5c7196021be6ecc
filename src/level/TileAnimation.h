#pragma once
// A looping sprite animation for animated tiles (boosts, air flows, flags), on scene time.
#include "core/FrameAnimation.h"
#include "platform/Object.h"

namespace soar {

class TileAnimation : public BehaviourOf<TileAnimation> {
public:
    SpriteArray sprites;
    float framesPerSecond = 8;

    void Start() override;
    void Update() override;

private:
    FrameAnimation animation;
};

}  // namespace soar
