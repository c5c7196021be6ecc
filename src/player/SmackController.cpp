/*
 * Stays hidden until PlayEffect rewinds the animation, shows the renderer and moves the object;
 * Update then steps the frames and hides it again when they are finished.
 */
#include "player/SmackController.h"

namespace soar {

void SmackController::Start() {
    smack.Init(smackAnimSprites, 24, false);
    spriteRenderer = object().renderer();
    if (!spriteRenderer) spriteRenderer = &object().AddSpriteRenderer();
    spriteRenderer->enabled = false;
}

void SmackController::Update() {
    if (!spriteRenderer) return;
    if (smack.IsFinished()) spriteRenderer->enabled = false;
    else smack.UpdateAnimation(*spriteRenderer);
}

void SmackController::PlayEffect(Vec3 p) {
    // Without the rewind a finished burst would be hidden again by the next Update.
    smack.Reset();
    if (!spriteRenderer) spriteRenderer = object().renderer();
    if (spriteRenderer) spriteRenderer->enabled = true;
    object().setPosition(p);
}

}  // namespace soar
