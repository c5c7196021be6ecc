#pragma once
// What the look-ahead must know of the level objects beyond their colliders: the stretches moving
// tiles sweep, which key opens which gates, and the switches that turn to rock once crossed. The bot reads them off the chunks it flies through;
// the chunk check reads them off a chunk laid out on its own.
#include <vector>

#include "player/FlightModel.h"

namespace soar {

class Object;

/// The stretch each moving tile of a placed chunk may fill, in world units: a squash block's track,
/// a following tile's path, the route of any other tile that travels. Each is the tile's collider
/// swept over the bounds of its route, so a flight that keeps out of it never meets the tile.
std::vector<FlightWorld::Box> MovingTileWalls(const Object& chunk);

/// A key of a placed chunk and the tiles it opens (its lock and its gates).
struct KeyLink {
    Object* key = nullptr;
    /// The connected tile tagged "Lock"; none when the key has no lock (then it opens nothing).
    Object* lock = nullptr;
    std::vector<Object*> opens;
};
std::vector<KeyLink> KeysOf(const Object& chunk);

/// The switches of a placed chunk, each with the range its controller fills at and the box of its
/// trigger (the part that crashes the bird once it is filled).
std::vector<FlightWorld::Switch> SwitchesOf(const Object& chunk);

/// Seconds from the bird bringing the key within its lock's range to the gates' colliders going off,
/// at most: the key's flight onto the lock and its vanishing frames, with room to spare.
inline constexpr float kGateOpeningSeconds = 1.25f;

}  // namespace soar
