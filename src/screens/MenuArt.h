#pragma once
// Small builders the menu screens share: a sprite object, a control whose trigger fits its sprite, and a
// button whose box fits its first frame.
#include <string>

#include "platform/Object.h"
#include "platform/Resources.h"
#include "platform/Scene.h"
#include "screens/Button.h"

namespace soar::menu {

/// An object drawing `sprite` at `at` (nullptr sprite: an empty renderer).
Object& SpriteObject(Scene& scene, const std::string& name, const Sprite* sprite, Vec3 at);
/// A sprite object with a trigger box over exactly what the sprite draws, pivot included.
Object& Control(Scene& scene, const std::string& name, const Sprite* sprite, Vec3 at);
/// A button on `o` with a box the size of its first frame, centred on the position.
Button ButtonOn(Object& o, SpriteArray frames, bool trigger = false);
/// Shows or hides what an object draws, keeping its collider live.
void Show(Object* o, bool on);
/// Whether the primary pointer lies over the object's collider.
bool UnderPointer(const Object* o);

}  // namespace soar::menu
