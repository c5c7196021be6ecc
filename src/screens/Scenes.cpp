#include "screens/Scenes.h"

#include "platform/Runtime.h"

namespace soar {

void RegisterScenes(Runtime& runtime) {
    runtime.RegisterScene("Intro", [](Scene& scene) { scene.camera().orthographicSize = 1.2f; });
}

}  // namespace soar
