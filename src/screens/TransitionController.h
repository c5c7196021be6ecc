#pragma once
// The covering transition that hides every change of scene.
#include "core/FrameAnimation.h"
#include "platform/Object.h"

namespace soar {

class TransitionController : public BehaviourOf<TransitionController> {
public:
    /// FadeIn covers the view; FadeOut reveals it.
    enum class State : int { None = 0, FadeIn = 1, FadeOut = 2 };
    State state = State::None;
    /// Seconds of real time a cover or reveal takes.
    float duration = 0.35f;

    /// Ignored unless idle.
    void Fade(State s);
    void Update() override;

private:
    float startedAt = 0;
};

}  // namespace soar
