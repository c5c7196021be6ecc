/*
 * Plays the opening shot and then leaves for the splash. The end of the animation and a press of
 * any key, pointer or touch both lead to IntroFinished, which starts the covering fade.
 * IntroController::Update then loads the next scene once the transition is idle, or in the same
 * frame when there is no transition.
 */
#include "screens/IntroController.h"

#include <algorithm>

#include "platform/Runtime.h"
#include "screens/SceneNames.h"
#include "screens/TransitionController.h"

namespace soar {

void IntroController::IntroFinished() {
    if (finished_) return;
    finished_ = true;
    if (transition) transition->Fade(TransitionController::State::FadeIn);
    starting = true;
}

void IntroController::Update() {
    Input& in = Runtime::Get().input();
    bool skip = in.anyKeyDown() || in.pointerPressed() ||
                std::any_of(in.touches().begin(), in.touches().end(),
                            [](const Touch& t) { return t.phase == TouchPhase::Began; });
    if (skip) IntroFinished();
    if (starting && (!transition || transition->state == TransitionController::State::None)) {
        Runtime::Get().LoadScene(SceneNames::Splash);
        starting = false;
    }
}

void IntroAnimation::Start() {
    startTime_ = Time::time();
    // Kept so that each frame's drop is measured from the start and does not add up; sinking must
    // keep its order and size from here on.
    for (Object* o : sinking) sinkFrom_.push_back(o->position());
    Update();
}

void IntroAnimation::Update() {
    if (ended_) return;
    float t = Time::time() - startTime_;
    float length = cameraPath.Length();
    if (!cameraPath.states.empty()) {
        Vec3 p = cameraPath.GetState(t).position;
        object().scene()->camera().position = p;
    }
    // A zero length gives 1 without dividing. At t = 1.5 of 3, k is 0.5 and a sinkDistance of 0.1
    // lowers the objects by 0.05.
    float k = length > 0 ? std::clamp(t / length, 0.f, 1.f) : 1.f;
    for (std::size_t i = 0; i < sinking.size(); ++i)
        sinking[i]->setPosition(sinkFrom_[i] + Vec3{0, -sinkDistance * k, 0});
    if (t >= length) {
        ended_ = true;
        if (intro) intro->IntroFinished();
    }
}

}  // namespace soar
