#pragma once
// The record a level object looks up to find the tile it sits on.
#include <vector>

#include "platform/Object.h"

namespace soar {

class Path;

class Tile : public BehaviourOf<Tile> {
public:
    enum class TileType { Normal = 0 };

    Object* tileObject = nullptr;
    TileType type = TileType::Normal;
    /// The moving tile's route; none for a tile that stays put.
    Path* path = nullptr;
    std::vector<Tile*> connection;
    Vec3 offset;
    Object* shadow = nullptr;
};

}  // namespace soar
