/*
 * Reveals a screen, waits for input or for the reveal to end, covers the view again and loads
 * nextScene.
 */
#include "screens/LinkScreenController.h"

#include "platform/Runtime.h"
#include "screens/Button.h"
#include "screens/TransitionController.h"

namespace soar {

bool LinkScreenController::AnyInput() {
    const Input& in = Runtime::Get().input();
    for (int k = 0; k < static_cast<int>(Key::Count); ++k)
        if (in.GetKeyDown(static_cast<Key>(k))) return true;
    return Button::ReadPointer().pressed;
}

void LinkScreenController::Start() {
    if (transition) transition->Fade(TransitionController::State::FadeOut);
    if (music != GameController::BackgroundMusic::None && GameController::instance)
        GameController::instance->PlayBackgroundMusic(music);
}

void LinkScreenController::Update() {
    // Read before the fade below begins, so it is out of date once Fade has been called. The
    // return there keeps that old value from loading the next scene before the view is covered;
    // the load waits for a later frame.
    bool idle = !transition || transition->state == TransitionController::State::None;
    if (!starting && (waitForInput ? AnyInput() : idle)) {
        if (transition) transition->Fade(TransitionController::State::FadeIn);
        starting = true;
        return;
    }
    if (starting && idle) Runtime::Get().LoadScene(nextScene);
}

}  // namespace soar
