#pragma once
// A key that blinks where it lies, trails the bird once picked up, flies onto its lock when the bird
// comes near it and then opens the lock and the key's gates one after the other, nearest first.
#include <vector>

#include "core/FrameAnimation.h"
#include "platform/Handle.h"
#include "platform/Object.h"
#include "platform/Routine.h"
#include "player/PlayerController.h"

namespace soar {

class Tile;

class KeyController : public BehaviourOf<KeyController> {
public:
    Handle<PlayerController> player;
    /// The tile under the key; its connection names the lock and the gates.
    Handle<Tile> parent;
    Handle<Object> keyShadowPrefab;
    SpriteArray blinkFrames;
    SpriteArray keyDisapearFrames;
    const Sprite* gateShadow = nullptr;
    /// Shown on a gate's shadow while the gate opens.
    const Sprite* semiGateShadow = nullptr;
    /// Pick-up radius, player to key, in world units (strictly less than).
    float distanceToPlayerThreshold = 0.32f;
    /// Rest distance from the target followed; also the follow law's divisor.
    float distanceToPlayerWhileFlying = 0.16f;
    /// Seconds added per tile to the opening delay.
    float unlockVelocity = 0.025f;
    /// Gain of the follow law.
    float followingVelocity = 1.3f;
    /// Player-to-lock distance at which the key leaves for the lock.
    float unlockDistance = 1.6f;
    Handle<Tile> lockTile;
    bool collected = false;
    bool unlocked = false;
    AudioSource* audio = nullptr;
    const AudioClip* keyClip = nullptr;
    const AudioClip* gateClip = nullptr;
    Handle<Object> shadow;
    PlayerController::PlayerState oldState = PlayerController::PlayerState::WaitingForStart;
    FrameAnimation blink;
    FrameAnimation disapear;
    /// World units per second, kept from step to step as a body without gravity keeps it.
    Vec2 velocity;

    void SetUpTile();
    /// At the copy of its chunk: the sound source, the clips, the shadow's copy and the openings' room,
    /// so that the key takes nothing from the heap when its chunk first shows in flight.
    void Awake() override;
    void Start() override;
    /// The blink only; carrying, locking and opening are decided in the step.
    void Update() override;
    void FixedUpdate() override;

    /// Opens `tile` after `waitTime` seconds, counted in physics steps of this key (the first step
    /// at least that long after), so a replay opens it on the same step at any frame rate.
    Routine Unlock(float waitTime, Handle<Tile> tile);
    /// Hides the shadow `obj` after `waitTime` seconds, counted as Unlock counts them.
    Routine HideGateShadow(float waitTime, Handle<Object> obj);

private:
    void Follow(Vec2 d, float dist);
    void OpenGates();
    void OpenTile(const Handle<Tile>& tile);
    void HideShadow(const Handle<Object>& obj);
    bool Shown() const;
    /// The step on which a wait of `seconds` that starts now is over.
    long DueStep(float seconds) const;

    // The opening's waits, counted in this key's steps rather than with the scene's frame routines,
    // and held in place: a routine's frame would be taken from the heap in flight. Each names a tile
    // or a shadow and does what Unlock or HideGateShadow does once its step comes.
    struct Opening {
        long due = 0;
        Handle<Tile> tile;
        Handle<Object> shadow;
    };
    // A copy of the key (a chunk copied from its template) waits on nothing of the original's.
    struct Openings {
        std::vector<Opening> list;
        Openings() = default;
        Openings(const Openings&) {}
        Openings& operator=(const Openings&) { return *this; }
    };
    Openings openings_;
    long stepsRun_ = 0;
};

}  // namespace soar
