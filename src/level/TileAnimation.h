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
    // A chunk can show hundreds of these, each setting its sprite every frame: the renderer is
    // taken once (an object keeps the one it has), and a frame that shows the same step of the
    // clock as the last one reuses its sprite.
    SpriteRenderer* renderer = nullptr;
    bool stepShown = false;
    int shownStep = 0;
    const Sprite* shownSprite = nullptr;
};

}  // namespace soar
