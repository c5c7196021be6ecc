#pragma once
// Loops a frame animation on its own object's sprite: decorations placed with a scene.
#include "core/FrameAnimation.h"
#include "platform/Object.h"

namespace soar {

class SimpleAnimation : public BehaviourOf<SimpleAnimation> {
public:
    /// Set with the scene; must hold at least one sprite.
    SpriteArray frames;
    /// Frames per second.
    float framerate = 12;
    FrameAnimation anim;

    void Start() override;
    void Update() override;
};

}  // namespace soar
