#pragma once
// The ghost of the day's best flight: a see-through bird that flies the path that best flew, step for
// step from the player's own take-off. It has no body and no collider, so it touches nothing and
// wakes no dove.
#include "core/GhostPath.h"
#include "platform/Object.h"

namespace soar {

class PlayerController;

class GhostController : public BehaviourOf<GhostController> {
public:
    PlayerController* player = nullptr;
    GhostPath path;
    /// Opacity of the ghost over the scene, 0 to 1.
    float alpha = 0.6f;
    /// Drawn this far behind the player (world units of depth).
    float depthBehind = 0.05f;

    void Start() override;
    /// Runs after the player's step: one pose further for each step the player has flown.
    void FixedUpdate() override;
    /// Places the ghost between its last two poses, as the player is drawn between its last two steps.
    void Update() override;
    /// The pose the last step reached; -1 before the player takes off.
    long index() const { return index_; }

private:
    long index_ = -1;
};

}  // namespace soar
