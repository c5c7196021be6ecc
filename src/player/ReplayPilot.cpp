#include "player/ReplayPilot.h"

#include "core/GameController.h"
#include "level/LevelController.h"
#include "platform/Log.h"
#include "platform/Runtime.h"
#include "player/PlayerController.h"

namespace soar {

namespace {
PlayerController::InputState ToInput(StepInput s) {
    switch (s) {
        case StepInput::Left: return PlayerController::InputState::Left;
        case StepInput::Right: return PlayerController::InputState::Right;
        case StepInput::None: break;
    }
    return PlayerController::InputState::None;
}
}  // namespace

void ReplayPilot::End(Replay::End how) {
    if (replay->end != Replay::End::Flying) return;
    replay->end = how;
    if (how == Replay::End::Ended && GameController::instance)
        replay->score = GameController::instance->doveCollectedInLevel;
    if (replay->quitAtEnd || how == Replay::End::OverCap) Runtime::Get().Quit(0);
    else framesLeft_ = framesAfterEnd;
}

void ReplayPilot::FixedUpdate() {
    if (!player || !replay || !replay->recording) return;
    if (!cursor_) cursor_.emplace(*replay->recording);
    player->replayInput = PlayerController::InputState::None;
    if (replay->end != Replay::End::Flying) return;
    if (player->level && !player->level->loadError.empty()) {
        // Nothing to fly: the level has said why, and the launch fails.
        Runtime::Get().Quit(1);
        return;
    }
    if (player->getState() == PlayerController::PlayerState::Awaking) {
        if (replay->crashStep < 0) {
            replay->crashStep = step_ - 1;
            if (!cursor_->ended()) {
                Log::Write("Replay: the bird crashed at step " + std::to_string(replay->crashStep) + " of " +
                           std::to_string(replay->recording->steps()) + " recorded");
                replay->crashedEarly = true;
                if (replay->quitAtEnd) Runtime::Get().Quit(0);
            }
        }
        return;
    }
    if (step_ >= replay->maxSteps) {
        End(Replay::End::OverCap);
        return;
    }
    // Past its last step a recording holds nothing: the bird flies on untouched until it comes down,
    // or, never woken from its pad, sleeps there for good with what it has.
    if (cursor_->ended() && player->getState() == PlayerController::PlayerState::WaitingForStart) {
        End(Replay::End::Ended);
        return;
    }
    player->replayInput = ToInput(cursor_->Next());
    ++step_;
}

void ReplayPilot::Update() {
    if (!player || !replay) return;
    // The end panel came in this frame's steps: the score is what it shows.
    if (player->awakingTime >= PlayerController::kAwakingSteps) End(Replay::End::Ended);
    if (framesLeft_ > 0 && --framesLeft_ == 0) Runtime::Get().Quit(0);
}

}  // namespace soar
