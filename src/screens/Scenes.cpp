#include "screens/Scenes.h"

#include "level/LevelScene.h"
#include "platform/Runtime.h"

namespace soar {

void RegisterScenes(Runtime& runtime) {
    runtime.RegisterScene("Intro", [](Scene& scene) { scene.camera().orthographicSize = 1.2f; });
    runtime.RegisterScene("Level", BuildLevelScene);
}

}  // namespace soar
