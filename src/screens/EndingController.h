#pragma once
// The end of a run inside the level scene.
#include "platform/Object.h"

namespace soar {

class EndingController : public BehaviourOf<EndingController> {
public:
    bool shown = false;
    /// Called once, 30 physics steps after the crash.
    void ShowEnding();
};

}  // namespace soar
