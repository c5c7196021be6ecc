#pragma once
// Builds the level's player rig and the templates the level places: followers and pad behaviours.
#include <memory>
#include <string>

#include "platform/Object.h"

namespace soar {

class CameraController;
class LevelController;
class PlayerController;

struct PlayerRig {
    Object* playerObject = nullptr;
    PlayerController* player = nullptr;
    Object* cameraObject = nullptr;
    CameraController* camera = nullptr;
};

/// Makes the player (body, colliders, sprite, shadow, effects) and the camera in a level scene.
PlayerRig BuildPlayerRig(Scene& scene, LevelController& level);
/// The follower template of a bird ("doves" … "horse"; anything else gives the plain dove), detached.
std::unique_ptr<Object> MakeFollowerTemplate(const std::string& bird);
/// Attaches a behaviour named in the tile table ("StartController", "CloudColorChanger"); false if unknown.
bool AttachTileBehaviour(Object& tile, const std::string& name);

}  // namespace soar
