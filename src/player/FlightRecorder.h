#pragma once
// Writes one JSON line per physics step of the level: the player's state, its input, the camera
// and the score, so that a run can be checked and replayed.
#include <fstream>
#include <memory>
#include <string>

#include "platform/Object.h"

namespace soar {

class PlayerController;
class CameraController;

class FlightRecorder : public BehaviourOf<FlightRecorder> {
public:
    PlayerController* player = nullptr;
    CameraController* camera = nullptr;
    std::string file;

    FlightRecorder() = default;
    FlightRecorder(const FlightRecorder& o) : BehaviourOf(o), player(o.player), camera(o.camera), file(o.file) {}

    void Start() override;
    /// Runs after the player's and the camera's steps, so it sees what they did.
    void FixedUpdate() override;
    long steps() const { return step_; }

private:
    std::shared_ptr<std::ofstream> out_;
    long step_ = 0;
};

}  // namespace soar
