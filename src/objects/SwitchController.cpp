/*
 * Watches the bird's distance to a tile and retags the tile once the bird has passed. The first
 * step with the bird in range sets crossed and starts the filling; a later step that finds it out
 * of range sets the tag. FixedUpdate decides this, Update draws the frames that crossed selects,
 * and both stop once shoudUpdate is cleared.
 */
#include "objects/SwitchController.h"

#include "core/Layers.h"
#include "level/LevelController.h"
#include "level/Tile.h"
#include "objects/TileLookup.h"
#include "platform/Runtime.h"

namespace soar {

void SwitchController::SetUpTile() {
    Resources& res = Runtime::Get().resources();
    blankFrames = res.GetSprites("switch_blank");
    growingFrames = res.GetSprites("switch_growing");
}

void SwitchController::Awake() {
    blank.sprites.reserve(blankFrames.size());
    growing.sprites.reserve(growingFrames.size());
}

void SwitchController::Start() {
    player = LevelController::getPlayer();
    parent = TileUnder(object());
    blank.Init(blankFrames, 12, true);
    growing.Init(growingFrames, 12, false);
}

void SwitchController::Update() {
    Tile* t = parent.get();
    Object* tile = t ? t->tileObject.get() : nullptr;
    SpriteRenderer* r = tile ? tile->renderer() : nullptr;
    if (!shoudUpdate || !r) return;
    if (crossed) growing.UpdateAnimation(*r);
    else blank.UpdateAnimation(*r);
}

void SwitchController::FixedUpdate() {
    if (!shoudUpdate) return;
    Tile* t = parent.get();
    Object* tile = t ? t->tileObject.get() : nullptr;
    PlayerController* p = player.get();
    if (!tile || !p) return;
    const float d = (p->object().position().xy() - tile->position().xy()).Length();
    // The filling's end is read off the step clock, so a replay closes the switch on the same step.
    if (crossed && growing.IsFinished()) shoudUpdate = false;
    if (d < range) {
        if (!crossed) {
            // Rewound on the first entry, so the filling is timed from the crossing and not from
            // Start. Staying in range or coming back neither restarts it nor repeats the sound.
            growing.Reset();
            p->PlayFillingTileSound();
        }
        crossed = true;
    } else if (crossed && tile->collider() && tile->collider()->isTrigger) {
        // Reached again on further steps out of range, where setting the same tag changes nothing.
        tile->tag = Tags::FilledTile;
    }
}

}  // namespace soar
