#include "player/BirdController.h"

namespace soar {

void BirdController::Reset() { currentState = State::Idle; }

}  // namespace soar
