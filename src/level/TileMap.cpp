/*
 * Fills one grid layer of a chunk and later answers which record belongs to a cell. setSize makes
 * the slots, then each appendTiles call fills a run from currentTileIndex onward and moves that
 * cursor, so the order of the calls decides where tiles land. A tile becomes a child object, a
 * light record on the chunk object or, for birds, just a position. simplify reads the finished
 * grids and has to run before ReleaseGrids empties them. After that, getTile depends on `records`
 * alone.
 */
#include "level/TileMap.h"

#include <algorithm>
#include <array>
#include <climits>
#include <cmath>
#include <string_view>

#include "core/Layers.h"
#include "level/Tile.h"
#include "platform/Resources.h"

namespace soar {

// The grids, the cursor and the build flags start empty in the copy: the grid pointers lead to the
// source chunk's children, not the copy's.
TileMap::TileMap(const TileMap& o)
    : BehaviourOf<TileMap>(o), width(o.width), height(o.height), tileWidth(o.tileWidth), tileHeight(o.tileHeight),
      exitPosition(o.exitPosition), entrancePosition(o.entrancePosition), birds(o.birds),
      birdsPosition(o.birdsPosition), difficulty(o.difficulty), zOffset(o.zOffset), records(o.records) {}

// Negative sizes count as zero, so at least one slot exists; a 4 x 3 grid gets 13. lightTiles must
// be set before this call, because tileRecords gets its slots here. The cursor is not reset.
void TileMap::setSize(int w, int h) {
    width = w;
    height = h;
    std::size_t slots = static_cast<std::size_t>(std::max(0, w)) * static_cast<std::size_t>(std::max(0, h)) + 1;
    tileList.assign(slots, nullptr);
    tileList2.assign(slots, nullptr);
    if (lightTiles) tileRecords.assign(slots, 0);
}

// Row 0 has the highest y. In a grid 10 wide and 5 high, cell 23 is column 3, row 2, at (0.48,
// 0.80 - 0.32) = (0.48, 0.48). A width of zero puts every cell in column 0, row 0 instead of
// dividing by zero.
Vec2 TileMap::getTilePosition(int k) const {
    int c = width > 0 ? k % width : 0;
    int r = width > 0 ? k / width : 0;
    return {tileWidth * static_cast<float>(c),
            tileHeight * static_cast<float>(height) - tileHeight * static_cast<float>(r)};
}

Vec2 TileMap::getCurrentTilePosition() const { return getTilePosition(currentTileIndex); }

float TileMap::getDepthForLayer(int layer) {
    switch (layer) {
        case Layers::Background: return 2;
        case Layers::NearBackground: return 1.95f;
        case Layers::Foreground: return 0.1f;
        case Layers::FarBackground: return 4;
        default: return 1;
    }
}

namespace {

bool OneOf(std::string_view name, std::initializer_list<std::string_view> names) {
    return std::find(names.begin(), names.end(), name) != names.end();
}

bool Contains(std::string_view name, std::string_view part) { return name.find(part) != std::string_view::npos; }

// The sprite's size in world units, as drawn.
Vec2 DrawnSize(const Object& tile) {
    const SpriteRenderer* r = tile.renderer();
    if (!r || !r->sprite) return {};
    // Mirrored tiles have a negative scale, hence the absolute values below.
    Vec3 s = tile.localScale();
    return {std::abs(s.x) * r->sprite->width / kPixelsPerUnit, std::abs(s.y) * r->sprite->height / kPixelsPerUnit};
}

}  // namespace

// The first match wins, so the order matters: "pack1_deco_14" must come before the "pack1_deco_"
// part, and new_clouds_17 to 20 before the general "new_clouds" test. Names in OneOf must match in
// full, those in Contains anywhere. Any other name gets no offset.
Vec2 TileMap::getOffsetForTile(const Object& tile) {
    const std::string_view n = tile.name;
    const Vec2 topLeft{-0.08f, 0.08f};
    if (n == "pack1_deco_14") return {0, 0.08f};
    for (std::string_view part : {"pack3_", "p3_main_", "pack1_deco_", "bush_", "pillarshadow", "branch_",
                                  "pack2_cloud_", "background_pillar_", "new_pillar", "pack2_foreground_tiles_"})
        if (Contains(n, part)) return topLeft;
    if (OneOf(
            n,
            {"furniture1",   "furniture2",       "furniture3", "furniture4", "furniture5", "furniture7", "furniture8",
             "bush",         "dove_bush_flying", "dove_bush",  "flower_pot", "flowers",    "fountain",   "moon",
             "grass",        "lamp_top",         "stars_1",    "stars_2",    "stars_3",    "stars_4",    "stone_thing",
             "thing",        "tree_1",           "tree_2",     "tree_3",     "tree_4",     "wake_up",    "wall_lamp",
             "start_endless"}))
        return topLeft;
    if (OneOf(n, {"rainbow_1", "rainbow_2", "rainbow_3", "rainbow_4", "rainbow_5", "rainbow_6", "rainbow_7",
                  "rainbow_8", "rainbow_9"}))
        return {0.08f, -0.08f};
    if (OneOf(n, {"background_clouds_1", "background_clouds_2", "background_clouds_3", "background_clouds_4",
                  "background_clouds_5", "background_clouds_6", "background_clouds_7", "background_clouds_8",
                  "foregrounds_clouds_1", "foregrounds_clouds_2", "foregrounds_clouds_3"}))
        return topLeft;
    if (OneOf(n, {"rainbow_12", "rainbow_13"})) return {0.08f, 0};
    if (n == "furniture6") return {-0.08f, 0.24f};
    if (OneOf(n, {"rainbow_10", "rainbow_11", "rainbow_14"})) return {0, -0.08f};
    if (n == "rainbow_15") return {0.48f, -0.32f};
    if (OneOf(n, {"new_clouds_17", "new_clouds_18", "new_clouds_19", "new_clouds_20"})) return {0.24f, -0.24f};
    if (Contains(n, "new_clouds")) {
        // Without a sprite the size is zero and this falls back to the top-left corner.
        Vec2 s = DrawnSize(tile);
        // A sprite drawn 0.64 wide and 0.32 high gives (0.24, -0.08).
        return {s.x / 2 - 0.08f, 0.08f - s.y / 2};
    }
    if (OneOf(n, {"pillar_1", "pillar_2"})) return {-0.08f, 0.24f};
    if (n == "pillar_3") return topLeft;
    if (OneOf(n, {"pillar_4", "pillar_5"})) return {-0.24f, 0.08f};
    if (n == "pillar_6") return topLeft;
    if (n == "tile21") return {-0.005f, 0};
    if (OneOf(n, {"start_right", "start_left"})) return topLeft;
    return {};
}

void TileMap::appendTiles(const Object* tile, int count) { appendTiles(tile, count, 0); }

// A null tile leaves a gap: its cells stay without an object, but the cursor still moves on.
void TileMap::appendTiles(const Object* tile, int count, float rotation) {
    if (count <= 0) return;
    const long slots = static_cast<long>(tileList2.size());
    const long start = currentTileIndex;
    // With 13 slots, the cursor at 11 and a count of 5, two cells fit and three are counted as
    // dropped. A cursor already past the end gives zero.
    const long fits = std::clamp(slots - start, 0L, static_cast<long>(count));
    droppedCells += count - fits;

    if (tile) {
        // Birds place no object; their cell positions, nudged on slopes, go to `birds`.
        const bool bird = tile->tag == Tags::Bird;
        Vec2 slotNudge;
        if (tile->name == "bird_slope_left") slotNudge = {-0.04f, -0.1f};
        else if (tile->name == "bird_slope_right") slotNudge = {0.04f, -0.1f};
        const Vec2 o = bird ? Vec2{} : getOffsetForTile(*tile);
        const float z = zOffset + getDepthForLayer(tile->layer);
        // Only the shadow is kept upright under a turn, so a turned record may carry nothing else.
        bool onlyShadows = true;
        for (auto& c : tile->children()) onlyShadows = onlyShadows && c->name == "shadow";
        // The size test fails if lightTiles was switched on after setSize; the tiles then become
        // real objects.
        const bool light = lightTiles && !bird && tileRecords.size() == tileList2.size() &&
                           Object::CanPlaceLight(*tile) && (rotation == 0 || onlyShadows);
        for (long k = start; k < start + fits; ++k) {
            tileList[k] = nullptr;
            tileList2[k] = nullptr;
            if (k < static_cast<long>(tileRecords.size())) tileRecords[k] = 0;
            Vec2 p = getTilePosition(static_cast<int>(k));
            if (bird) {
                birds.push_back({Vec3(p + slotNudge, 0)});
                continue;
            }
            // recordCells may be shorter than the grid or empty; cells past its end count as not
            // named.
            if (light && !(k < static_cast<long>(recordCells.size()) && recordCells[k])) {
                PlacedTile t;
                t.tmpl = tile;
                t.position = {p.x + o.x, p.y + o.y, z};
                t.rotation = rotation;
                t.uprightChildren = rotation != 0;
                object().AddPlacedTile(t);
                // The size after adding is the record's index plus one, which leaves 0 free to
                // mean none.
                tileRecords[k] = static_cast<std::uint32_t>(object().placedTiles().size());
                continue;
            }
            auto copy = tile->CloneTree();
            copy->setLocalRotation(copy->localRotation() + rotation);
            copy->setLocalPosition({p.x + o.x, p.y + o.y, z});
            // Shadows fall down-right whatever the tile's turn.
            if (rotation != 0)
                if (Object* s = copy->FindChild("shadow"))
                    s->setLocalPosition(Vec3(Rotate(s->localPosition().xy(), -rotation), s->localPosition().z));
            tileList2[k] = &object().AddChild(std::move(copy));
        }
    } else {
        for (long k = start; k < start + fits; ++k) {
            tileList[k] = nullptr;
            tileList2[k] = nullptr;
        }
    }
    // The cursor moves by the full count even when cells were dropped, so later runs are dropped
    // too rather than landing in the wrong cells.
    currentTileIndex = static_cast<int>(std::min<long>(start + count, INT_MAX));
}

void TileMap::simplify() {
    const bool records = tileRecords.size() == tileList2.size();
    // A cell is solid by its layer, whether it holds a real object or a light record.
    auto solid = [&](int c, int r) {
        const std::size_t k = static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * width;
        if (const Object* o = tileList2[k]) return o->layer == Layers::Solid;
        return records && tileRecords[k] != 0 &&
               object().placedTiles()[tileRecords[k] - 1].tmpl->layer == Layers::Solid;
    };
    // Decide first, then remove, so that the outcome never depends on the order.
    std::vector<std::size_t> enclosed;
    // Guards the index in `solid` when the grids are released or were never sized. Border cells
    // are left out because they lack a neighbour: in a 3 x 3 block filling its grid, only the
    // centre loses its colliders.
    const bool sized = tileList2.size() >= static_cast<std::size_t>(std::max(0, width)) * std::max(0, height);
    for (int c = 1; sized && c <= width - 2; ++c)
        for (int r = 1; r <= height - 2; ++r)
            if (solid(c, r) && solid(c - 1, r) && solid(c + 1, r) && solid(c, r + 1) && solid(c, r - 1))
                enclosed.push_back(static_cast<std::size_t>(c) + static_cast<std::size_t>(r) * width);
    for (std::size_t k : enclosed) {
        // An enclosed cell without an object must have a nonzero record, or `solid` would have
        // refused it, so subtracting one is valid.
        if (Object* o = tileList2[k]) o->RemoveColliders();
        else object().DropPlacedTileColliders(tileRecords[k] - 1);
    }
    birdsPosition.clear();
    birdsPosition.reserve(birds.size());
    for (auto& b : birds) birdsPosition.push_back(b.position);
}

// Swapping with an empty vector gives the memory back; clear() would keep the capacity.
void TileMap::ReleaseGrids() {
    std::vector<Tile*>().swap(tileList);
    std::vector<Object*>().swap(tileList2);
    std::vector<std::uint32_t>().swap(tileRecords);
    std::vector<bool>().swap(recordCells);
}

// The range comes from width and height, not from the grids, so it still holds once they are gone.
// The search through `records` is linear and skips handles that no longer lead to a tile.
Tile* TileMap::getTile(int index) const {
    const long slots = static_cast<long>(std::max(0, width)) * std::max(0, height) + 1;
    if (index < 0 || index >= slots) return nullptr;
    if (index < static_cast<int>(tileList.size()) && tileList[index]) return tileList[index];
    for (const Handle<Tile>& r : records)
        if (Tile* t = r.get(); t && t->cell == index) return t;
    return nullptr;
}

// x must lie within the row: with width 10, (10, 0) means cell 10, the first of row 1.
Tile* TileMap::getTile(int x, int y) const { return getTile(x + y * width); }

Tile* TileMap::getTile(Vec2 p) const {
    // Written as a negation so that NaN, which fails every comparison, is refused along with huge
    // values.
    if (!(std::abs(p.x) < 1e9f && std::abs(p.y) < 1e9f)) return nullptr;
    // Inverse of getTilePosition: cell 23 of the 10 x 5 grid, at (0.48, 0.48), is asked for as
    // (0.56, 0.56). Both quotients are 3.5 and truncate to 3, giving 3 + 10 * (5 - 3) = 23. The
    // half cell keeps rounding errors from tipping the result into a neighbour.
    long index = static_cast<long>(std::trunc(p.x / tileWidth)) +
                 static_cast<long>(width) * (height - static_cast<long>(std::trunc(p.y / tileHeight)));
    if (index < 0 || index > INT_MAX) return nullptr;
    return getTile(static_cast<int>(index));
}

}  // namespace soar
