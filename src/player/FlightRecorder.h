#pragma once
// Writes one JSON line per physics step of the level: the player's state, its input, the camera
// and the score, so that a run can be checked and replayed.
#include <ostream>

#include "platform/Object.h"

namespace soar {

class PlayerController;
class CameraController;

class FlightRecorder : public BehaviourOf<FlightRecorder> {
public:
    PlayerController* player = nullptr;
    CameraController* camera = nullptr;
    /// Where the lines go; the launch's trace stream shared by every level scene.
    std::ostream* out = nullptr;

    /// Runs after the player's and the camera's steps, so it sees what they did.
    void FixedUpdate() override;
    long steps() const { return step_; }

private:
    long step_ = 0;
};

}  // namespace soar
