#include "level/LevelController.h"

namespace soar {

LevelController* LevelController::instance = nullptr;

void LevelController::Restart() { finishing = true; }
void LevelController::Exit() { exiting = true; }
void LevelController::GoToShop() { goingToShop = true; }
void LevelController::Finish() { finishing = true; }
void LevelController::DoveCollected() {}
PlayerController* LevelController::getPlayer() { return instance ? instance->player : nullptr; }
CameraController* LevelController::getCamera() { return instance ? instance->camera : nullptr; }

}  // namespace soar
