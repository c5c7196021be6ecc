#pragma once
// A looping sprite animation for animated tiles (boosts, air flows, flags), on scene time.
#include "platform/Object.h"
#include "platform/Resources.h"

namespace soar {

class TileAnimation : public BehaviourOf<TileAnimation> {
public:
    SpriteArray sprites;
    float framesPerSecond = 8;

    /// Hands the frames to the renderer, which picks the clock's frame when drawn: a chunk can show
    /// hundreds of these, and none of them has anything to do in a frame.
    void Start() override;
};

}  // namespace soar
