#include "level/TileAnimation.h"

namespace soar {

void TileAnimation::Start() { animation.Init(sprites, framesPerSecond, true); }

void TileAnimation::Update() {
    if (SpriteRenderer* r = object().renderer()) animation.UpdateAnimation(*r);
}

}  // namespace soar
