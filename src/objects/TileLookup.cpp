/*
 * Finds the tile record under an object, asking the nearest ancestor with an active map first, and
 * moves objects or switches their colliders.
 */
#include "objects/TileLookup.h"

#include "level/LevelController.h"
#include "level/Tile.h"
#include "level/TileMap.h"

namespace soar {

Tile* TileUnder(const Object& o) {
    const Vec2 half{0.08f, 0.08f};
    for (const Object* c = o.parent(); c; c = c->parent())
        if (TileMap* m = LevelController::ActiveMap(*c))
            return m->getTile(o.position().xy() - c->position().xy() + half);
    if (TileMap* m = LevelController::getActiveMap()) return m->getTile(o.position().xy() + half);
    return nullptr;
}

Vec2 ToParentFrame(const Object& o, Vec2 world) { return o.parent() ? world - o.parent()->position().xy() : world; }

// `p` is already in the parent's frame; a world point goes through ToParentFrame first.
void MoveTo(Object& o, Vec2 p) { o.setLocalPosition({p.x, p.y, o.localPosition().z}); }

void SetColliders(Object& o, bool on) {
    for (auto& c : o.colliders()) c->setEnabled(on);
}

}  // namespace soar
