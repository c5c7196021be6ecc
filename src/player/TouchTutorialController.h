#pragma once
// Two tapping fingers in the bottom corners that show where to touch, until the take-off.
#include "core/FrameAnimation.h"
#include "platform/Object.h"
#include "platform/Resources.h"

namespace soar {

class PlayerController;

class TouchTutorialController : public BehaviourOf<TouchTutorialController> {
public:
    PlayerController* player = nullptr;
    SpriteArray animFrames;
    /// A mouse pointer instead of a finger, for the web page.
    SpriteArray webAnimFrames;
    /// The two fingers; children of this object so that they move with the view.
    Object* left = nullptr;
    Object* right = nullptr;
    FrameAnimation fingerLeft, fingerRight;

    void Awake() override;
    void Start() override;
    void Update() override;
};

}  // namespace soar
