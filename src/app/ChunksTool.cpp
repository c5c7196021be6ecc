/*
 * Describes, draws or test-flies the chunks of a file from the command line. Main parses the
 * options, finds the data folder and reads the file, then goes one of two ways. With --survival,
 * FlyAll runs the flights, in forked workers where asked for and possible, and the table or JSON
 * is made from the joined results. Otherwise BuildChunks builds each chunk with the level's own
 * code under a log capture, and the text, JSON and PNG writers read the finished objects. Both
 * ways use a temporary preferences folder that Main removes at the end; the exit status is 1 for
 * failed work and 2 for a bad command line.
 */
#include "app/ChunksTool.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>
#include <utility>

#if defined(__unix__) && !defined(__EMSCRIPTEN__)
#include <sys/wait.h>
#include <unistd.h>
// Turns on the worker processes in FlyAll. Without it --jobs is still accepted, but the flights
// run in this process.
#define SOARLOOP_CAN_FORK 1
#endif

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "app/ChunkSurvival.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/TemplateLibrary.h"
#include "level/Tile.h"
#include "level/TileMap.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"

namespace soar {

namespace {

// Goes to standard output when asked for, and to standard error when the command line names no
// file.
const char* kHelp = R"(usage: soarloop chunks FILE [--png DIR] [--json] [--data DIR]
       soarloop chunks FILE --survival N [--seed S] [--chunk NAME] [--jobs J] [--json] [--data DIR]

Reads a chunk file with the game's own chunk reader and describes every chunk: size, difficulty,
entrance, exit, length along the run, dove slots, tile records and the "Cannot find: " lines, then
how many chunks each difficulty band offers.

  --png DIR     also draw each chunk to DIR/NN_NAME.png, with the routes of moving tiles (magenta
                lines, arrowheads the way they go) and the links of keys (orange arrows to the
                lock and the gates)
  --json        print one JSON document {"chunks": [...], "log": [...]} instead of the text
  --data DIR    the game's data folder (templates and sprites)

With --survival the bot flies each chunk N times, headless at 60 frames a second, between a plain
corridor in and a plain corridor out, entering anywhere in the seam's opening, at a heading within
40 degrees of level, at any point of the speed ramp and now and then boosted. It prints each chunk's
rating, flights, how many it survived, the cells where it crashed, and the rating that survival
suggests (the file's ratings handed out again from the most survived chunk to the least), then the
survival of each band. The same seed gives the same table.

  --survival N  flights per chunk
  --seed S      seed of the entries (default 1)
  --chunk NAME  fly only this chunk
  --jobs J      fly in J processes at once (default 1)
)";

struct Band {
    int low, high;
};
// The same ranges as kRatingBands, which the survival run uses, so a change belongs in both. They
// overlap: a chunk of difficulty 6 counts in the last three, and the band counts can add up to
// more than the number of chunks.
constexpr Band kBands[] = {{0, 3}, {3, 6}, {4, 7}, {5, 10}};

// Works in double so that JSON shows short numbers: the float nearest 0.16 would otherwise print
// as 0.1599999964 and more digits.
double Round(float v) { return std::round(static_cast<double>(v) * 10000.0) / 10000.0; }

std::string Fixed(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

// PNG writing: stored (uncompressed) deflate blocks are enough for a designer's preview.
std::uint32_t Crc(const unsigned char* p, std::size_t n, std::uint32_t c = 0xffffffffu) {
    // Built on the first call and kept: entry i is the effect of shifting byte i through the
    // register, which lets the loop below take a byte at a time instead of a bit.
    static const auto table = [] {
        std::array<std::uint32_t, 256> t{};
        for (std::uint32_t i = 0; i < 256; ++i) {
            std::uint32_t v = i;
            for (int k = 0; k < 8; ++k) v = v & 1 ? 0xedb88320u ^ (v >> 1) : v >> 1;
            t[i] = v;
        }
        return t;
    }();
    for (std::size_t i = 0; i < n; ++i) c = table[(c ^ p[i]) & 0xff] ^ (c >> 8);
    return c;
}

// Highest byte first, as PNG wants its numbers: 258 becomes 00 00 01 02.
void Put32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

// Appends one PNG chunk, not a chunk of the level. The length counts the data alone, while the
// checksum covers the type and the data, hence the joined `body`.
void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type) + data;
    out += body;
    Put32(out, Crc(reinterpret_cast<const unsigned char*>(body.data()), body.size()) ^ 0xffffffffu);
}

// `rgba` holds w * h pixels, top row first, with red in the lowest byte. Rows are copied as they
// lie in memory, which gives the R, G, B, A byte order of the file on a little-endian machine.
bool WritePng(const std::filesystem::path& file, int w, int h, const std::vector<std::uint32_t>& rgba) {
    std::string raw;
    raw.reserve(static_cast<std::size_t>(w * 4 + 1) * h);
    for (int y = 0; y < h; ++y) {
        // Each row starts with its filter type; 0 means the bytes are stored as they are.
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(&rgba[static_cast<std::size_t>(y) * w]),
                   static_cast<std::size_t>(w) * 4);
    }
    // The zlib header, which goes before the deflate blocks.
    std::string z = "\x78\x01";
    // Adler-32 over the unpacked bytes, filter bytes included. Reducing at each step keeps both
    // sums far below the 32-bit limit.
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    // A stored block's length field has 16 bits, so data is cut at 65535 bytes: 150000 bytes give
    // blocks of 65535, 65535 and 18930. The test for i == 0 still writes one final block when
    // there is no data.
    for (std::size_t i = 0; i < raw.size() || i == 0; i += 65535) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - i);
        // The block header: bit 0 marks the last block, and the type bits stay 0 for stored data.
        z += static_cast<char>(i + n >= raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xff);
        z += static_cast<char>(n >> 8);
        // The length is repeated with its bits inverted, low byte first like the length itself; a
        // reader rejects the block if the two do not match.
        z += static_cast<char>(~n & 0xff);
        z += static_cast<char>((~n >> 8) & 0xff);
        z.append(raw, i, n);
    }
    // The checksum is written high byte first, unlike the block lengths just before it.
    Put32(z, (b << 16) | a);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32(ihdr, static_cast<std::uint32_t>(w));
    Put32(ihdr, static_cast<std::uint32_t>(h));
    // Bit depth 8, colour type 6 (RGBA), then the standard compression and filter methods and no
    // interlacing. The size is passed along because the string would otherwise end at its first
    // zero byte.
    ihdr += std::string("\x08\x06\x00\x00\x00", 5);
    Chunk(png, "IHDR", ihdr);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", "");
    std::ofstream f(file, std::ios::binary);
    f << png;
    return static_cast<bool>(f);
}

/// Draws a chunk as the game would, cell (0, 0) at the top-left, on the level's sky colour.
class Canvas {
public:
    // Gives each cell 16 by 16 pixels. Tiles are centred on their positions, so the picture begins
    // half a tile left of x = 0 and half a tile above the top row: with 17 rows of 0.16, y1_ is
    // 2.72 + 0.08 = 2.80.
    Canvas(const TileMap& m) : w_(m.width * 16), h_(m.height * 16), pixels_(static_cast<std::size_t>(w_) * h_) {
        std::fill(pixels_.begin(), pixels_.end(), 0xff6d958bu);  // (139,149,109)
        x0_ = -m.tileWidth / 2;
        y1_ = m.tileHeight * static_cast<float>(m.height) + m.tileHeight / 2;
    }

    // Collects the visible sprites by walking the object tree, then paints them from the largest z
    // to the smallest, so nearer ones cover farther ones. An object without a drawable sprite is
    // left out, but its children are still visited.
    void Draw(const Object& chunk) {
        struct Item {
            float z;
            const Object* o;
        };
        std::vector<Item> items;
        std::vector<const Object*> stack{&chunk};
        while (!stack.empty()) {
            const Object* o = stack.back();
            stack.pop_back();
            if (o->renderer() && o->renderer()->sprite && o->renderer()->enabled) items.push_back({o->position().z, o});
            // Pushed in reverse, so the stack gives the children back in their own order.
            for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(it->get());
        }
        // Stable, so sprites at the same z are painted in tree order and the picture is the same
        // on each run.
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.z > b.z; });
        for (auto& it : items) Blit(*it.o);
    }

    // Draws only the outline of a square 2 * radius + 1 pixels wide, so the tile beneath stays
    // visible: radius 7 gives 15 pixels, which fits in a cell of 16. Pixels off the canvas are
    // skipped.
    void Mark(Vec2 p, std::uint32_t colour, int radius) {
        int cx = static_cast<int>(std::floor((p.x - x0_) * kPixelsPerUnit));
        int cy = static_cast<int>(std::floor((y1_ - p.y) * kPixelsPerUnit));
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if (x >= 0 && y >= 0 && x < w_ && y < h_ && (std::abs(x - cx) == radius || std::abs(y - cy) == radius))
                    pixels_[static_cast<std::size_t>(y) * w_ + x] = colour;
    }

    /// A line two pixels wide from a to b (world units).
    void Line(Vec2 a, Vec2 b, std::uint32_t colour) {
        const Vec2 pa = Pixel(a), pb = Pixel(b);
        const float len = std::max(std::abs(pb.x - pa.x), std::abs(pb.y - pa.y));
        // One step per pixel of the longer axis leaves no gaps in the line. The minimum of 1 keeps
        // the division below defined when a and b are the same point.
        const int steps = std::max(1, static_cast<int>(std::ceil(len)));
        for (int i = 0; i <= steps; ++i) {
            const float t = static_cast<float>(i) / static_cast<float>(steps);
            const int x = static_cast<int>(std::floor(pa.x + (pb.x - pa.x) * t));
            const int y = static_cast<int>(std::floor(pa.y + (pb.y - pa.y) * t));
            // Each step paints a block of 2 by 2 pixels: the point's own, and those to the left
            // and above.
            for (int dy = 0; dy < 2; ++dy)
                for (int dx = 0; dx < 2; ++dx) Set(x + dx - 1, y + dy - 1, colour);
        }
    }

    /// An arrowhead at `tip` pointing along `dir` (world units; any length).
    void Head(Vec2 tip, Vec2 dir, std::uint32_t colour) {
        const float len = dir.Length();
        // Without a direction there is nothing to point along, and the next line divides by the
        // length.
        if (len <= 0) return;
        // Points backwards from the tip and is kHeadLength pixels long in world units, however
        // long `dir` is, so all heads have the same size.
        const Vec2 back = dir * (-kHeadLength / kPixelsPerUnit / len);
        for (float turn : {28.f, -28.f}) Line(tip, tip + Rotate(back, turn), colour);
    }

    void Arrow(Vec2 from, Vec2 to, std::uint32_t colour) {
        Line(from, to, colour);
        Head(to, to - from, colour);
    }

    bool Save(const std::filesystem::path& file) const { return WritePng(file, w_, h_, pixels_); }

private:
    // In pixels; Head turns it into world units.
    static constexpr float kHeadLength = 6;

    // Flips y, because the world counts upwards and the picture's rows count downwards. The result
    // keeps its fraction, and callers round down.
    Vec2 Pixel(Vec2 p) const { return {(p.x - x0_) * kPixelsPerUnit, (y1_ - p.y) * kPixelsPerUnit}; }
    void Set(int x, int y, std::uint32_t colour) {
        if (x >= 0 && y >= 0 && x < w_ && y < h_) pixels_[static_cast<std::size_t>(y) * w_ + x] = colour;
    }

    // Goes through the canvas pixels and looks up the sprite pixel under each, not the other way
    // round, so turned or enlarged sprites leave no holes.
    void Blit(const Object& o) {
        const SpriteRenderer& r = *o.renderer();
        const Sprite& s = *r.sprite;
        Vec2 lo, hi;
        r.Bounds(lo, hi);
        Vec3 scale = o.lossyScale();
        // A sprite flattened to nothing has no area, and its scale is divided by below.
        if (scale.x == 0 || scale.y == 0) return;
        Vec2 origin = o.position().xy();
        float rot = o.rotation();
        // The sprite's bounds are rounded outwards and clipped to the canvas. Pixels in the box
        // but outside a turned sprite are dropped by the check on ui and vi.
        int X0 = std::max(0, static_cast<int>(std::floor((lo.x - x0_) * kPixelsPerUnit)));
        int X1 = std::min(w_ - 1, static_cast<int>(std::ceil((hi.x - x0_) * kPixelsPerUnit)));
        int Y0 = std::max(0, static_cast<int>(std::floor((y1_ - hi.y) * kPixelsPerUnit)));
        int Y1 = std::min(h_ - 1, static_cast<int>(std::ceil((y1_ - lo.y) * kPixelsPerUnit)));
        for (int Y = Y0; Y <= Y1; ++Y)
            for (int X = X0; X <= X1; ++X) {
                // The centre of the pixel, not its corner, decides which sprite pixel is seen.
                Vec2 world{x0_ + (X + 0.5f) / kPixelsPerUnit, y1_ - (Y + 0.5f) / kPixelsPerUnit};
                Vec2 local = Rotate(world - origin, -rot);
                // Undoes the scale after the rotation and counts from the pivot. A negative scale
                // mirrors the sprite here; v is subtracted because sprite rows run downwards.
                float u = s.pivotX + local.x / scale.x * kPixelsPerUnit;
                float v = s.pivotY - local.y / scale.y * kPixelsPerUnit;
                // Rounds down instead of cutting off the fraction: -0.4 must become -1 and be
                // dropped, while a plain cast would give 0 and smear the edge row.
                int ui = static_cast<int>(std::floor(u)), vi = static_cast<int>(std::floor(v));
                if (ui < 0 || vi < 0 || ui >= s.width || vi >= s.height) continue;
                std::uint32_t src = s.pixels[static_cast<std::size_t>(vi) * s.width + ui];
                float alpha = static_cast<float>(src >> 24) / 255.f * r.color.a;
                if (alpha <= 0) continue;
                std::uint32_t& dst = pixels_[static_cast<std::size_t>(Y) * w_ + X];
                const float tint[3] = {r.color.r, r.color.g, r.color.b};
                std::uint32_t out = 0xff000000u;
                // Mixes red, green and blue, from the lowest byte up, over what is already there:
                // a source of 200 at alpha 0.5 on 100 gives 150. The result stays opaque.
                for (int c = 0; c < 3; ++c) {
                    float sc = static_cast<float>((src >> (8 * c)) & 0xff) * tint[c];
                    float dc = static_cast<float>((dst >> (8 * c)) & 0xff);
                    out |= static_cast<std::uint32_t>(std::lround(sc * alpha + dc * (1 - alpha))) << (8 * c);
                }
                dst = out;
            }
    }

    int w_, h_;
    std::vector<std::uint32_t> pixels_;
    float x0_ = 0, y1_ = 0;
};

// Lists one map's tiles with positions relative to their parent. Empty cells are null entries and
// are left out, so an entry's place in the list is not its cell number.
nlohmann::json Layer(const TileMap& m) {
    nlohmann::json list = nlohmann::json::array();
    for (const Object* o : m.tileList2) {
        if (!o) continue;
        Vec3 p = o->localPosition();
        const Collider2D* c = o->collider();
        // True only for a tile that has a collider that is switched on.
        list.push_back({{"template", o->name},
                        {"tag", o->tag},
                        {"layer", o->layer},
                        {"x", Round(p.x)},
                        {"y", Round(p.y)},
                        {"z", Round(p.z)},
                        {"rotation", Round(o->localRotation())},
                        {"collider", c != nullptr && c->enabled()}});
    }
    return list;
}

using CellPair = std::pair<int, int>;

// Cells are numbered row by row: in a map 40 wide, number 85 is column 5 of row 2.
CellPair CellOf(const TileMap& m, int k) { return {k % m.width, k / m.width}; }

// A route point (the cell position the path was written in) back to its cell.
CellPair CellAt(const TileMap& m, Vec2 p) {
    // Rounding takes up float error in the stored position. With tiles of 0.16 and 20 rows, (0.48,
    // 2.88) gives column 3 and row 20 - 18 = 2.
    return {static_cast<int>(std::lround(p.x / m.tileWidth)),
            m.height - static_cast<int>(std::lround(p.y / m.tileHeight))};
}

// The records the chunk's <tiles> wrote: those with a route or links (a linked gate has a record too, bare).
std::vector<const Tile*> WrittenRecords(const TileMap& m) {
    // The pointers are borrowed from the map's records, so the list must not be used after the
    // chunk is gone.
    std::vector<const Tile*> out;
    for (const Handle<Tile>& h : m.records)
        if (const Tile* t = h.get(); t && (t->path || !t->connection.empty())) out.push_back(t);
    return out;
}

// Each record keeps the same keys: without a route `path` is an empty list and `speed` is null, so
// a reader can tell a missing speed from 0. Links whose tile no longer resolves are left out.
nlohmann::json TilesJson(const TileMap& m) {
    auto cell = [](CellPair c) { return nlohmann::json::array({c.first, c.second}); };
    nlohmann::json list = nlohmann::json::array();
    for (const Tile* t : WrittenRecords(m)) {
        nlohmann::json path = nlohmann::json::array(), links = nlohmann::json::array();
        if (t->path)
            for (Vec2 p : t->path->points) path.push_back(cell(CellAt(m, p)));
        for (const Handle<Tile>& c : t->connection)
            if (const Tile* other = c.get()) links.push_back(cell(CellOf(m, other->cell)));
        list.push_back({{"cell", cell(CellOf(m, t->cell))},
                        {"path", path},
                        {"speed", t->path ? nlohmann::json(Round(t->path->speed)) : nlohmann::json()},
                        {"connection", links}});
    }
    return list;
}

// Replaces what may be special in a file name: "Hill 3/b" becomes "Hill_3_b". Two names can end up
// equal; the number WriteChunkPng puts in front keeps their files apart.
std::string SafeName(std::string s) {
    for (char& c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) c = '_';
    return s.empty() ? "chunk" : s;
}

// Reading -------------------------------------------------------------------------------------------

struct ToolOptions {
    std::string file, pngDir, dataDir;
    bool json = false;
    /// Flights per chunk; 0: no survival run.
    int survival = 0;
    std::uint64_t seed = 1;
    std::string chunk;
    // ParseArgs takes any value but 1 as a sign that --jobs was given, so the default must stay 1.
    int jobs = 1;
};

// A whole number from `lo` to `hi`, and nothing else.
bool ParseCount(const std::string& text, long long lo, long long hi, long long& out) {
    if (text.empty() || text.size() > 19) return false;
    // Digits only, so signs, spaces and fractions are refused.
    for (char c : text)
        if (c < '0' || c > '9') return false;
    out = std::stoll(text);
    return out >= lo && out <= hi;
}

// The command line; a status to exit with when it asks for help or is wrong.
std::optional<int> ParseArgs(const std::vector<std::string>& args, ToolOptions& o) {
    // Options may stand before or after the file. One that takes a value uses up the next argument
    // whatever it looks like, so "--png --json" names a folder called --json.
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return 0;
        } else if (a == "--json") {
            o.json = true;
        } else if ((a == "--png" || a == "--data" || a == "--chunk") && i + 1 < args.size()) {
            (a == "--png" ? o.pngDir : a == "--data" ? o.dataDir : o.chunk) = args[++i];
        } else if ((a == "--survival" || a == "--seed" || a == "--jobs") && i + 1 < args.size()) {
            const std::string& v = args[++i];
            long long n = 0;
            const bool seed = a == "--seed";
            // A seed may be 0 and have up to 18 digits; flights and jobs start from 1, with the
            // upper limits given here.
            const long long hi = a == "--survival" ? 100000 : a == "--jobs" ? 64 : 999999999999999999ll;
            if (!ParseCount(v, seed ? 0 : 1, hi, n)) {
                std::cerr << "soarloop chunks: " << a << " takes a whole number from " << (seed ? 0 : 1) << " to " << hi
                          << ", not '" << v << "'\n";
                return 2;
            }
            if (a == "--survival") o.survival = static_cast<int>(n);
            else if (a == "--jobs") o.jobs = static_cast<int>(n);
            else o.seed = static_cast<std::uint64_t>(n);
        } else if (a.size() > 1 && a[0] == '-') {
            // An option at the end without its value lands here too, because the branches above
            // ask for a following argument. A lone "-" does not: it is taken as the file name.
            std::cerr << "soarloop chunks: unknown or incomplete option '" << a << "' (see --help)\n";
            return 2;
        } else if (o.file.empty()) {
            o.file = a;
        } else {
            std::cerr << "soarloop chunks: one FILE only (see --help)\n";
            return 2;
        }
    }
    if (o.file.empty()) {
        std::cerr << kHelp;
        return 2;
    }
    if (o.survival > 0 && !o.pngDir.empty()) {
        std::cerr << "soarloop chunks: --survival flies and --png draws; ask for one at a time\n";
        return 2;
    }
    // --survival accepts nothing below 1, so 0 here means it was not given.
    if (o.survival == 0 && (!o.chunk.empty() || o.jobs != 1)) {
        std::cerr << "soarloop chunks: --chunk and --jobs go with --survival (see --help)\n";
        return 2;
    }
    // No status means the options are complete and the tool goes on.
    return std::nullopt;
}

struct Built {
    std::unique_ptr<Object> chunk;
    // The log lines its build wrote, as a range of the capture.
    std::size_t firstLine, endLine;
};

// Builds every chunk of the file as the level would; false with `error` naming file and chunk.
bool BuildChunks(const std::string& text, const std::string& file, Runtime& runtime, const Log::Capture& capture,
                 std::vector<Built>& built, std::string& error) {
    TemplateLibrary library;
    // The && stops at the first failure, so `error` tells of that one. The later steps test `ok`
    // and are passed over.
    bool ok =
        runtime.resources().LoadSprites(error) && library.Load(runtime.resources(), TemplateLibrary::kPath, error);
    // Stands outside any scene and serves only to turn nodes into chunks.
    LevelController level;
    level.tilePrefabs = library.templates;

    // The nodes are only handles into this document, so it has to live until the last chunk is
    // built.
    pugi::xml_document doc;
    std::vector<pugi::xml_node> nodes;
    if (ok) ok = ParseChunkDocument(text, file, doc, error);
    if (ok) {
        nodes = FindLevelNodes(doc);
        if (nodes.empty()) {
            error = file + ": no <level> element";
            ok = false;
        }
    }
    // One budget for the whole file: each chunk is added to what the earlier ones used, so a chunk
    // can be refused because of those before it.
    ChunkFileBudget budget;
    for (std::size_t i = 0; ok && i < nodes.size(); ++i) {
        // Lines logged between this count and the one taken after the build belong to this chunk.
        std::size_t before = capture.Lines().size();
        std::string why;
        auto chunk = level.CreateChunk(nodes[i], why);
        if (!chunk || !budget.Add(*chunk, why)) {
            error = file + ": " + DescribeChunk(nodes[i], static_cast<int>(i)) + ": " + why;
            return false;
        }
        built.push_back({std::move(chunk), before, capture.Lines().size()});
    }
    return ok;
}

// A chunk's four tile maps: active, bg, bg2, fg.
std::vector<TileMap*> MapsOf(const Object& chunk) {
    // Keeps the order in which the maps sit on the chunk. Callers rely on it: front() is taken as
    // the active map, and ChunkJson names the maps by position.
    std::vector<TileMap*> maps;
    for (auto& b : chunk.behaviours())
        if (auto* m = dynamic_cast<TileMap*>(b.get())) maps.push_back(m);
    return maps;
}

// Text ----------------------------------------------------------------------------------------------

void PrintChunk(const Built& b, const std::vector<std::string>& lines) {
    // `lines` is the whole capture; the chunk's own part is cut out at the end by the range in
    // `b`.
    const Object& chunk = *b.chunk;
    const TileMap& m = *MapsOf(chunk).front();
    float length = LevelController::ChunkLength(m);
    std::cout << chunk.name << "  " << m.width << "x" << m.height << "  difficulty " << m.difficulty << "  entrance ("
              << Fixed(m.entrancePosition.x) << ", " << Fixed(m.entrancePosition.y) << ")  exit ("
              << Fixed(m.exitPosition.x) << ", " << Fixed(m.exitPosition.y) << ")  L " << Fixed(length) << "  doves "
              << m.birdsPosition.size() << "\n";
    if (!m.birdsPosition.empty()) {
        std::cout << "  dove slots:";
        for (const Vec3& s : m.birdsPosition) std::cout << " (" << Fixed(s.x) << ", " << Fixed(s.y) << ")";
        std::cout << "\n";
    }
    for (const Tile* t : WrittenRecords(m)) {
        auto cell = [](CellPair c) { return "[" + std::to_string(c.first) + "," + std::to_string(c.second) + "]"; };
        std::cout << "  tile " << cell(CellOf(m, t->cell));
        if (t->path) {
            std::cout << "  path ";
            for (std::size_t i = 0; i < t->path->points.size(); ++i)
                std::cout << (i ? ">" : "") << cell(CellAt(m, t->path->points[i]));
            std::cout << "  speed " << Fixed(t->path->speed);
        }
        if (!t->connection.empty()) {
            std::cout << "  connection ";
            // The separator depends on whether a link has been printed, not on its index, because
            // links that no longer resolve are skipped and the first may be one of them.
            bool first = true;
            for (const Handle<Tile>& c : t->connection)
                if (const Tile* other = c.get())
                    std::cout << (std::exchange(first, false) ? "" : ">") << cell(CellOf(m, other->cell));
        }
        std::cout << "\n";
    }
    for (std::size_t l = b.firstLine; l < b.endLine; ++l) std::cout << "  " << lines[l] << "\n";
}

// The counts run in step with kBands; taking the array by reference makes the compiler insist on
// exactly four.
void PrintBands(std::size_t chunks, const int (&bandCounts)[4]) {
    std::cout << chunks << " chunks; bands:";
    for (int b = 0; b < 4; ++b) std::cout << "  " << kBands[b].low << "-" << kBands[b].high << ": " << bandCounts[b];
    std::cout << "\n";
}

// JSON ----------------------------------------------------------------------------------------------

nlohmann::json ChunkJson(const Object& chunk) {
    std::vector<TileMap*> maps = MapsOf(chunk);
    const TileMap& m = *maps.front();
    nlohmann::json slots = nlohmann::json::array();
    for (const Vec3& s : m.birdsPosition) slots.push_back({Round(s.x), Round(s.y), Round(s.z)});
    nlohmann::json layers;
    // In the order MapsOf returns the maps, so a change there must be made here too.
    const char* names[] = {"active", "bg", "bg2", "fg"};
    for (int l = 0; l < 4; ++l) layers[names[l]] = Layer(*maps[l]);
    return {{"name", chunk.name},
            {"w", m.width},
            {"h", m.height},
            {"difficulty", m.difficulty},
            {"entrance", {Round(m.entrancePosition.x), Round(m.entrancePosition.y)}},
            {"exit", {Round(m.exitPosition.x), Round(m.exitPosition.y)}},
            {"length", Round(LevelController::ChunkLength(m))},
            {"doveSlots", slots},
            {"tiles", TilesJson(m)},
            {"layers", layers}};
}

// PNG -----------------------------------------------------------------------------------------------

// Tool colours, far from the four shades: routes in magenta, a key's links in orange.
constexpr std::uint32_t kRouteColour = 0xffff00ffu;  // (255, 0, 255)
// Packed with alpha in the top byte, then blue, green and red, so the hex digits read in the
// opposite order to the triple beside them.
constexpr std::uint32_t kLinkColour = 0xff0080ffu;  // (255, 128, 0)

// Draws over the tiles, so it has to follow Canvas::Draw. A route needs two points to have a
// stretch; links run from the centre of the record's cell to that of the linked tile's.
void DrawRecords(Canvas& canvas, const TileMap& m) {
    for (const Tile* t : WrittenRecords(m)) {
        const Vec2 at = m.getTilePosition(t->cell);
        if (t->path && t->path->points.size() > 1) {
            const auto& pts = t->path->points;
            for (std::size_t i = 0; i + 1 < pts.size(); ++i) {
                canvas.Line(pts[i], pts[i + 1], kRouteColour);
                // A circuit shows its way mid-stretch; a back-and-forth route has a head at both ends.
                if (t->path->loop) canvas.Head((pts[i] + pts[i + 1]) * 0.5f, pts[i + 1] - pts[i], kRouteColour);
                else canvas.Head(pts[i + 1], pts[i + 1] - pts[i], kRouteColour);
            }
            // The stretches above only put heads at their forward ends; this one points back out
            // of the start.
            if (!t->path->loop) canvas.Head(pts[0], pts[0] - pts[1], kRouteColour);
        }
        for (const Handle<Tile>& c : t->connection)
            if (const Tile* other = c.get()) canvas.Arrow(at, m.getTilePosition(other->cell), kLinkColour);
    }
}

// The chunk drawn with its dove slots, entrance and exit marked, as NN_name.png; false when it cannot be written.
bool WriteChunkPng(const Object& chunk, std::size_t index, const std::string& pngDir) {
    const TileMap& m = *MapsOf(chunk).front();
    // A failure to make the folder is not reported here: the picture then cannot be saved, and the
    // message below tells of it. A folder that exists already is no error.
    std::error_code ec;
    std::filesystem::create_directories(pngDir, ec);
    Canvas canvas(m);
    // The order decides what covers what: tiles first, then routes and links, and the marks on
    // top.
    canvas.Draw(chunk);
    DrawRecords(canvas, m);
    for (const Vec3& s : m.birdsPosition) canvas.Mark(s.xy(), 0xffffffffu, 2);
    canvas.Mark(m.entrancePosition, 0xff1f1f1fu, 7);
    canvas.Mark(m.exitPosition, 0xffa1cfc4u, 7);
    // Room for the longest 64-bit number, 20 digits, with the underscore and the closing zero. The
    // width of 2 is a minimum: the first chunk gives "01_", the hundredth "100_".
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%02zu_", index + 1);
    auto out = std::filesystem::path(pngDir) / (prefix + SafeName(chunk.name) + ".png");
    if (canvas.Save(out)) return true;
    std::cerr << "soarloop chunks: cannot write " << out.string() << "\n";
    return false;
}

// Survival --------------------------------------------------------------------------------------------

nlohmann::json SurvivalJson(const ChunkSurvival& c) {
    nlohmann::json crashes = nlohmann::json::array();
    for (const auto& [cell, n] : c.crashes) crashes.push_back({{"cell", {cell.first, cell.second}}, {"flights", n}});
    return {{"index", c.index},
            {"name", c.name},
            {"difficulty", c.difficulty},
            {"flights", c.flights},
            {"survived", c.survived},
            {"lost", c.lost},
            {"survival", Round(static_cast<float>(c.rate()))},
            {"crashes", crashes},
            {"suggested", c.suggested}};
}

// Leaves out `suggested` and takes the file's rating instead: a worker sees only its share, and
// ranking needs all the chunks. On false, `c` may be partly filled.
bool SurvivalFromJson(const nlohmann::json& j, ChunkSurvival& c) {
    try {
        c.index = j.at("index").get<int>();
        c.name = j.at("name").get<std::string>();
        c.difficulty = c.suggested = j.at("difficulty").get<int>();
        c.flights = j.at("flights").get<int>();
        c.survived = j.at("survived").get<int>();
        c.lost = j.at("lost").get<int>();
        for (const auto& k : j.at("crashes"))
            c.crashes.push_back(
                {{k.at("cell").at(0).get<int>(), k.at("cell").at(1).get<int>()}, k.at("flights").get<int>()});
        return true;
    } catch (const nlohmann::json::exception&) {
        return false;
    }
}

// One process's share of the flights, on a runtime of its own.
bool FlyShare(const ToolOptions& o, const std::string& text, const std::filesystem::path& data,
              const std::filesystem::path& prefs, int shard, int shards, std::vector<ChunkSurvival>& out,
              std::string& error) {
    // Every share has a runtime of its own, without window or sound. A worker therefore makes it
    // after the fork and shares no live runtime with its parent.
    RuntimeOptions ro;
    ro.headless = true;
    ro.audio = false;
    ro.dataDir = data;
    ro.prefsDir = prefs;
    Runtime runtime(ro);
    LaunchOptions launch;
    launch.headless = true;
    // Puts the bot at the controls; nobody else steers in these flights.
    launch.autoplay = true;
    launch.prefsDir = prefs;
    if (!App::Prepare(runtime, launch, error)) return false;
    SurvivalOptions so;
    so.flights = o.survival;
    so.seed = o.seed;
    so.only = o.chunk;
    so.shard = shard;
    so.shardCount = shards;
    return FlyChunks(runtime, text, o.file, so, out, error);
}

// Every share: in worker processes when asked for and possible, else here, one after the other.
bool FlyAll(const ToolOptions& o, const std::string& text, const std::filesystem::path& data,
            const std::filesystem::path& prefs, std::vector<ChunkSurvival>& out, std::string& error) {
    // Workers report through files, since a forked process cannot write into its parent's `out`.
    // Each takes every jobs-th chunk: with 3 jobs, worker 1 flies chunks 1, 4, 7 and so on.
    const int jobs = std::max(1, o.jobs);
#ifdef SOARLOOP_CAN_FORK
    if (jobs > 1) {
        // Text still in the buffers would be copied into each child and could be printed once more
        // by every one of them.
        std::cout.flush();
        std::cerr.flush();
        std::vector<std::pair<pid_t, std::filesystem::path>> workers;
        for (int k = 0; k < jobs; ++k) {
            // A preferences folder for each worker, so that they do not write over each other's
            // files.
            const auto dir = prefs / ("worker" + std::to_string(k));
            const auto result = prefs / ("worker" + std::to_string(k) + ".json");
            const pid_t pid = fork();
            if (pid == 0) {
                std::vector<ChunkSurvival> mine;
                std::string why;
                nlohmann::json doc;
                if (FlyShare(o, text, data, dir, k, jobs, mine, why)) {
                    doc["chunks"] = nlohmann::json::array();
                    for (const auto& c : mine) doc["chunks"].push_back(SurvivalJson(c));
                } else {
                    // A failed share is passed on as text in the result file, so the parent can
                    // print the actual reason.
                    doc["error"] = why;
                }
                // The temporary stream closes at the end of this statement. That matters, because
                // _exit below runs no destructors that would write out a buffer.
                std::ofstream(result) << doc.dump();
                std::cout.flush();
                // Leaves without the exit handlers and static destructors inherited from the
                // parent. The status is 0 even for a failed share, whose error is in the file; any
                // other status means the worker died.
                _exit(0);
            }
            if (pid < 0) {
                error = "cannot start a worker process";
                // Waits for the workers already started, so none is still writing when the caller
                // removes the folder.
                for (auto& w : workers) waitpid(w.first, nullptr, 0);
                return false;
            }
            workers.push_back({pid, result});
        }
        bool ok = true;
        for (auto& [pid, result] : workers) {
            int status = 0;
            waitpid(pid, &status, 0);
            std::ifstream in(result);
            // Asked not to throw: a missing or broken file gives a discarded value, which is
            // checked below.
            nlohmann::json doc = nlohmann::json::parse(in, nullptr, false);
            // Placed after the wait, so all workers are collected even when one has failed, while
            // `error` keeps the first failure.
            if (!ok) continue;
            if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || doc.is_discarded()) {
                error = "a worker process stopped before it was done";
                ok = false;
            } else if (doc.contains("error")) {
                error = doc["error"].get<std::string>();
                ok = false;
            } else {
                for (const auto& j : doc["chunks"]) {
                    ChunkSurvival c;
                    if (!SurvivalFromJson(j, c)) {
                        error = "a worker's results do not read";
                        ok = false;
                        break;
                    }
                    out.push_back(std::move(c));
                }
            }
        }
        // Two workers deliver 0, 2, 4 and then 1, 3. Back in file order, the table and the ties in
        // SuggestRatings come out the same for any number of jobs.
        std::sort(out.begin(), out.end(), [](const auto& a, const auto& b) { return a.index < b.index; });
        return ok;
    }
#endif
    // One share that holds all the chunks.
    return FlyShare(o, text, data, prefs, 0, 1, out, error);
}

// A negative rate stands for an empty band and prints as a dash, which keeps it apart from a band
// nobody survived, 0%.
std::string Percent(double rate) {
    if (rate < 0) return "-";
    char buf[16];
    std::snprintf(buf, sizeof buf, "%.0f%%", rate * 100);
    return buf;
}

void PrintSurvival(const std::vector<ChunkSurvival>& chunks, double seconds, int jobs) {
    std::printf("%-22s %6s %7s %8s %9s  %-36s\n", "chunk", "rating", "flights", "survived", "suggested",
                "crash cells [column,row] x flights");
    int flights = 0;
    for (const auto& c : chunks) {
        std::string cells;
        int shown = 0;
        for (const auto& [cell, n] : c.crashes) {
            // The crashes come most first, so the four shown are the worst cells and the dots
            // stand for the rest.
            if (++shown > 4) {
                cells += " ...";
                break;
            }
            cells += (cells.empty() ? "" : " ") +
                     ("[" + std::to_string(cell.first) + "," + std::to_string(cell.second) + "]x" + std::to_string(n));
        }
        // Added after the cut, so lost flights show even when crash cells were left out.
        if (c.lost > 0) cells += (cells.empty() ? "" : " ") + ("lost x" + std::to_string(c.lost));
        std::printf("%-22s %6d %7d %8s %9d  %s\n", c.name.c_str(), c.difficulty, c.flights, Percent(c.rate()).c_str(),
                    c.suggested, cells.c_str());
        flights += c.flights;
    }
    std::printf("\nsurvival by band    ");
    for (const RatingBand& b : kRatingBands)
        std::printf("  %d-%d: %5s", b.low, b.high, Percent(BandSurvival(chunks, b, false)).c_str());
    std::printf("\nwith the suggestion ");
    for (const RatingBand& b : kRatingBands)
        std::printf("  %d-%d: %5s", b.low, b.high, Percent(BandSurvival(chunks, b, true)).c_str());
    std::printf("\n%d flights in %.1f s (%d process%s)\n", flights, seconds, jobs, jobs == 1 ? "" : "es");
}

int SurvivalMain(const ToolOptions& o, const std::string& text, const std::filesystem::path& data,
                 const std::filesystem::path& prefs) {
    const auto started = std::chrono::steady_clock::now();
    std::vector<ChunkSurvival> chunks;
    std::string error;
    if (!FlyAll(o, text, data, prefs, chunks, error)) {
        std::cerr << "soarloop chunks: " << error << "\n";
        return 1;
    }
    // Only here are all shares together; ranking a single share would deal out only that share's
    // ratings.
    SuggestRatings(chunks);
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
    if (!o.json) {
        PrintSurvival(chunks, seconds, std::max(1, o.jobs));
        return 0;
    }
    nlohmann::json list = nlohmann::json::array(), bands = nlohmann::json::array();
    for (const auto& c : chunks) list.push_back(SurvivalJson(c));
    // An empty band becomes null, where the text table has a dash.
    auto rate = [](double r) { return r < 0 ? nlohmann::json() : nlohmann::json(Round(static_cast<float>(r))); };
    for (const RatingBand& b : kRatingBands)
        bands.push_back({{"low", b.low},
                         {"high", b.high},
                         {"survival", rate(BandSurvival(chunks, b, false))},
                         {"suggestedSurvival", rate(BandSurvival(chunks, b, true))}});
    std::cout
        << nlohmann::json{{"seed", o.seed}, {"flightsPerChunk", o.survival}, {"chunks", list}, {"bands", bands}}.dump()
        << "\n";
    return 0;
}

}  // namespace

int ChunksTool::Main(const std::vector<std::string>& args, const char* argv0) {
    ToolOptions o;
    if (auto status = ParseArgs(args, o)) return *status;
    std::string error;
    auto data = App::FindDataDir(o.dataDir, argv0, error);
    if (!data) {
        std::cerr << "soarloop chunks: " << error << "\n";
        return 1;
    }
    // Opened as binary, so the text reaches the parser byte for byte, line endings included.
    std::ifstream in(o.file, std::ios::binary);
    if (!in) {
        std::cerr << "soarloop chunks: cannot read " << o.file << "\n";
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();

    // The tool prints the captured lines itself, below the chunk they belong to or inside the
    // JSON.
    Log::SetQuiet(true);
    std::random_device rd;
    // The random name keeps tools running side by side out of each other's folder.
    std::filesystem::path prefs =
        std::filesystem::temp_directory_path() / ("soarloop-chunks-" + std::to_string(rd()) + std::to_string(rd()));
    if (o.survival > 0) {
        const int status = SurvivalMain(o, text, *data, prefs);
        // With an error code a failed clean-up neither throws nor changes the status already
        // decided.
        std::error_code ec;
        std::filesystem::remove_all(prefs, ec);
        return status;
    }
    RuntimeOptions ro;
    ro.headless = true;
    ro.audio = false;
    ro.dataDir = *data;
    ro.prefsDir = prefs;
    int status = 0;
    {
        // The inner block ends the runtime before its preferences folder is removed. `built` is
        // declared after it and so is destroyed first, while the runtime its chunks were built
        // with still exists.
        Runtime runtime(ro);
        Log::Capture capture;
        std::vector<Built> built;
        if (!BuildChunks(text, o.file, runtime, capture, built, error)) {
            std::cerr << "soarloop chunks: " << error << "\n";
            status = 1;
        } else {
            const auto& lines = capture.Lines();
            int bandCounts[4] = {};
            nlohmann::json list = nlohmann::json::array();
            // What the template table said before any chunk was read.
            if (!o.json && !built.empty())
                for (std::size_t l = 0; l < built.front().firstLine; ++l) std::cout << lines[l] << "\n";
            for (std::size_t i = 0; i < built.size(); ++i) {
                const TileMap& m = *MapsOf(*built[i].chunk).front();
                // No early stop: a chunk counts in each band that holds its difficulty.
                for (int b = 0; b < 4; ++b)
                    if (m.difficulty >= kBands[b].low && m.difficulty <= kBands[b].high) ++bandCounts[b];
                if (o.json) list.push_back(ChunkJson(*built[i].chunk));
                else PrintChunk(built[i], lines);
                // A picture that cannot be written makes the exit status 1, but the remaining
                // chunks are still described and drawn.
                if (!o.pngDir.empty() && !WriteChunkPng(*built[i].chunk, i, o.pngDir)) status = 1;
            }
            // Printed once, after the loop, so standard output holds a single document. Its log
            // has all captured lines, those from before the first chunk included.
            if (o.json) std::cout << nlohmann::json{{"chunks", list}, {"log", lines}}.dump() << "\n";
            else PrintBands(built.size(), bandCounts);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(prefs, ec);
    return status;
}

}  // namespace soar
