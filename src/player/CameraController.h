#pragma once
// The level's camera: follows a point ahead of the player every physics step, shakes on impacts,
// and owns the background colour.
#include "platform/Object.h"

namespace soar {

class PlayerController;

class CameraController : public BehaviourOf<CameraController> {
public:
    PlayerController* player = nullptr;
    /// Starts a shake of seven kicks unless one is running.
    void Shake();
    /// Background colour by index 0–3; any other value changes nothing.
    void SetBackground(int bg);
};

}  // namespace soar
