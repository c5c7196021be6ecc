/*
 * Shows two looping pointers, one at each side of the view, while the player waits and for the
 * first part of the flight. Update first counts the steady flight time, then decides from it and
 * the player's state whether to show them, and only when they are shown follows the camera and
 * steps the frames. Once courseHeld is set, nothing here clears it.
 */
#include "player/TouchTutorialController.h"

#include <cmath>

#include "core/GameController.h"
#include "core/Utils.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"
#include "player/PlayerController.h"

namespace soar {

void TouchTutorialController::Awake() {
    // A copy points at the original's fingers until it finds its own.
    if (Object* l = object().FindChild("left")) left = l;
    if (Object* r = object().FindChild("right")) right = r;
}

void TouchTutorialController::Start() {
    bool web = GameController::instance && GameController::instance->getPlatform() == "web";
    const SpriteArray& frames = web ? webAnimFrames : animFrames;
    fingerLeft.Init(frames, 8, true);
    fingerRight.Init(frames, 8, true);
    fingerRight.offset = web ? 8.f : 6.f;
    // Placed as if this object sat at the origin; it follows the camera from then on.
    if (left) left->setLocalPosition({Utils::GetCorner(Utils::Corner::BottomLeft).x + 0.65f, -0.32f, 2});
    if (right) right->setLocalPosition({Utils::GetCorner(Utils::Corner::BottomRight).x - 0.65f, -0.32f, 2});
    if (Runtime::Exists()) Runtime::Get().DrawWith(object(), nullptr);
}

void TouchTutorialController::Update() {
    SpriteRenderer* l = left ? left->renderer() : nullptr;
    SpriteRenderer* r = right ? right->renderer() : nullptr;
    using State = PlayerController::PlayerState;
    const State state = player ? player->getState() : State::Awaking;
    if (state == State::Flying && !courseHeld) {
        // Brings the heading into 0 to 360, since a rotation can be negative or past a full turn:
        // -90 becomes 270, straight down.
        const float heading = std::fmod(std::fmod(player->object().rotation(), 360.f) + 360.f, 360.f);
        const bool diving = std::abs(heading - 270) <= kDiveDegrees;
        // A single frame within 240 to 300 degrees starts the count over, even at 2.9 seconds.
        courseTime = diving ? 0 : courseTime + Time::deltaTime();
        if (courseTime >= kCourseHeldSeconds) courseHeld = true;
    }
    // The wait before the start shows the fingers even after a course has been held.
    const bool show = state == State::WaitingForStart || (state == State::Flying && !courseHeld);
    if (l) l->enabled = show;
    if (r) r->enabled = show;
    if (!show) return;
    if (Scene* s = object().scene()) object().setPosition(s->camera().position);
    if (l) fingerLeft.UpdateAnimation(*l);
    if (r) fingerRight.UpdateAnimation(*r);
}

}  // namespace soar
