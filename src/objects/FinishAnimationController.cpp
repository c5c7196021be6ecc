/*
 * Loads three sprite sets at set-up, picks one by the current pack at start and advances it each
 * frame.
 */
#include "objects/FinishAnimationController.h"

#include "core/GameController.h"
#include "platform/Runtime.h"

namespace soar {

void FinishAnimationController::SetUpTile() {
    Resources& res = Runtime::Get().resources();
    pack1Frames = res.GetSprites("finish_pack1");
    pack2Frames = res.GetSprites("finish_pack2");
    pack3Frames = res.GetSprites("finish_pack3");
    // A renderer the tile already has is kept.
    if (!object().renderer()) object().AddSpriteRenderer(pack1Frames.empty() ? nullptr : pack1Frames.front());
}

void FinishAnimationController::Start() {
    // Without a GameController, pack 0 is used; any value but 0 and 1 takes the third set.
    const int pack = GameController::instance ? GameController::instance->currentPack : 0;
    anim.Init(pack == 0 ? pack1Frames : pack == 1 ? pack2Frames : pack3Frames, 12, true);
}

void FinishAnimationController::Update() {
    if (SpriteRenderer* r = object().renderer()) anim.UpdateAnimation(*r);
}

}  // namespace soar
