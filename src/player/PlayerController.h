#pragma once
// The player: a bird that sleeps on its pad until the first left or right input, then flies
// through the streamed level in its sleep until it hits something and wakes up.
#include "core/FrameAnimation.h"
#include "platform/Object.h"

namespace soar {

class LevelController;

class PlayerController : public BehaviourOf<PlayerController> {
public:
    enum class PlayerState { WaitingForStart = 0, Flying = 1, Awaking = 2 };
    enum class PlayerAnimation {
        Sleeping = 0, TakingOff = 1, SidewayTransition = 2, Flying = 3, Gliding = 4, Twisting = 5, TwistingLeft = 6, Dead = 7
    };
    enum class InputState { None = 0, Left = 1, Right = 2 };

    LevelController* level = nullptr;
    PlayerState state = PlayerState::WaitingForStart;
    PlayerAnimation currentAnimation = PlayerAnimation::Sleeping;
    Vec2 startPosition;
    /// Orientation of the take-off pad: 0 (up), 90 (right) or -90 (left).
    float startAngle = 0;

    void setStartPosition(Vec2 p);
    void SetStartAngle(int angle);
    float GetStartAngle() const { return startAngle; }
    PlayerState getState() const { return state; }
    PlayerAnimation getCurrentAnimation() const { return currentAnimation; }
};

}  // namespace soar
