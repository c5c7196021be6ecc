#pragma once
// Tile records from a chunk's <tiles> element: the cells of the active layer that carry a route or
// are tied to other cells (a key to its lock and gates). A reader that does not know the element
// skips it, so a chunk with records still reads everywhere, only without them.
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <pugixml.hpp>

namespace soar {

class TileMap;

/// A cell written "[column,row]".
using Cell = std::pair<int, int>;

/// Reads "[c,r]>[c,r]>…" strictly: whole numbers, blanks around them allowed; false with `error`.
bool ParseCellList(std::string_view text, std::vector<Cell>& cells, std::string& error);

/// Gives the objects placed in `active` the records that `tiles` describes; false with `error`
/// naming the entry. Must run while `active` still has its grids (right after its layer is read).
bool ReadTileRecords(const pugi::xml_node& tiles, TileMap& active, std::string& error);

}  // namespace soar
