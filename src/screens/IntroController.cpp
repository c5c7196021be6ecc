#include "screens/IntroController.h"

#include <algorithm>

#include "core/GameController.h"
#include "platform/Runtime.h"
#include "screens/TransitionController.h"

namespace soar {

void IntroController::Start() {
    startTime_ = Time::time();
    // The title screen starts the music; until it exists the intro does, so a run is not silent.
    Runtime& rt = Runtime::Get();
    if (!rt.HasScene("TitleScreen") && GameController::instance)
        GameController::instance->PlayBackgroundMusic(GameController::BackgroundMusic::BackgroundMusic1);
}

void IntroController::IntroFinished() {
    if (finished_) return;
    finished_ = true;
    if (transition) transition->Fade(TransitionController::State::FadeIn);
    starting = true;
}

void IntroController::Update() {
    Input& in = Runtime::Get().input();
    bool skip = in.anyKeyDown() || in.pointerPressed() ||
                std::any_of(in.touches().begin(), in.touches().end(), [](const Touch& t) { return t.phase == TouchPhase::Began; });
    if (!finished_ && (skip || Time::time() - startTime_ >= introLength)) IntroFinished();
    if (starting && (!transition || transition->state == TransitionController::State::None)) {
        Runtime& rt = Runtime::Get();
        // Until the splash exists the intro leads straight into a run.
        rt.LoadScene(rt.HasScene(nextScene) ? nextScene : "Level");
        starting = false;
    }
}

}  // namespace soar
