/*
 * Swaps a cloud's sprite for the frame of a given background index.
 */
#include "objects/CloudColorChanger.h"

#include "platform/Runtime.h"

namespace soar {

// Without a frame for n, the current sprite stays.
void CloudColorChanger::SetColor(int n) {
    if (frames.empty() || n < 0 || n >= static_cast<int>(frames.size())) return;
    if (auto* r = object().renderer()) r->sprite = frames[static_cast<std::size_t>(n)];
}

// Must run before SetColor changes the sprite, whose name selects the frames.
void CloudColorChanger::SetUpTile() {
    if (const SpriteRenderer* r = object().renderer(); r && r->sprite)
        frames = Runtime::Get().resources().GetSprites(r->sprite->name + "_bg");
}

}  // namespace soar
