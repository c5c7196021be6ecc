#pragma once
// Flies a recorded run: every physics step it hands the player the input that step read when the run
// was flown, and it tells the launch how the flight ended.
#include <optional>

#include "core/Launch.h"
#include "core/Recording.h"
#include "platform/Object.h"

namespace soar {

class PlayerController;

class ReplayPilot : public BehaviourOf<ReplayPilot> {
public:
    PlayerController* player = nullptr;
    Replay* replay = nullptr;
    /// Frames the end panel stays up before the launch ends, when the replay is watched.
    int framesAfterEnd = 150;

    /// Runs before the player's step, so the step reads this step's recorded input.
    void FixedUpdate() override;
    /// Notices the end panel.
    void Update() override;

private:
    void End(Replay::End how);
    std::optional<RecordingCursor> cursor_;
    long long step_ = 0;
    int framesLeft_ = -1;
};

}  // namespace soar
