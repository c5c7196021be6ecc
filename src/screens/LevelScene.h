#pragma once
// The "Level" scene: the persistent services, the HUD pieces, the level and the player rig.
namespace soar {

class Scene;

void BuildLevelScene(Scene& scene);

}  // namespace soar
