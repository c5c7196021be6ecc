#include "screens/EndingController.h"

#include "level/LevelController.h"

namespace soar {

void EndingController::ShowEnding() {
    if (shown) return;
    shown = true;
    // Until the end screen is built, the run starts again behind the cover.
    if (LevelController::instance) LevelController::instance->Restart();
}

}  // namespace soar
