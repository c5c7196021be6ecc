#include "player/PlayerController.h"

namespace soar {

void PlayerController::setStartPosition(Vec2 p) {
    startPosition = p;
    object().setPosition({p.x, p.y, 0});
}

void PlayerController::SetStartAngle(int angle) {
    startAngle = static_cast<float>(angle);
    object().setRotation(object().rotation() + static_cast<float>(angle));
}

}  // namespace soar
