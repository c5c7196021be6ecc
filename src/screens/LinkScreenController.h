#pragma once
// A plain screen that leads on to one scene: the title screen's stand-in (any input starts a run),
// the pack-complete screen (any input goes back to the title) and the pack list, which has nothing
// to offer yet and goes straight on to the title.
#include <string>

#include "core/GameController.h"
#include "platform/Object.h"
#include "screens/SceneNames.h"

namespace soar {

class TransitionController;

class LinkScreenController : public BehaviourOf<LinkScreenController> {
public:
    TransitionController* transition = nullptr;
    std::string nextScene = SceneNames::TitleScreen;
    /// false: leaves by itself, as soon as the screen has been revealed.
    bool waitForInput = true;
    GameController::BackgroundMusic music = GameController::BackgroundMusic::None;
    bool starting = false;

    void Start() override;
    void Update() override;
    /// Whether any key went down or the primary pointer was pressed in this frame.
    static bool AnyInput();
};

}  // namespace soar
