#pragma once
// The player: a bird that sleeps on its pad until the first left or right input, then flies
// through the streamed level in its sleep until it hits something and wakes up.
#include <optional>
#include <vector>

#include "core/FrameAnimation.h"
#include "platform/Object.h"
#include "platform/Resources.h"
#include "player/FlightRules.h"

namespace soar {

class LevelController;
class PauseController;
class ShadowController;
class SmackController;

class PlayerController : public BehaviourOf<PlayerController> {
public:
    enum class PlayerState { WaitingForStart = 0, Flying = 1, Awaking = 2 };
    enum class PlayerAnimation {
        Sleeping = 0,
        TakingOff = 1,
        SidewayTransition = 2,
        Flying = 3,
        Gliding = 4,
        Twisting = 5,
        TwistingLeft = 6,
        Dead = 7
    };
    enum class InputState { None = 0, Left = 1, Right = 2 };
    /// Physics steps from the crash to the end panel.
    static constexpr int kAwakingSteps = 30;

    LevelController* level = nullptr;
    ShadowController* shadow = nullptr;
    SmackController* smack = nullptr;
    /// Objects whose colliders make up the player; all switched off on a crash.
    std::vector<Object*> colliders;
    /// Units per second; rewritten at start and every flight step.
    float flyingVelocity = 1;
    /// Degrees per physics step, so it scales with the step rate; rewritten like flyingVelocity.
    float rotationgVelocity = 2;
    /// The speed ramp: 1 at take-off, rising to 1.2 over 80 s.
    float velocityFactor = 1;
    /// Scene time of the take-off; -1 until then.
    float levelStartedTime = -1;
    Vec2 startPosition;
    // Effect templates: copied at a position, given back after a fixed delay (kept by the scene for reuse).
    Object* sleepParticle = nullptr;
    Object* movingSleepParticle = nullptr;
    Object* trailParticle = nullptr;
    Object* sparkParticle = nullptr;
    /// The pause cog; a take-off waits while the pointer is held on it.
    PauseController* pause = nullptr;
    PlayerAnimation currentAnimation = PlayerAnimation::Sleeping;
    SpriteArray sleepingAnimSprites, takingOffAnimSprites, flyingAnimSprites, glidingAnimSprites, twistingAnimSprites,
        twistingLeftAnimSprites, deadAnimSprites, sidewayTransitionAnimSprites;
    FrameAnimation sleeping, takingOff, flying, gliding, twisting, twistingLeft, dead, sidewayTransition;
    SpriteRenderer* spriteRenderer = nullptr;
    InputState currentInputState = InputState::None;
    /// The last input other than None seen in flight.
    InputState oldInputState = InputState::Left;
    InputState oldInputStateForSound = InputState::None;
    PlayerState state = PlayerState::WaitingForStart;
    /// Physics steps spent Awaking.
    int awakingTime = 0;
    /// Physics steps spent waiting and flying; paces the effects.
    int frameCount = 0;
    /// The heading the bird sinks toward while there is no input.
    float airFlowAngle = FlightRules::kSinkAngle;
    /// Input-free steps left before airFlowAngle returns to 270.
    int airFlowCount = 0;
    AudioSource* audio = nullptr;
    const AudioClip* hitAudioClip = nullptr;
    const AudioClip* twistAudioClip = nullptr;
    const AudioClip* boostAudioClip = nullptr;
    const AudioClip* boostLoopAudioClip = nullptr;
    // This step's touches: held on a half (Pressed), or begun there this step (Down).
    bool leftPressed = false, leftDown = false, rightPressed = false, rightDown = false;
    /// Flip the sprite vertically at the next animation update.
    bool shouldFlip = false;
    /// Orientation of the take-off pad: 0 (up), 90 (right) or -90 (left).
    float startAngle = 0;
    /// Extra speed of a boost, decaying by boostDamping every flight step.
    float boostVelocity = 0;
    float boostDamping = FlightRules::kBoostDamping;
    Object* boostAudioObject = nullptr;
    AudioSource* boostAudio = nullptr;
    Object* fillingAudioObject = nullptr;
    AudioSource* fillingtAudio = nullptr;
    int currentTouchId = -1;
    std::vector<int> trackedTouch;
    /// The sprite is mirrored vertically, so a bird flying leftward stays the right way up.
    bool upsideDown = false;
    /// Scene time of the last full twist.
    float lastTwistTime = 0;
    /// Seconds after a full twist in which no half roll starts.
    float twistDelay = 0.6f;
    /// A replay's input for this step, read instead of the keys and touches; none in play.
    std::optional<InputState> replayInput;

    void Start() override;
    void FixedUpdate() override;
    void OnCollisionEnter2D(const Collision2D& collision) override;
    void OnTriggerEnter2D(Collider2D& other) override;

    void setStartPosition(Vec2 p);
    void SetStartAngle(int angle);
    float GetStartAngle() const { return startAngle; }
    PlayerState getState() const { return state; }
    PlayerAnimation getCurrentAnimation() const { return currentAnimation; }
    /// Frame index of the current animation; -1 for a value outside the enumeration.
    int getCurrentAnimationFrameIndex() const;
    void PlayFillingTileSound();
    /// Starts a half roll unless a roll is playing; the argument is not used.
    void StartTwist(bool left);
    void StartFullTwist();
    void MoveLeft();
    void MoveRight();
    /// The crash: wake up, shake the camera, fall with the colliders off.
    void AwakePlayer();
    /// Puts the bird back to sleep on its pad.
    void Reset();

    void UpdateControls();
    void UpdateWaitingForStart();
    void UpdateFlying();
    void UpdatePhysics();
    void UpdateAnimations();
    void UpdateAwaking();
    void InitNextAnimation();
    /// The frame animation that plays `a`; nullptr for a value outside the enumeration.
    const FrameAnimation* AnimationOf(PlayerAnimation a) const;
    FrameAnimation* AnimationOf(PlayerAnimation a);

private:
    float heading() const;
    void setHeading(float degrees);
    bool TransitionIdle() const;
    void Emit(Object* particleTemplate, Vec3 offset, float lifetime, float rotation = 0);
};

}  // namespace soar
