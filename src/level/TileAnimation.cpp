#include "level/TileAnimation.h"

namespace soar {

void TileAnimation::Start() {
    animation.Init(sprites, framesPerSecond, true);
    renderer = object().renderer();
    stepShown = false;
}

void TileAnimation::Update() {
    if (!renderer) renderer = object().renderer();
    if (!renderer) return;
    const int step = animation.ElapsedFrames();
    if (stepShown && step == shownStep) {
        renderer->sprite = shownSprite;
        return;
    }
    animation.UpdateAnimation(*renderer);
    // Without frames the renderer keeps whatever it shows, so there is nothing to repeat.
    stepShown = !animation.sprites.empty();
    shownStep = step;
    shownSprite = renderer->sprite;
}

}  // namespace soar
