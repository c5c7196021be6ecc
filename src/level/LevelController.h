#pragma once
// One level scene: a single endless run built from chunks that stream around the player.
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"
#include "platform/Runtime.h"

namespace soar {

class CameraController;
class PlayerController;
class TransitionController;
class DovesCounterController;
class EndingController;

class LevelController : public BehaviourOf<LevelController> {
public:
    static LevelController* instance;

    CameraController* camera = nullptr;
    PlayerController* player = nullptr;
    TransitionController* transition = nullptr;
    DovesCounterController* dovesCounter = nullptr;
    EndingController* endingController = nullptr;
    /// Doves woken without a break, kept for the doves' achievements.
    int dovesCountInARow = 0;
    bool exiting = false;
    bool finishing = false;
    bool goingToShop = false;

    void Restart();
    void Exit();
    void GoToShop();
    void Finish();
    static void DoveCollected();
    static PlayerController* getPlayer();
    static CameraController* getCamera();
};

}  // namespace soar
