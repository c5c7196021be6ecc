/*
 * Builds sprite objects and fits colliders to them, at 100 sprite pixels to one world unit.
 */
#include "screens/MenuArt.h"

#include <utility>

#include "platform/Runtime.h"

namespace soar::menu {

Object& SpriteObject(Scene& scene, const std::string& name, const Sprite* sprite, Vec3 at) {
    Object& o = scene.CreateObject(name);
    o.setPosition(at);
    o.AddSpriteRenderer(sprite);
    return o;
}

Object& Control(Scene& scene, const std::string& name, const Sprite* sprite, Vec3 at) {
    Object& o = SpriteObject(scene, name, sprite, at);
    if (sprite) {
        // The pivot sits on the position, so the box's centre is the sprite's centre seen from the pivot.
        Vec2 size{sprite->width / 100.f, sprite->height / 100.f};
        // pivotY counts down from the top edge, hence the reversed subtraction. A 20 by 16 sprite
        // with its pivot at (5, 16) gets the offset (0.05, 0.08), to the right and up.
        Vec2 offset{(sprite->width * 0.5f - sprite->pivotX) / 100.f, (sprite->pivotY - sprite->height * 0.5f) / 100.f};
        o.AddBoxCollider(size, offset, true);
    }
    return o;
}

Button ButtonOn(Object& o, SpriteArray frames, bool trigger) {
    // The box is sized before the frames are moved into the button; without a first frame no box
    // is added.
    if (!frames.empty() && frames[0])
        o.AddBoxCollider({frames[0]->width / 100.f, frames[0]->height / 100.f}, {}, trigger);
    return Button(&o, std::move(frames));
}

void Show(Object* o, bool on) {
    if (o && o->renderer()) o->renderer()->enabled = on;
}

// The cast is there because Button takes a mutable Object; the temporary button has no frames and
// serves only for the hit test.
bool UnderPointer(const Object* o) { return Button(const_cast<Object*>(o), {}).IsUnderPointer(); }

}  // namespace soar::menu
