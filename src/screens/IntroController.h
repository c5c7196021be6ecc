#pragma once
// The scene the game opens on: a short animation of the sleeping bird, then the next scene.
#include <string>

#include "core/FrameAnimation.h"
#include "platform/Object.h"

namespace soar {

class TransitionController;

class IntroController : public BehaviourOf<IntroController> {
public:
    TransitionController* transition = nullptr;
    bool starting = false;
    /// Seconds the intro animation lasts before it finishes by itself.
    float introLength = 3.0f;
    /// The scene the intro leads to.
    std::string nextScene = "Splash";

    void Start() override;
    void Update() override;
    /// The end of the intro animation (or a press that skips it): cover the view, then leave.
    void IntroFinished();

private:
    float startTime_ = 0;
    bool finished_ = false;
};

}  // namespace soar
