/*
 * Slides a tile along its path by testing the spots just ahead and just behind, and turns its push
 * when the one ahead lies farther from the bird. SetUpTile puts a hidden shadow on the template,
 * Awake copies it, and Start shows the copy and zeroes the path's own speed. From then on
 * FixedUpdate places the tile from the controller's own distance t and sets the shadow after it.
 */
#include "objects/FollowingTileController.h"

#include "core/GameController.h"
#include "level/LevelController.h"
#include "level/Tile.h"
#include "objects/TileLookup.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"

namespace soar {

namespace {
constexpr Vec3 kShadowOffset{0.08f, -0.08f, 5};

Color PackShadow(int pack) {
    if (pack == 0) return Color::FromBytes(139, 149, 109);
    if (pack == 1) return Color::FromBytes(77, 83, 59);
    return Color::FromBytes(31, 31, 31);
}
}  // namespace

void FollowingTileController::SetUpTile() {
    Object& s = object().CreateChild("following_shadow");
    s.AddSpriteRenderer(Runtime::Get().resources().GetSprite("following_tile_shadow"));
    s.SetActive(false);
    shadowPrefab = &s;
}

void FollowingTileController::Awake() {
    // The shadow's copy waits, hidden as its template is, until the tile starts where its chunk lies.
    shadow = nullptr;
    if (Object* prefab = shadowPrefab.get(); prefab && object().scene())
        shadow = &object().scene()->Instantiate(*prefab, object().position() + kShadowOffset);
}

void FollowingTileController::Start() {
    player = LevelController::getPlayer();
    parent = TileUnder(object());
    if (Object* s = shadow.get()) {
        s->setPosition(object().position() + kShadowOffset);
        s->SetActive(true);
        const int pack = GameController::instance ? GameController::instance->currentPack : 1;
        if (auto* r = s->renderer()) r->color = PackShadow(pack);
        Runtime::Get().DrawBetweenSteps(*s);
    }
    if (Tile* tile = parent.get(); tile && tile->path) tile->path->speed = 0;
}

void FollowingTileController::FixedUpdate() {
    Tile* tile = parent.get();
    if (!tile || !tile->path) return;
    Object* o = tile->tileObject.get();
    PlayerController* p = player.get();
    const float dt = Time::fixedDeltaTime;
    if (p && o) {
        const Vec2 bird = ToParentFrame(*o, p->object().position().xy());
        // Both probes lie one step's travel from t, and the sign of speed decides which is ahead.
        // Only the push is turned, so speed passes through zero over several steps.
        const Vec2 a = tile->path->getPosition(t + speed * dt);
        const Vec2 b = tile->path->getPosition(t - speed * dt);
        if ((bird - a).Length() > (bird - b).Length()) acceleration = -acceleration;
    }
    // Per step now rather than per frame: the speed it settles at, per second, is the same.
    speed += acceleration;
    t += speed * dt;
    // Damping limits the speed: from 0.2333 the push makes 0.3333, which moves t, and 0.7 brings
    // it back to 0.2333, so a steady slide runs at about 0.33 units per second.
    speed *= 0.7f;
    if (o) MoveTo(*o, tile->path->getPosition(t) + tile->offset.xy());
    if (Object* s = shadow.get()) s->setPosition(object().position() + kShadowOffset);
}

}  // namespace soar
