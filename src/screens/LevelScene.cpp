/*
 * Assembles the playable level around LevelController, which receives pointers to the transition,
 * the dove counter, the ending, the loading indicator, the player and the camera. The level object
 * is made before the ending, the error notice, the player rig and the pause control because each
 * of them is given the level. Tile templates come from the running ChunksManager when it has some,
 * otherwise from the template file.
 */
#include "screens/LevelScene.h"

#include "core/Birds.h"
#include "core/GameController.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/LevelErrorNotice.h"
#include "level/TemplateLibrary.h"
#include "platform/Runtime.h"
#include "player/CameraController.h"
#include "player/PlayerController.h"
#include "player/PlayerFactory.h"
#include "screens/DovesCounterController.h"
#include "screens/EndingController.h"
#include "screens/PauseController.h"
#include "screens/TransitionController.h"

namespace soar {

void BuildLevelScene(Scene& scene) {
    scene.camera().orthographicSize = 1.2f;
    GameController::Create(scene);
    scene.CreateObject("ChunksManager").AddBehaviour<ChunksManager>();

    auto& transition = TransitionController::Create(scene);
    auto& doves = DovesCounterController::Create(scene);

    Object& levelObject = scene.CreateObject("Level");
    auto& level = levelObject.AddBehaviour<LevelController>();
    auto& ending = EndingController::Create(scene, level);
    level.transition = &transition;
    level.dovesCounter = &doves;
    level.endingController = &ending;

    // A library built or begun keeps the table it was built with: the same file, so it is not read
    // again, and the chunks still to build draw from the same templates.
    if (ChunksManager* kept = ChunksManager::instance; kept && !kept->tileTemplates.empty()) {
        level.tilePrefabs = kept->tileTemplates;
    } else {
        // A failed load leaves tilePrefabs as they were and hands the message to the level; the
        // rest of the scene is still built, so the error notice has a level to look at.
        TemplateLibrary library;
        std::string error;
        if (library.Load(Runtime::Get().resources(), TemplateLibrary::kPath, error))
            level.tilePrefabs = library.templates;
        else level.Fail(error);
    }

    // Slot i belongs to roster entry i, so the order of Birds::kRoster decides which follower a
    // number means.
    for (std::size_t i = 0; i < Birds::kCount; ++i)
        level.FollowerPrefab(i) = std::shared_ptr<Object>(MakeFollowerTemplate(Birds::kRoster[i].name));

    Object& loading = scene.CreateObject("LoadingIndicator");
    loading.SetActive(false);
    level.loadingIndicator = &loading;
    scene.CreateObject("LevelError").AddBehaviour<LevelErrorNotice>().level = &level;

    PlayerRig rig = BuildPlayerRig(scene, level);
    level.player = rig.player;
    level.camera = rig.camera;
    // Comes last because it needs both the finished rig and the level.
    rig.player->pause = &PauseController::Create(scene, level);
}

}  // namespace soar
