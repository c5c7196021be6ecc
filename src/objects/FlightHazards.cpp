#include "objects/FlightHazards.h"

#include <algorithm>
#include <cmath>

#include "core/Layers.h"
#include "level/LevelController.h"
#include "level/Tile.h"
#include "level/TileMap.h"
#include "objects/FollowingTileController.h"
#include "objects/KeyController.h"
#include "objects/SquashBlockController.h"
#include "objects/SwitchController.h"
#include "platform/Object.h"

namespace soar {

namespace {

// A trembling squash block drifts sideways a little before it slides.
constexpr float kTrembleReach = 0.06f;

// How far the tile's solid part reaches from its position, on either axis; 0 when nothing of it is
// solid. `crashes`: its triggers count too.
float SolidReach(const Object& o, bool crashes) {
    float reach = 0;
    for (const auto& c : o.colliders()) {
        if (!c->enabled() || (c->isTrigger && !crashes)) continue;
        float r = 0;
        switch (c->shape) {
            case ColliderShape::Box: r = std::max(c->size.x, c->size.y) / 2; break;
            case ColliderShape::Circle: r = c->radius; break;
            case ColliderShape::Polygon:
                for (Vec2 p : c->points) r = std::max({r, std::abs(p.x), std::abs(p.y)});
                break;
        }
        const Vec3 s = o.lossyScale();
        r = r * std::max(std::abs(s.x), std::abs(s.y)) + std::max(std::abs(c->offset.x), std::abs(c->offset.y));
        reach = std::max(reach, r);
    }
    return reach;
}

}  // namespace

std::vector<FlightWorld::Box> MovingTileWalls(const Object& chunk) {
    std::vector<FlightWorld::Box> walls;
    const TileMap* map = LevelController::ActiveMap(chunk);
    if (!map) return walls;
    const Vec2 origin = chunk.position().xy();
    for (const Handle<Tile>& h : map->records) {
        const Tile* t = h.get();
        const Object* o = t ? t->tileObject.get() : nullptr;
        if (!o || !t->path || t->path->points.empty()) continue;
        const bool squash = o->GetBehaviour<SquashBlockController>() != nullptr;
        const bool following = o->GetBehaviour<FollowingTileController>() != nullptr;
        // A tile whose route does not move it stays where its collider already is.
        if (!squash && !following && t->path->speed == 0) continue;
        const float reach = SolidReach(*o, FlightRules::IsCrashTrigger(o->tag));
        if (reach <= 0) continue;
        // A squash block slams along the first stretch of its route only.
        std::vector<Vec2> route = t->path->points;
        if (squash && route.size() > 2) route.resize(2);
        FlightWorld::Box b{route.front(), route.front()};
        for (Vec2 p : route) {
            b.min = {std::min(b.min.x, p.x), std::min(b.min.y, p.y)};
            b.max = {std::max(b.max.x, p.x), std::max(b.max.y, p.y)};
        }
        const Vec2 shift = origin + t->offset.xy();
        const float grow = reach + (squash ? kTrembleReach : 0);
        walls.push_back({b.min + shift - Vec2{grow, grow}, b.max + shift + Vec2{grow, grow}});
    }
    return walls;
}

std::vector<FlightWorld::Switch> SwitchesOf(const Object& chunk) {
    std::vector<FlightWorld::Switch> switches;
    const TileMap* map = LevelController::ActiveMap(chunk);
    if (!map) return switches;
    for (const Handle<Tile>& h : map->records) {
        const Tile* t = h.get();
        const Object* o = t ? t->tileObject.get() : nullptr;
        const SwitchController* sw = o ? o->GetBehaviour<SwitchController>() : nullptr;
        if (!sw) continue;
        // Once filled the whole trigger crashes the bird, as any crash trigger does.
        const float reach = SolidReach(*o, true);
        const Vec2 at = o->position().xy();
        switches.push_back({at, sw->range, {at - Vec2{reach, reach}, at + Vec2{reach, reach}}});
    }
    return switches;
}

std::vector<KeyLink> KeysOf(const Object& chunk) {
    std::vector<KeyLink> keys;
    const TileMap* map = LevelController::ActiveMap(chunk);
    if (!map) return keys;
    for (const Handle<Tile>& h : map->records) {
        const Tile* t = h.get();
        Object* o = t ? t->tileObject.get() : nullptr;
        if (!o || !o->GetBehaviour<KeyController>()) continue;
        KeyLink k;
        k.key = o;
        for (const Handle<Tile>& c : t->connection) {
            Object* other = c ? c->tileObject.get() : nullptr;
            if (!other) continue;
            // As the key does: the last tile tagged "Lock" is the one it flies to.
            if (other->tag == Tags::Lock) k.lock = other;
            k.opens.push_back(other);
        }
        if (!k.lock) k.opens.clear();
        keys.push_back(std::move(k));
    }
    return keys;
}

}  // namespace soar
