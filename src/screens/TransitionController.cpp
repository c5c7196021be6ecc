#include "screens/TransitionController.h"

#include "platform/Runtime.h"

namespace soar {

void TransitionController::Fade(State s) {
    if (state != State::None) return;
    state = s;
    startedAt = Time::realtimeSinceStartup();
}

void TransitionController::Update() {
    // Real time, so that the cover also plays while the game is paused.
    if (state != State::None && Time::realtimeSinceStartup() - startedAt >= duration) state = State::None;
}

}  // namespace soar
