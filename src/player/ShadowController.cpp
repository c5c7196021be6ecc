/*
 * Keeps a tinted double of the player beside it. Start sets up one animation for each of the
 * player's from its own art and makes sure there is a renderer. Each Update copies visibility,
 * position and rotation, then uses the player's current animation and frame number to pick the
 * sprite. No clock runs here, so the art must match the player's frame for frame.
 */
#include "player/ShadowController.h"

#include "core/GameController.h"
#include "platform/Runtime.h"
#include "player/PlayerController.h"

namespace soar {

void ShadowController::Start() {
    // Rate and looping do not matter: the shadow shows frames by number.
    sleeping.Init(sleepingAnimSprites, 12, false);
    takingOff.Init(takingOffAnimSprites, 12, false);
    flying.Init(flyingAnimSprites, 12, false);
    gliding.Init(glidingAnimSprites, 12, false);
    twisting.Init(twistingAnimSprites, 12, false);
    twistingLeft.Init(twistingLeftAnimSprites, 12, false);
    dead.Init(deadAnimSprites, 12, false);
    sidewayTransition.Init(sidewayTransitionAnimSprites, 12, false);
    spriteRenderer = object().renderer();
    if (!spriteRenderer) spriteRenderer = &object().AddSpriteRenderer();
    spriteRenderer->color = GameController::GetShadowColor();
    if (player && Runtime::Exists()) Runtime::Get().DrawWith(object(), &player->object());
}

void ShadowController::Update() {
    if (!player || !spriteRenderer) return;
    Object& p = player->object();
    spriteRenderer->enabled =
        player->spriteRenderer ? player->spriteRenderer->enabled : (p.renderer() && p.renderer()->enabled);
    // The offset is in world axes, so the shadow falls to the same side whichever way the bird is
    // turned.
    object().setPosition(p.position() + Vec3{0.08f, -0.08f, 2});
    object().setRotation(p.rotation());
    int i = player->getCurrentAnimationFrameIndex();
    // A negative index names no frame; the shadow keeps its last sprite, already moved and turned.
    if (i < 0) return;
    using A = PlayerController::PlayerAnimation;
    FrameAnimation* a = nullptr;
    switch (player->currentAnimation) {
        case A::Sleeping: a = &sleeping; break;
        case A::TakingOff: a = &takingOff; break;
        case A::SidewayTransition: a = &sidewayTransition; break;
        case A::Flying: a = &flying; break;
        case A::Gliding: a = &gliding; break;
        case A::Twisting: a = &twisting; break;
        case A::TwistingLeft: a = &twistingLeft; break;
        case A::Dead: a = &dead; break;
    }
    if (a) a->Animate(*spriteRenderer, i);
}

}  // namespace soar
