#pragma once
// The bed or chair the player sleeps on before the run. It shows the sleeper until the take-off,
// then poofs away in a dust cloud; a bed throws its sheet off backwards.
#include "core/FrameAnimation.h"
#include "platform/Object.h"
#include "platform/Resources.h"
#include "player/PlayerController.h"

namespace soar {

class StartController : public BehaviourOf<StartController> {
public:
    enum class StartType { Right = 0, Left = 1, Up = 2 };

    SpriteArray idleAnimSprites, disapearingAnimSprites;
    SpriteArray bedIdleAnimSprites, bedDisapearingAnimSprites;
    SpriteArray cloudSprites;
    // Authored with the pad; nothing uses them.
    Object* leftKeyPrefab = nullptr;
    Object* rightKeyPrefab = nullptr;
    /// Templates: the sheet (with a body) and its shadow; children of the pad named "sheet" and "sheet_shadow".
    Object* sheetPrefab = nullptr;
    Object* sheetShadowPrefab = nullptr;
    /// The dust cloud, the pad's child named "cloud".
    Object* cloud = nullptr;
    // The copies a bed makes at start.
    Object* sheet = nullptr;
    Object* sheetShadow = nullptr;
    StartType type = StartType::Up;
    FrameAnimation idle, disapearing, cloudAnimation;
    SpriteRenderer* spriteRenderer = nullptr;
    PlayerController::PlayerState oldPlayerState = PlayerController::PlayerState::WaitingForStart;
    AudioSource* audio = nullptr;

    /// Fetches the pad's art and makes its children: the dust cloud and the sheet templates.
    void SetUpTile();

    void Awake() override;
    void Start() override;
    void Update() override;
    /// Puts the pad back as it was before the take-off.
    void Reset();

private:
    bool IsBed() const { return type != StartType::Up; }
    SpriteRenderer* CloudRenderer() const { return cloud ? cloud->renderer() : nullptr; }
};

}  // namespace soar
