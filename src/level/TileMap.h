#pragma once
// One layer of a chunk: a grid filled cell by cell, row-major from the top-left, by runs of one
// tile template. Placed tiles become children of the chunk object that carries the map.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace soar {

class Tile;

/// A dove slot of a chunk, chunk-local; z is 0.
struct BirdDef {
    Vec3 position;
};

class TileMap : public BehaviourOf<TileMap> {
public:
    int width = 0;
    int height = 0;
    /// World units per cell.
    float tileWidth = 0.16f;
    float tileHeight = 0.16f;
    /// Chunk-local positions of the "exit" and "entrance" marker cells.
    Vec2 exitPosition;
    Vec2 entrancePosition;
    /// Number of the next cell to fill.
    int currentTileIndex = 0;
    /// width × height + 1 slots; chunk building stores no Tile, so every slot stays empty.
    std::vector<Tile*> tileList;
    /// The object placed in each cell, or none.
    std::vector<Object*> tileList2;
    /// Dove slots in the order their cells were filled.
    std::vector<BirdDef> birds;
    /// The dove slots' positions, frozen by simplify.
    std::vector<Vec3> birdsPosition;
    int difficulty = 0;
    /// Added to the depth of every object this map places.
    float zOffset = 0;
    /// Cells appended past the last slot; they are dropped.
    long droppedCells = 0;
    /// Plain tiles go in as records on the chunk object instead of objects of their own
    /// (Object::CanPlaceLight); `tileList2` then holds only the real objects.
    bool lightTiles = false;
    /// While building: the chunk's record for each cell, plus one, or 0.
    std::vector<std::uint32_t> tileRecords;
    /// While building: cells that a tile record names; their tiles are placed as objects of their
    /// own even when they could be light, since a record moves or opens its object.
    std::vector<bool> recordCells;
    /// The tile records of this map's cells (the chunk's <tiles>); unlike the grids they stay, and
    /// a chunk copy's point at the copy's own tiles.
    std::vector<Handle<Tile>> records;

    TileMap() = default;
    /// A chunk copy keeps the layer's description; the grids only serve while it is built.
    TileMap(const TileMap& other);

    void setSize(int w, int h);
    void appendTiles(const Object* tile, int count);
    /// `rotation` in degrees, counter-clockwise, on top of the template's own turn.
    void appendTiles(const Object* tile, int count, float rotation);
    Vec2 getCurrentTilePosition() const;
    /// Chunk-local position of cell k.
    Vec2 getTilePosition(int k) const;
    static Vec2 getOffsetForTile(const Object& tile);
    /// Depth of a placed tile of this collision layer, before zOffset.
    static float getDepthForLayer(int layer);
    /// Drops the colliders inside masses of Solid blocks and freezes the dove slots.
    void simplify();
    /// Frees both grids: they serve only while the chunk is built, and a large chunk's are most of its memory.
    void ReleaseGrids();
    /// The record of cell `index`, from the grid while the map is built, then from `records`.
    Tile* getTile(int index) const;
    Tile* getTile(int x, int y) const;
    /// p: a point inside the cell, such as an object's position plus (0.08, 0.08).
    Tile* getTile(Vec2 p) const;
};

}  // namespace soar
