#pragma once
// How a level object finds the tile record under it: in the active map of the chunk it belongs to
// (a streamed run has no level-wide map), else in the level's own map.
#include "platform/Math.h"

namespace soar {

class Object;
class Tile;

/// The record of the cell under `o`, looked up at its position plus half a cell up and right.
Tile* TileUnder(const Object& o);
/// A world point in the frame of `o`'s parent (chunks are neither turned nor scaled).
Vec2 ToParentFrame(const Object& o, Vec2 world);
/// Sets the world x-y of `o` through its parent's frame, keeping its depth.
void MoveTo(Object& o, Vec2 parentLocal);
/// Switches every collider of `o` on or off.
void SetColliders(Object& o, bool on);

}  // namespace soar
