#include "objects/GateTileController.h"

#include "platform/Runtime.h"

namespace soar {

void GateTileController::SetUpTile() { animFrames = Runtime::Get().resources().GetSprites("gate_open"); }

void GateTileController::Awake() { anim.sprites.reserve(animFrames.size()); }

void GateTileController::Start() {
    anim.Init(animFrames, 12, false);
    spriteRenderer = object().renderer();
}

void GateTileController::Update() {
    if (animate && spriteRenderer && spriteRenderer->enabled) anim.UpdateAnimation(*spriteRenderer);
}

void GateTileController::FixedUpdate() {
    // The gate's end is read off the step clock, as its opening began in a step.
    if (animate && spriteRenderer && anim.IsFinished()) spriteRenderer->enabled = false;
}

void GateTileController::Trigger() {
    animate = true;
    anim.Reset();
}

}  // namespace soar
