#pragma once
// A tile that slides along its path toward whichever side brings it nearer the bird.
#include "platform/Handle.h"
#include "platform/Object.h"
#include "player/PlayerController.h"

namespace soar {

class Tile;

class FollowingTileController : public BehaviourOf<FollowingTileController> {
public:
    Handle<Object> shadowPrefab;
    Handle<PlayerController> player;
    Handle<Tile> parent;
    /// Change of speed per physics step; only its sign turns.
    float acceleration = 0.1f;
    /// Signed, world units per second along the path.
    float speed = 0.3f;
    /// Distance along the path.
    float t = 0;
    Handle<Object> shadow;

    void SetUpTile();
    /// At the copy of its chunk: the shadow's copy, so the tile's start in flight takes no memory.
    void Awake() override;
    void Start() override;
    /// The probe, the slide and the shadow, all in the step.
    void FixedUpdate() override;
};

}  // namespace soar
