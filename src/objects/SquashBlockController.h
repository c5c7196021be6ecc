#pragma once
// A solid block that slams along its track (the first segment of its tile's path) when the bird comes
// near the track: a quarter second of trembling, a slide at a fixed speed, a slam. All of it is
// decided in the physics step, so a replay meets the block where the run did.
#include "level/Path.h"
#include "platform/Handle.h"
#include "platform/Object.h"
#include "player/PlayerController.h"

namespace soar {

class Tile;

/// Distance from p to the closest point of the segment.
float DistanceFromSegment(Vec2 p, const Path::Segment& segment);

class SquashBlockController : public BehaviourOf<SquashBlockController> {
public:
    Handle<Object> shadowPrefab;
    Handle<PlayerController> player;
    /// The tile under the block; its object is what moves.
    Handle<Tile> parent;
    /// Trigger radius, player to track, in world units.
    float triggerDistance = 0.32f;
    /// World units per second while slamming (0.03 per 1/60 s frame, as it first was).
    float speed = 1.8f;
    bool triggered = false;
    bool goingBack = false;
    /// Seconds of trembling before the move.
    float fallDelay = 0.25f;
    /// Scene time of the trigger.
    float fallTime = 0;
    /// The next move runs from the track's end back to its start.
    bool reversed = false;
    Handle<Object> shadow;
    AudioSource* audio = nullptr;
    const AudioClip* squash = nullptr;
    const AudioClip* presquash = nullptr;

    void SetUpTile();
    /// At the copy of its chunk: the sound source, the clips and the shadow's copy, so the block's start
    /// in flight takes no memory.
    void Awake() override;
    void Start() override;
    void FixedUpdate() override;
};

}  // namespace soar
