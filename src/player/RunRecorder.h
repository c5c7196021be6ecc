#pragma once
// Records the run as it is flown: the input each physics step of the player read, and the pose the
// bird took at each step from its take-off on, so that the run can be flown again and its ghost shown.
#include "core/GhostPath.h"
#include "core/Recording.h"
#include "platform/Object.h"

namespace soar {

class PlayerController;

class RunRecorder : public BehaviourOf<RunRecorder> {
public:
    PlayerController* player = nullptr;
    /// The run so far; its score is set by Finish.
    Recording recording;
    /// The bird's poses from its take-off to the end panel.
    GhostPath path;

    /// Runs after the player's step, so it sees what the step read and did.
    void FixedUpdate() override;
    /// The whole run with the score it ended on: every step to the crash, none after it.
    Recording Finish(int score) const;
    /// The crash has come: the steps are all there.
    bool complete() const { return crashed_; }

private:
    bool started_ = false;
    bool crashed_ = false;
    bool tookOff_ = false;
};

}  // namespace soar
