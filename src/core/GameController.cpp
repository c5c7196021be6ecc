#include "core/GameController.h"

namespace soar {

GameController* GameController::instance = nullptr;

void GameController::Awake() {}
void GameController::Update() {}
void GameController::OnDestroy() {}

}  // namespace soar
