#include "screens/DovesCounterController.h"

#include "core/GameController.h"

namespace soar {

void DovesCounterController::DoveCollected() {
    if (GameController::instance) shown = GameController::instance->doveCollectedInLevel;
}

}  // namespace soar
