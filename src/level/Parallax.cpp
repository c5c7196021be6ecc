/*
 * Gives each background tile of a chunk, with its whole subtree, a lag factor and its distances to
 * both chunk ends, which bound that lag.
 */
#include "level/Parallax.h"

#include <algorithm>

#include "core/Layers.h"
#include "level/TileMap.h"

namespace soar::Parallax {

namespace {

void SetTree(Object& o, Vec2 factor, float left, float right) {
    if (SpriteRenderer* r = o.renderer()) {
        r->parallax = factor;
        r->parallaxReachLeft = left;
        r->parallaxReachRight = right;
    }
    for (const auto& c : o.children()) SetTree(*c, factor, left, right);
}

}  // namespace

void Apply(Object& chunk, const TileMap& active) {
    const float begin = active.entrancePosition.x;
    const float end = active.exitPosition.x + active.tileWidth;
    for (const auto& tile : chunk.children()) {
        Vec2 factor;
        if (tile->layer == Layers::FarBackground) factor = kFar;
        else if (tile->layer == Layers::Background || tile->layer == Layers::NearBackground) factor = kBackground;
        else continue;
        const float x = tile->localPosition().x;
        // With a chunk from 0 to 20 and a tile at 5, the reaches are 5.2 and 15.2. A tile beyond
        // an end keeps just the margin on that side.
        SetTree(*tile, factor, std::max(0.f, x - begin) + kEdgeMargin, std::max(0.f, end - x) + kEdgeMargin);
    }
}

}  // namespace soar::Parallax
