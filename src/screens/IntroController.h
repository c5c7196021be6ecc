#pragma once
// The scene the game opens on: the bird asleep on its chair under a night sky, then the splash.
#include <vector>

#include "core/Tween.h"
#include "platform/Object.h"

namespace soar {

class TransitionController;

class IntroController : public BehaviourOf<IntroController> {
public:
    TransitionController* transition = nullptr;
    bool starting = false;

    void Update() override;
    /// The end of the intro animation (or a press that skips it): cover the view, then leave.
    /// Only the first call counts.
    void IntroFinished();

private:
    bool finished_ = false;
};

/// The intro's authored animation: the view drifts down from the moon to the sleeper, the moon sinks
/// a little, and at its end it tells the intro it is over.
class IntroAnimation : public BehaviourOf<IntroAnimation> {
public:
    IntroController* intro = nullptr;
    /// Where the view travels, on scene time.
    Tween cameraPath;
    /// Objects that sink behind the ledge while the view travels, and how far.
    std::vector<Object*> sinking;
    float sinkDistance = 0.1f;

    void Start() override;
    void Update() override;
    bool ended() const { return ended_; }

private:
    float startTime_ = 0;
    bool ended_ = false;
    std::vector<Vec3> sinkFrom_;
};

}  // namespace soar
