#include "core/Utils.h"

#include "platform/Runtime.h"

namespace soar {

Vec2 Utils::GetCorner(Corner corner) {
    float s = Runtime::Get().scene().camera().orthographicSize;
    // Single precision throughout, so layouts match to the last digit on every screen.
    float a = (s * static_cast<float>(Screen::width())) / static_cast<float>(Screen::height());
    switch (corner) {
        case Corner::TopRight: return {a, s};
        case Corner::TopLeft: return {-a, s};
        case Corner::BottomRight: return {a, -s};
        case Corner::BottomLeft: return {-a, -s};
    }
    return {0, 0};
}

SpriteRenderer* Utils::GetSpriteRenderer(const Object& object) { return object.renderer(); }

}  // namespace soar
