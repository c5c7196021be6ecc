#include "level/Tile.h"

#include "platform/Runtime.h"

namespace soar {

Tile::Tile(const Tile& o)
    : BehaviourOf<Tile>(o), tileObject(o.tileObject), type(o.type),
      path(o.path ? std::make_unique<Path>(*o.path) : nullptr), connection(o.connection), offset(o.offset),
      shadow(o.shadow), cell(o.cell) {}

void Tile::Start() {
    if (!path) return;
    path->startTime = Time::time();
    // Whatever drives it along its path (the path itself, a squash block, a following tile) does so
    // in the step: drawn between steps, or it stutters at 60 frames to 50 steps.
    if (Object* t = tileObject.get()) {
        Runtime::Get().DrawBetweenSteps(*t);
        if (Object* s = shadow.get(); s && s->parent() != t) Runtime::Get().DrawBetweenSteps(*s);
    }
}

void Tile::FixedUpdate() {
    Object* t = tileObject.get();
    if (!path || path->speed == 0 || !t) return;
    const Vec2 p = path->getPosition();
    t->setLocalPosition({p.x + offset.x, p.y + offset.y, t->localPosition().z});
    // A shadow of the tile's own rides along; one that stands apart is carried down-right of it.
    if (Object* s = shadow.get(); s && s->parent() != t) {
        const Vec3 at = t->position();
        s->setPosition({at.x + 0.08f, at.y - 0.08f, at.z + 2});
    }
}

}  // namespace soar
