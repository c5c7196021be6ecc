#pragma once
// Builds the level's player rig and the templates the level places: followers and the pad.
#include <memory>
#include <string>

#include "platform/Object.h"

namespace soar {

class CameraController;
class GhostController;
class LevelController;
class PlayerController;
class ShadowController;
class SmackController;
class TouchTutorialController;
class TileBehaviours;

struct PlayerRig {
    Object* playerObject = nullptr;
    PlayerController* player = nullptr;
    Object* cameraObject = nullptr;
    CameraController* camera = nullptr;
    ShadowController* shadow = nullptr;
    SmackController* smack = nullptr;
    TouchTutorialController* tutorial = nullptr;
    /// The ghost of the day's best; it shows only on a daily flight that has one.
    GhostController* ghost = nullptr;
    /// The inactive root that keeps the effect templates the player copies.
    Object* effectTemplates = nullptr;
};

/// Makes the player (body, collider, sprite, shadow, effects), the touch tutorial and the camera in a
/// level scene, and hands the player and the camera to the level.
PlayerRig BuildPlayerRig(Scene& scene, LevelController& level);
/// The follower template of a bird ("doves" … "horse"; anything else gives the plain dove), detached.
std::unique_ptr<Object> MakeFollowerTemplate(const std::string& bird);
/// The tile behaviours of this folder: the take-off pad.
void RegisterPlayerBehaviours(TileBehaviours& r);

}  // namespace soar
