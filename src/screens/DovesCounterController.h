#pragma once
// The HUD's dove counter.
#include "platform/Object.h"

namespace soar {

class DovesCounterController : public BehaviourOf<DovesCounterController> {
public:
    int shown = 0;
    /// A dove was woken: show the run's new score.
    void DoveCollected();
};

}  // namespace soar
