#include "player/CameraController.h"

#include "platform/Scene.h"

namespace soar {

void CameraController::Shake() {}

void CameraController::SetBackground(int bg) {
    static const Color colours[] = {Color::FromBytes(196, 207, 161), Color::FromBytes(139, 149, 109),
                                    Color::FromBytes(77, 83, 59), Color::FromBytes(31, 31, 31)};
    if (bg < 0 || bg > 3 || !object().scene()) return;
    object().scene()->camera().backgroundColor = colours[bg];
}

}  // namespace soar
