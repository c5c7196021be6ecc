/*
 * Starts the animation once and advances it each update, skipping objects without a sprite
 * renderer.
 */
#include "core/SimpleAnimation.h"

namespace soar {

void SimpleAnimation::Start() { anim.Init(frames, framerate, true); }

void SimpleAnimation::Update() {
    if (SpriteRenderer* r = object().renderer()) anim.UpdateAnimation(*r);
}

}  // namespace soar
