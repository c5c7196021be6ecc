/*
 * Turns the entries of a <tiles> element into Tile behaviours on objects already placed in the
 * active layer. Each entry's cell text goes through ParseCellList, and RecordAt then finds or
 * makes the record that receives the path and connections. Records are shared by cell through the
 * map's tileList, so an entry may point to a cell whose own entry comes later. The first error
 * stops the reading, and records made up to then stay in place.
 */
#include "level/TileRecords.h"

#include <charconv>
#include <cmath>
#include <memory>

#include "level/Path.h"
#include "level/Tile.h"
#include "level/TileMap.h"

namespace soar {

namespace {

std::string_view Trim(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t' || s.front() == '\n' || s.front() == '\r'))
        s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\n' || s.back() == '\r'))
        s.remove_suffix(1);
    return s;
}

// The whole text must be used up: " 3 " is read, while "3x", "+3" and numbers too large for an int
// are refused.
bool ReadWhole(std::string_view s, int& out) {
    s = Trim(s);
    if (s.empty()) return false;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
    return ec == std::errc() && end == s.data() + s.size();
}

std::string CellText(Cell c) { return "[" + std::to_string(c.first) + "," + std::to_string(c.second) + "]"; }

// The record of cell c, made on first use, on the object placed there.
Tile* RecordAt(TileMap& map, Cell c, std::string& error) {
    // Checked before the index is computed, since a column equal to the width would otherwise
    // reach the next row's first cell.
    if (c.first < 0 || c.first >= map.width || c.second < 0 || c.second >= map.height) {
        error = "cell " + CellText(c) + " lies outside the " + std::to_string(map.width) + " x " +
                std::to_string(map.height) + " grid";
        return nullptr;
    }
    const std::size_t k = static_cast<std::size_t>(c.first) + static_cast<std::size_t>(c.second) * map.width;
    // Gaps, birds and light tiles have no object here; a tile meant to carry a record must have
    // been placed as a real object, which is what recordCells ensures.
    Object* o = k < map.tileList2.size() ? map.tileList2[k] : nullptr;
    if (!o) {
        error = "cell " + CellText(c) + " holds no tile in <active>";
        return nullptr;
    }
    // One record per cell: a second mention, as an entry or a connection, gets the same one.
    if (map.tileList[k]) return map.tileList[k];
    Tile& t = o->AddBehaviour<Tile>();
    t.tileObject = o;
    t.cell = static_cast<int>(k);
    const Vec2 at = map.getTilePosition(static_cast<int>(k));
    // Tile::FixedUpdate adds this to each path point. An object at (0.40, 0.56) in a cell at
    // (0.48, 0.48) gives (-0.08, 0.08).
    t.offset = {o->localPosition().x - at.x, o->localPosition().y - at.y, 0};
    t.shadow = o->FindChild("shadow");
    // The grid entry serves lookups during building; the handle in `records` remains after
    // ReleaseGrids.
    map.tileList[k] = &t;
    map.records.emplace_back(t);
    return &t;
}

}  // namespace

// Empty text succeeds with no cells, so callers that need one check for it themselves. On failure,
// `cells` keeps what was read before the error.
bool ParseCellList(std::string_view text, std::vector<Cell>& cells, std::string& error) {
    cells.clear();
    std::string_view rest = Trim(text);
    while (!rest.empty()) {
        if (rest.front() != '[') {
            error = "expected \"[\" at \"" + std::string(rest.substr(0, 12)) + "\"";
            return false;
        }
        const std::size_t close = rest.find(']');
        const std::size_t comma = rest.find(',');
        // Both searches cover all the remaining text: in "[3]>[4,5]" the first comma belongs to
        // the second cell and lies past the bracket, so "[3]" is refused.
        if (close == std::string_view::npos || comma == std::string_view::npos || comma > close) {
            error = "a cell is written [column,row]";
            return false;
        }
        Cell c;
        if (!ReadWhole(rest.substr(1, comma - 1), c.first) ||
            !ReadWhole(rest.substr(comma + 1, close - comma - 1), c.second)) {
            error = "\"" + std::string(rest.substr(0, close + 1)) + "\" is not a cell of whole numbers";
            return false;
        }
        cells.push_back(c);
        rest = Trim(rest.substr(close + 1));
        if (!rest.empty()) {
            if (rest.front() != '>') {
                error = "cells are joined by \">\"";
                return false;
            }
            rest = Trim(rest.substr(1));
            if (rest.empty()) {
                error = "a \">\" with no cell after it";
                return false;
            }
        }
    }
    return true;
}

// Entries are numbered from 1 in the messages and applied as they are read.
bool ReadTileRecords(const pugi::xml_node& tiles, TileMap& active, std::string& error) {
    int n = 0;
    for (pugi::xml_node e : tiles.children("tile")) {
        ++n;
        const std::string where = "<tile> " + std::to_string(n) + ": ";
        std::vector<Cell> cells;
        std::string why;
        pugi::xml_attribute at = e.attribute("cell");
        if (!at || !ParseCellList(at.value(), cells, why) || cells.size() != 1) {
            error = where + "\"cell\" must be one cell [column,row]" + (why.empty() ? "" : " (" + why + ")");
            return false;
        }
        Tile* t = RecordAt(active, cells.front(), why);
        if (!t) {
            error = where + why;
            return false;
        }
        if (pugi::xml_attribute p = e.attribute("path")) {
            // The parse here only validates; processPoints is given the text itself.
            if (!ParseCellList(p.value(), cells, why) || cells.empty()) {
                error = where + "\"path\": " + (why.empty() ? "no cell" : why);
                return false;
            }
            t->path = std::make_unique<Path>();
            t->path->processPoints(active, p.value());
            if (pugi::xml_attribute s = e.attribute("speed")) {
                char* end = nullptr;
                const float v = std::strtof(s.value(), &end);
                // Refuses empty text, trailing characters such as "2x", and values like "nan" or
                // "1e99" that are not finite floats.
                if (end == s.value() || *end != '\0' || !std::isfinite(v)) {
                    error = where + "\"speed\" \"" + s.value() + "\" is not a number";
                    return false;
                }
                t->path->speed = v;
            }
        }
        if (pugi::xml_attribute c = e.attribute("connection")) {
            // An empty list is accepted and ties nothing. The order is kept, which matters to
            // KeysOf: the last tile tagged "Lock" wins.
            if (!ParseCellList(c.value(), cells, why)) {
                error = where + "\"connection\": " + why;
                return false;
            }
            for (Cell cell : cells) {
                // Makes the record if that cell has none yet; a later entry for the cell fills in
                // the same one.
                Tile* other = RecordAt(active, cell, why);
                if (!other) {
                    error = where + "\"connection\": " + why;
                    return false;
                }
                t->connection.emplace_back(other);
            }
        }
    }
    return true;
}

}  // namespace soar
