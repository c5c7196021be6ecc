#pragma once
// The record a level object looks up to find the tile it sits on: the tile's object, the route it
// travels and the tiles tied to it (a key's lock and gates). Chunks give records to the cells their
// <tiles> element names; each chunk copy carries its own, pointing at its own objects.
#include <memory>
#include <vector>

#include "level/Path.h"
#include "platform/Handle.h"
#include "platform/Object.h"

namespace soar {

class Tile : public BehaviourOf<Tile> {
public:
    enum class TileType { Normal = 0 };

    Handle<Object> tileObject;
    TileType type = TileType::Normal;
    /// The moving tile's route, chunk-local; none for a tile that stays put. Each copy has its own walk.
    std::unique_ptr<Path> path;
    /// For a key: its lock (tagged "Lock") and its gates.
    std::vector<Handle<Tile>> connection;
    /// From a path point to where the tile's object sits (the template's own offset).
    Vec3 offset;
    Handle<Object> shadow;
    /// The cell of the active map this record belongs to.
    int cell = -1;

    Tile() = default;
    Tile(const Tile& other);

    /// A copy starts its walk when it first runs, not when the chunk library was read.
    void Start() override;
    /// Moves the tile along a path whose speed is not 0, by step time, so a replay meets it where the run did.
    void FixedUpdate() override;
};

}  // namespace soar
