// The shipped chunk files against the shipped template table: every word names a template and
// every difficulty band has chunks to draw from.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "TestSupport.h"
#include "core/Layers.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/TemplateLibrary.h"
#include "level/TileMap.h"
#include "platform/Physics.h"
#include "platform/Resources.h"
#include "platform/Scene.h"

namespace soar {
namespace {

class ShippedChunks : public testing::Test {
protected:
    void SetUp() override {
        Log::SetQuiet(true);
        runtime = std::make_unique<Runtime>(test::HeadlessOptions(prefs.path()));
        std::string error;
        ASSERT_TRUE(runtime->resources().LoadSprites(error)) << error;
        ASSERT_TRUE(library.Load(runtime->resources(), TemplateLibrary::kPath, error)) << error;
        level.tilePrefabs = library.templates;
    }

    /// Builds a shipped chunk resource, keeping its grids to look at the cells; the log lines it
    /// wrote land in `lines`.
    std::vector<std::unique_ptr<Object>> Build(const char* path, bool firstOnly) {
        auto text = runtime->resources().LoadText(path);
        EXPECT_TRUE(text) << path;
        std::vector<std::unique_ptr<Object>> out;
        if (!text) return out;
        Log::Capture capture;
        std::string error;
        EXPECT_TRUE(BuildChunkDocument(level, *text, path, firstOnly, out, error, ChunkGrids::Keep)) << error;
        lines = capture.Lines();
        return out;
    }

    /// Builds a shipped chunk resource the way the game does: plain tiles as records.
    std::vector<std::unique_ptr<Object>> BuildLight(const char* path) {
        auto text = runtime->resources().LoadText(path);
        std::vector<std::unique_ptr<Object>> out;
        std::string error;
        EXPECT_TRUE(text && BuildChunkDocument(level, *text, path, false, out, error)) << error;
        return out;
    }

    test::TempDir prefs;
    std::unique_ptr<Runtime> runtime;
    TemplateLibrary library;
    LevelController level;
    std::vector<std::string> lines;
};

TEST_F(ShippedChunks, EveryWordOfTheLibraryNamesATemplateAndEveryBandHasChunks) {
    auto chunks = Build(ChunksManager::kLibraryPath, false);
    ASSERT_FALSE(chunks.empty());
    for (const std::string& l : lines) EXPECT_NE(l.rfind("Cannot find: ", 0), 0u) << l;
    for (int index : {0, 6, 10, 13}) {
        int low = 0, high = 0;
        LevelController::GetBandForIndex(index, low, high);
        int candidates = 0;
        for (auto& c : chunks) {
            int d = LevelController::ActiveMap(*c)->difficulty;
            candidates += d >= low && d <= high;
        }
        EXPECT_GT(candidates, 0) << "band " << low << "-" << high;
    }
    for (auto& c : chunks) {
        const TileMap& m = *LevelController::ActiveMap(*c);
        EXPECT_GT(LevelController::ChunkLength(m), 0.16f) << c->name << " has no entrance or exit";
        EXPECT_FALSE(m.birdsPosition.empty()) << c->name << " has no dove slot";
    }
}

TEST_F(ShippedChunks, TheOpeningChunkHasAPadAndEveryWordNamesATemplate) {
    auto first = Build(ChunksManager::kFirstPath, true);
    ASSERT_EQ(first.size(), 1u);
    for (const std::string& l : lines) EXPECT_NE(l.rfind("Cannot find: ", 0), 0u) << l;
    bool pad = false;
    for (auto& child : first[0]->children())
        pad |= child->name == "start" || child->name == "start_right" || child->name == "start_left";
    EXPECT_TRUE(pad);
}

// Where the doves roost: on the rock right below the slot, on a slope under a nudged slot, or on
// the top of a tree or bush. None sits in the air.
std::vector<std::string> DovesInTheAir(const Object& chunk) {
    const TileMap& m = *LevelController::ActiveMap(chunk);
    auto at = [&](int r, int c) -> const Object* {
        if (r < 0 || c < 0 || r >= m.height || c >= m.width) return nullptr;
        return m.tileList2[static_cast<std::size_t>(r * m.width + c)];
    };
    std::vector<std::pair<int, int>> perches;
    for (int r = 0; r < m.height; ++r)
        for (int c = 0; c < m.width; ++c) {
            const Object* o = at(r, c);
            if (!o || (o->name.rfind("tree_", 0) != 0 && o->name != "bush")) continue;
            int px = o->renderer() && o->renderer()->sprite ? o->renderer()->sprite->width : 16;
            for (int k = 0; k < (px + 15) / 16; ++k) perches.push_back({r - 1, c + k});
        }
    std::vector<std::string> out;
    for (const Vec3& slot : m.birdsPosition) {
        const float fc = slot.x / m.tileWidth;
        const bool nudged = std::abs(fc - std::round(fc)) > 0.1f;  // a slope slot sits off the cell's corner
        const int c = static_cast<int>(std::lround(fc));
        const int r = m.height - static_cast<int>(std::lround((slot.y + (nudged ? 0.1f : 0)) / m.tileHeight));
        const Object* below = at(r + 1, c);
        bool rock = below && below->layer == Layers::Solid && (below->name.rfind("rock_slope", 0) == 0) == nudged;
        bool perch = std::find(perches.begin(), perches.end(), std::pair{r, c}) != perches.end();
        if (!rock && !perch) out.push_back(chunk.name + ": column " + std::to_string(c) + " row " + std::to_string(r));
    }
    return out;
}

TEST_F(ShippedChunks, EveryDoveRoostsOnRockOrAPerch) {
    auto library = Build(ChunksManager::kLibraryPath, false);
    auto first = Build(ChunksManager::kFirstPath, true);
    ASSERT_FALSE(library.empty());
    ASSERT_EQ(first.size(), 1u);
    library.push_back(std::move(first[0]));
    std::ostringstream report;
    int slots = 0, airborne = 0;
    for (auto& c : library) {
        slots += static_cast<int>(LevelController::ActiveMap(*c)->birdsPosition.size());
        for (const std::string& where : DovesInTheAir(*c)) report << "  " << where << "\n", ++airborne;
    }
    ASSERT_GT(slots, 0);
    EXPECT_EQ(airborne, 0) << "doves roosting in the air:\n" << report.str();
}

TEST_F(ShippedChunks, ADoveOverOpenAirIsFoundAndOneOnRockIsNot) {
    // Slot in column 1 of row 1 over rock; slot in column 3 of row 0 over air.
    const char* xml =
        R"(<chunks><level w="5" h="3" name="roosts"><active>-:3,bird,-:2,bird,-:2,rock_0:5</active></level></chunks>)";
    std::vector<std::unique_ptr<Object>> out;
    std::string error;
    ASSERT_TRUE(BuildChunkDocument(level, xml, "roosts.xml", false, out, error, ChunkGrids::Keep)) << error;
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(DovesInTheAir(*out[0]), std::vector<std::string>{"roosts: column 3 row 0"});
}

// The view against the rock. The camera moves a quarter of the way each step toward 0.3 ahead of
// the bird, so it trails that point by at most three steps' worth of its move; a crash's shake
// adds up to 0.08. Wherever the camera can go, the view (2.4 tall; 21:9 on the widest screens)
// must end inside rock above and below, in every column it shows, across a seam too.
constexpr float kCell = 0.16f;
constexpr float kLead = 0.3f;
constexpr float kFastest = (1.46f * 1.2f + 1.5f) * 0.02f + kLead * 3.588f * 3.14159265f / 180;
constexpr float kCameraReach = kLead + kFastest * 0.75f / 0.25f + 0.08f;
constexpr float kViewHalfHeight = 1.2f;
constexpr float kViewHalfWidth = 1.2f * 21 / 9;

// One column of a chunk in a frame where the chunk sits at `dx`, `dy`.
struct Column {
    float x;
    std::optional<float> openTop, openBottom;  // where the bird can be
    float rockTop = 0, rockBottom = 0;  // the outer edges of the column's rock
};

struct Profile {
    std::string name;
    std::vector<Column> columns;
    Vec2 entrance, exit;
    bool hasEntrance = false;
};

Profile ProfileOf(const Object& chunk) {
    const TileMap& m = *LevelController::ActiveMap(chunk);
    Profile p{chunk.name, {}, m.entrancePosition, m.exitPosition, LevelController::ChunkLength(m) > 0};
    for (int c = 0; c < m.width; ++c) {
        Column col{kCell * static_cast<float>(c)};
        int top = -1, bottom = -1;
        auto kind = [&](int r) {
            const Object* o = m.tileList2[static_cast<std::size_t>(r * m.width + c)];
            if (!o || o->layer != Layers::Solid) return 0;  // air
            return o->name.rfind("rock_slope", 0) == 0 ? 1 : 2;  // a slope is half air
        };
        for (int r = 0; r < m.height; ++r)
            if (kind(r)) {
                if (top < 0) top = r;
                bottom = r;
            }
        auto edge = [&](int r, float side) { return kCell * static_cast<float>(m.height - r) + side * kCell / 2; };
        if (top >= 0) {
            col.rockTop = edge(top, 1);
            col.rockBottom = edge(bottom, -1);
            for (int r = top; r <= bottom; ++r)
                if (kind(r) < 2) {
                    if (!col.openTop) col.openTop = edge(r, 1);
                    col.openBottom = edge(r, -1);
                }
        }
        p.columns.push_back(col);
    }
    return p;
}

// The columns `shown` while the bird flies in `flight`: counts (and tells) those whose rock ends
// inside the view.
void CheckView(const std::vector<Column>& flight, const std::vector<Column>& shown, const std::string& who,
               std::ostream& out, int& gaps) {
    for (const Column& j : shown) {
        float top = -1e9f, bottom = 1e9f;
        for (const Column& c : flight) {
            if (!c.openTop || std::abs(c.x - j.x) > kCell + kCameraReach + kViewHalfWidth) continue;
            top = std::max(top, *c.openTop + kCameraReach + kViewHalfHeight);
            bottom = std::min(bottom, *c.openBottom - kCameraReach - kViewHalfHeight);
        }
        if (top < -1e8f) continue;
        if (j.rockTop < top - 1e-3f || j.rockBottom > bottom + 1e-3f) {
            if (++gaps > 40) continue;  // the first few tell the story
            out << "  " << who << ": the view reaches " << top << " / " << bottom << ", the rock " << j.rockTop << " / "
                << j.rockBottom << "\n";
        }
    }
}

std::vector<Column> Shifted(const Profile& p, Vec2 by) {
    std::vector<Column> out = p.columns;
    for (Column& c : out) {
        c.x += by.x;
        if (c.openTop) c.openTop = *c.openTop + by.y, c.openBottom = *c.openBottom + by.y;
        c.rockTop += by.y;
        c.rockBottom += by.y;
    }
    return out;
}

/// How many columns show sky past their rock, in each chunk and at every seam of `before` then `after`.
int ViewGaps(const std::vector<Profile>& before, const std::vector<Profile>& after, std::ostream& out) {
    int gaps = 0;
    for (const Profile& a : before) CheckView(a.columns, a.columns, a.name, out, gaps);
    for (const Profile& a : before)
        for (const Profile& b : after) {
            // As the run lays them: b's entrance one cell on from a's exit, at its height.
            std::vector<Column> ca = a.columns;
            std::vector<Column> cb = Shifted(b, a.exit + Vec2{kCell, 0} - b.entrance);
            std::ostringstream seam;
            seam << a.name << " then " << b.name;
            std::vector<Column> both = ca;
            both.insert(both.end(), cb.begin(), cb.end());
            CheckView(both, ca, seam.str() + " (" + a.name + ")", out, gaps);
            CheckView(both, cb, seam.str() + " (" + b.name + ")", out, gaps);
        }
    return gaps;
}

TEST_F(ShippedChunks, RockFillsTheViewAboveAndBelowWhereverTheCameraCanGo) {
    auto library = Build(ChunksManager::kLibraryPath, false);
    auto first = Build(ChunksManager::kFirstPath, true);
    ASSERT_FALSE(library.empty());
    ASSERT_EQ(first.size(), 1u);
    std::vector<Profile> lib, all;
    for (auto& c : library) lib.push_back(ProfileOf(*c));
    all = lib;
    all.push_back(ProfileOf(*first[0]));
    std::ostringstream report;
    EXPECT_EQ(ViewGaps(all, lib, report), 0) << "columns where sky shows past the rock:\n" << report.str();
}

TEST_F(ShippedChunks, ThreeRowsOfRockOverTheOpeningAreNotEnough) {
    // A corridor with the seam's nine open rows and three rows of rock above and below it.
    std::ostringstream rows;
    const int w = 30, h = 15;
    for (int r = 0; r < h; ++r) {
        bool open = r >= 3 && r < h - 3;
        if (r == 7) rows << "entrance,-:" << w - 2 << ",exit,";
        else rows << (open ? "-:" : "rock_0:") << w << ",";
    }
    std::string xml = "<chunks><level w=\"" + std::to_string(w) + "\" h=\"" + std::to_string(h) +
                      "\" name=\"thin\"><active>" + rows.str() + "</active></level></chunks>";
    std::vector<std::unique_ptr<Object>> out;
    std::string error;
    ASSERT_TRUE(BuildChunkDocument(level, xml, "thin.xml", false, out, error, ChunkGrids::Keep)) << error;
    ASSERT_EQ(out.size(), 1u);
    std::vector<Profile> thin{ProfileOf(*out[0])};
    std::ostringstream report;
    EXPECT_GT(ViewGaps(thin, thin, report), 0);
}

}  // namespace
}  // namespace soar

namespace soar {
namespace {

// What a chunk draws: sprite, world pose, depth, scale and tint of every sprite, real or placed.
struct Drawn {
    const Sprite* sprite;
    float x, y, z, rotation, sx, sy;
    float r, g, b, a;
    auto Key() const { return std::tie(sprite, x, y, z, rotation, sx, sy, r, g, b, a); }
    bool operator<(const Drawn& o) const { return Key() < o.Key(); }
    bool operator==(const Drawn& o) const { return Key() == o.Key(); }
};

Drawn Of(const SpriteRenderer& sr, Vec3 p, float rotation, Vec3 s) {
    return {sr.sprite, p.x, p.y, p.z, rotation, s.x, s.y, sr.color.r, sr.color.g, sr.color.b, sr.color.a};
}

std::vector<Drawn> DrawList(const Object& chunk) {
    std::vector<Drawn> out;
    std::vector<const Object*> stack{&chunk};
    while (!stack.empty()) {
        const Object* o = stack.back();
        stack.pop_back();
        if (const SpriteRenderer* sr = o->renderer(); sr && sr->sprite)
            out.push_back(Of(*sr, o->position(), o->rotation(), o->lossyScale()));
        for (auto& c : o->children()) stack.push_back(c.get());
        for (const PlacedTile& t : o->placedTiles()) {
            if (const SpriteRenderer* sr = t.tmpl->renderer(); sr && sr->sprite)
                out.push_back(Of(*sr, o->PlacedPosition(t), o->PlacedRotation(t), o->lossyScale()));
            for (auto& c : t.tmpl->children())
                if (const SpriteRenderer* sr = c->renderer(); sr && sr->sprite)
                    out.push_back(
                        Of(*sr, o->PlacedChildPosition(t, *c), o->PlacedRotation(t) + c->localRotation(),
                           {o->lossyScale().x * c->localScale().x, o->lossyScale().y * c->localScale().y, 1}));
        }
    }
    std::sort(out.begin(), out.end());
    return out;
}

// What the engine finds around every cell of a chunk placed in a scene of its own.
std::vector<std::string> Touched(Runtime& runtime, std::unique_ptr<Object> chunk, int& fixtures) {
    Scene scene(runtime, "compare");
    Object& c = scene.Adopt(std::move(chunk));
    c.setPosition({12.5f, -3.25f, 0});
    c.SetActive(true);
    const TileMap& m = *LevelController::ActiveMap(c);
    std::vector<std::string> out;
    for (int k = 0; k < m.width * m.height; ++k) {
        Vec2 p = c.TransformPoint(m.getTilePosition(k));
        std::string here;
        for (Collider2D* hit : scene.physics().OverlapCircleAll(p, 0.05f))
            here += hit->object().name + "/" + std::to_string(hit->object().layer) + (hit->isTrigger ? "t " : " ");
        std::string cell = std::to_string(k) + ": ";
        std::vector<std::string> names;
        std::istringstream words(here);
        for (std::string w; words >> w;) names.push_back(w);
        std::sort(names.begin(), names.end());
        for (auto& n : names) cell += n + " ";
        out.push_back(cell);
    }
    fixtures = scene.physics().fixtureCount();
    return out;
}

TEST_F(ShippedChunks, PlainTilesPlacedAsRecordsDrawAndCollideAsObjectsWould) {
    auto objects = Build(ChunksManager::kLibraryPath, false);
    auto records = BuildLight(ChunksManager::kLibraryPath);
    ASSERT_EQ(objects.size(), records.size());
    std::size_t placed = 0, total = 0;
    for (std::size_t i = 0; i < objects.size(); ++i) {
        SCOPED_TRACE(objects[i]->name);
        placed += records[i]->placedTiles().size();
        total += objects[i]->children().size();
        EXPECT_EQ(records[i]->children().size() + records[i]->placedTiles().size(), objects[i]->children().size());
        ASSERT_TRUE(DrawList(*objects[i]) == DrawList(*records[i]));
        int a = 0, b = 0;
        EXPECT_EQ(Touched(*runtime, std::move(objects[i]), a), Touched(*runtime, std::move(records[i]), b));
        EXPECT_EQ(a, b);
    }
    // Most tiles are plain: rock, grass, clouds.
    EXPECT_GT(placed * 10, total * 9);
}

}  // namespace
}  // namespace soar
