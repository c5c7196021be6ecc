#pragma once
// Layout helpers: the view's corners for corner buttons, and an object's sprite renderer.
#include "platform/Math.h"
#include "platform/Object.h"

namespace soar {

class Utils {
public:
    enum class Corner { TopRight = 0, TopLeft = 1, BottomRight = 2, BottomLeft = 3 };

    /// The corner in world units relative to the main camera's centre (add the camera's
    /// position when it is not at the origin); (0, 0) for a value outside the enumeration.
    static Vec2 GetCorner(Corner corner);
    /// nullptr when the object draws no sprite.
    static SpriteRenderer* GetSpriteRenderer(const Object& object);
};

}  // namespace soar
