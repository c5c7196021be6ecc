#pragma once
// A dove: roosts on its slot, wakes when the player comes near, chirps, scores and follows.
#include <string>

#include "core/FrameAnimation.h"
#include "platform/Object.h"
#include "platform/Random.h"
#include "platform/Resources.h"

namespace soar {

class PlayerController;

class BirdController : public BehaviourOf<BirdController> {
public:
    enum class State { Idle = 0, Flying = 1 };

    PlayerController* player = nullptr;
    /// The drop shadow's template: the follower's inactive child named "shadow" (a copy's points at its own).
    ObjectRef shadowPrefab;
    SpriteArray idleAnimSprites, flyingAnimSprites;
    /// Frame for frame with the two arrays above.
    SpriteArray idleShadowAnimSprites, flyingShadowAnimSprites;
    /// Added (x and y) to where the dove first starts.
    Vec3 offset;
    /// 0: face a random way; otherwise the x scale every reset uses (1 or -1).
    int forcedFlip = 0;
    FrameAnimation idle, flying, idleShadow, flyingShadow;
    SpriteRenderer* spriteRenderer = nullptr;
    SpriteRenderer* shadowSpriteRenderer = nullptr;
    State currentState = State::Idle;
    /// Wake distance, units.
    float distanceToPlayerThreshold = 0.6f;
    /// Size of the random jitter added to the chase direction.
    float birdRandomnessFactor = 2.4f;
    /// Applied to the velocity every chasing 1/60 s of play; loses 0.004 per second of chasing.
    float drag = 0.9f;
    /// Velocity added per 1/60 s of play toward the player (converted once per step).
    float followAcceleration = 0.12f;
    /// Seconds between two turns of the sprite, at least.
    float birdFlipTimeDealy = 0.25f;
    /// Scene time of the last turn of the sprite.
    float lastFlip = -1;
    Vec3 startPosition;
    /// A root of its own, so it may be gone before the dove.
    ObjectRef shadow;
    AudioSource* audio = nullptr;
    /// Draws for the looks alone (animation phase, facing). Doves arrive when a chunk streams in, at a
    /// frame's pace, so a draw from the shared generator there would shift the run's own draws.
    RandomStream looks;

    void Awake() override;
    void Start() override;
    /// What is drawn only: the wings and the shadow.
    void Update() override;
    /// Left behind, woken and scored, chasing: in the step, so a replay counts the same doves.
    void FixedUpdate() override;
    void OnDestroy() override;

    /// Puts the dove back to roosting where it first started.
    void Reset();
    void Chirp();
    /// The chirp of a bird by roster name; the plain dove's for a name outside the roster.
    static std::string ChirpClipPath(const std::string& bird);

private:
    void Wake();
    void Chase(Vec2 toPlayer);
};

}  // namespace soar
