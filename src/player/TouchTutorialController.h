#pragma once
// Two tapping fingers in the bottom corners that show where to touch: from the bed until the
// player has held a course, that is flown on for a few seconds in a row without diving.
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

    /// Seconds of flight in a row, never diving, after which the player has the rhythm of taps.
    static constexpr float kCourseHeldSeconds = 3;
    /// A heading this close to straight down (degrees) is a dive, not a course: it sets the count back.
    static constexpr float kDiveDegrees = 30;
    /// Seconds of the course being flown now; scene time, so a pause holds it.
    float courseTime = 0;
    bool courseHeld = false;

    void Awake() override;
    void Start() override;
    void Update() override;
};

}  // namespace soar
