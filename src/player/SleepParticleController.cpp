/*
 * Picks a sprite from the time passed since Start and drifts by a fixed amount each frame.
 */
#include "player/SleepParticleController.h"

#include "core/GameController.h"
#include "platform/Runtime.h"

namespace soar {

void SleepParticleController::Start() {
    spriteRenderer = object().renderer();
    if (spriteRenderer && isColored) spriteRenderer->color = GameController::GetShadowColor();
    startTime = Time::time();
}

void SleepParticleController::Update() {
    if (spriteRenderer && !sprites.empty()) {
        int n = static_cast<int>(sprites.size());
        int i = static_cast<int>((Time::time() - startTime) * framesPerSecond) % n;
        // A clock behind startTime gives a negative remainder, which wraps to the end: with 4
        // sprites, -1 becomes 3.
        spriteRenderer->sprite = sprites[i < 0 ? i + n : i];
    }
    object().Translate(speed * Time::timeScale());
}

}  // namespace soar
