/*
 * Keeps two records of a run, one entry per physics step: the inputs that can replay it and the
 * poses a ghost can follow. They cover different stretches, inputs from the wait on the pad up to
 * the crash, poses from the take-off until the end panel is due. Each step reads what the player's
 * step left behind, so it has to run after it.
 */
#include "player/RunRecorder.h"

#include <algorithm>

#include "core/GameController.h"
#include "core/Launch.h"
#include "level/LevelController.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "player/PlayerController.h"

namespace soar {

namespace {
StepInput ToStep(PlayerController::InputState s) {
    switch (s) {
        case PlayerController::InputState::Left: return StepInput::Left;
        case PlayerController::InputState::Right: return StepInput::Right;
        case PlayerController::InputState::None: break;
    }
    return StepInput::None;
}
}  // namespace

void RunRecorder::FixedUpdate() {
    if (!player) return;
    using State = PlayerController::PlayerState;
    // The digest is kept in Launch::instance, so later runs reuse it; a failure is logged and the
    // recording goes on.
    if (!started_) {
        started_ = true;
        if (Launch::instance.dataDigest.empty()) {
            std::string error;
            Launch::instance.dataDigest = Recording::DataDigest(Runtime::Get().resources().dataDir(), error);
            if (!error.empty()) Log::Write("Run recording: " + error);
        }
        recording.version = Recording::GameVersion();
        recording.data = Launch::instance.dataDigest;
        if (LevelController* level = player->level) {
            recording.seed = level->levelSeed;
            recording.bird = level->SelectedBird();
        }
        if (GameController::instance) recording.dailyDate = GameController::instance->dailyFlightDate;
        // Five minutes of flight fit without growing; a longer run grows them by doubling.
        constexpr std::size_t kReservedSteps = 5 * 60 * 50;
        // 5 * 60 * 50 is 15000 steps, which gives 15000 poses but only 3750 spans, one for every
        // four steps.
        recording.spans.reserve(kReservedSteps / 4);
        path.poses.reserve(kReservedSteps);
    }
    // The end panel has come: the bird lies still under it.
    if (player->awakingTime >= PlayerController::kAwakingSteps) return;

    // Set before the input is added, so the first step seen Awaking adds a pose but no input.
    if (player->state == State::Awaking) crashed_ = true;
    if (!crashed_) {
        if (player->state == State::WaitingForStart) {
            recording.Add(StepInput::None);
        } else if (!tookOff_) {
            // The step that took off: what was held then is what a replay holds.
            const Input& in = Runtime::Get().input();
            // Right wins when both sides are held; anything else counts as Left.
            recording.Add(in.GetKey(Key::Right) || player->rightPressed ? StepInput::Right : StepInput::Left);
        } else {
            recording.Add(ToStep(player->currentInputState));
        }
    }
    if (player->state != State::WaitingForStart) {
        tookOff_ = true;
        // At the cap only the poses stop; inputs are still recorded.
        if (path.poses.size() < GhostPath::kMaxPoses) {
            Object& o = player->object();
            const FrameAnimation* a = player->AnimationOf(player->currentAnimation);
            // With four sprites an index of 4 becomes 3. The inner max keeps the upper bound at 0
            // for an empty list, as std::clamp needs ordered bounds.
            int frame = a ? std::clamp(a->index, 0, std::max(0, static_cast<int>(a->sprites.size()) - 1)) : 0;
            path.poses.push_back({o.position().x, o.position().y, o.rotation(),
                                  static_cast<std::uint8_t>(player->currentAnimation), static_cast<std::uint8_t>(frame),
                                  o.localScale().y < 0});
        }
    }
}

Recording RunRecorder::Finish(int score) const {
    // The score goes on a copy, so the running record stays unchanged.
    Recording r = recording;
    r.score = score;
    return r;
}

}  // namespace soar
