#include "app/ChunksTool.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <optional>
#include <random>
#include <sstream>

#include <nlohmann/json.hpp>

#include "app/App.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/TemplateLibrary.h"
#include "level/TileMap.h"
#include "platform/Log.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"

namespace soar {

namespace {

const char* kHelp = R"(usage: soarloop chunks FILE [--png DIR] [--json] [--data DIR]

Reads a chunk file with the game's own chunk reader and describes every chunk: size, difficulty,
entrance, exit, length along the run, dove slots and the "Cannot find: " lines, then how many
chunks each difficulty band offers.

  --png DIR    also draw each chunk to DIR/NN_NAME.png
  --json       print one JSON document {"chunks": [...], "log": [...]} instead of the text
  --data DIR   the game's data folder (templates and sprites)
)";

struct Band {
    int low, high;
};
constexpr Band kBands[] = {{0, 3}, {3, 6}, {4, 7}, {5, 10}};

double Round(float v) { return std::round(static_cast<double>(v) * 10000.0) / 10000.0; }

std::string Fixed(float v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.2f", static_cast<double>(v));
    return buf;
}

// PNG writing: stored (uncompressed) deflate blocks are enough for a designer's preview.
std::uint32_t Crc(const unsigned char* p, std::size_t n, std::uint32_t c = 0xffffffffu) {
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

void Put32(std::string& s, std::uint32_t v) {
    for (int i = 3; i >= 0; --i) s += static_cast<char>((v >> (8 * i)) & 0xff);
}

void Chunk(std::string& out, const char* type, const std::string& data) {
    Put32(out, static_cast<std::uint32_t>(data.size()));
    std::string body = std::string(type) + data;
    out += body;
    Put32(out, Crc(reinterpret_cast<const unsigned char*>(body.data()), body.size()) ^ 0xffffffffu);
}

bool WritePng(const std::filesystem::path& file, int w, int h, const std::vector<std::uint32_t>& rgba) {
    std::string raw;
    raw.reserve(static_cast<std::size_t>(w * 4 + 1) * h);
    for (int y = 0; y < h; ++y) {
        raw += '\0';
        raw.append(reinterpret_cast<const char*>(&rgba[static_cast<std::size_t>(y) * w]),
                   static_cast<std::size_t>(w) * 4);
    }
    std::string z = "\x78\x01";
    std::uint32_t a = 1, b = 0;
    for (unsigned char c : raw) {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    for (std::size_t i = 0; i < raw.size() || i == 0; i += 65535) {
        std::size_t n = std::min<std::size_t>(65535, raw.size() - i);
        z += static_cast<char>(i + n >= raw.size() ? 1 : 0);
        z += static_cast<char>(n & 0xff);
        z += static_cast<char>(n >> 8);
        z += static_cast<char>(~n & 0xff);
        z += static_cast<char>((~n >> 8) & 0xff);
        z.append(raw, i, n);
    }
    Put32(z, (b << 16) | a);
    std::string png = "\x89PNG\r\n\x1a\n";
    std::string ihdr;
    Put32(ihdr, static_cast<std::uint32_t>(w));
    Put32(ihdr, static_cast<std::uint32_t>(h));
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
    Canvas(const TileMap& m) : w_(m.width * 16), h_(m.height * 16), pixels_(static_cast<std::size_t>(w_) * h_) {
        std::fill(pixels_.begin(), pixels_.end(), 0xff6d958bu);  // (139,149,109)
        x0_ = -m.tileWidth / 2;
        y1_ = m.tileHeight * static_cast<float>(m.height) + m.tileHeight / 2;
    }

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
            for (auto it = o->children().rbegin(); it != o->children().rend(); ++it) stack.push_back(it->get());
        }
        std::stable_sort(items.begin(), items.end(), [](const Item& a, const Item& b) { return a.z > b.z; });
        for (auto& it : items) Blit(*it.o);
    }

    void Mark(Vec2 p, std::uint32_t colour, int radius) {
        int cx = static_cast<int>(std::floor((p.x - x0_) * kPixelsPerUnit));
        int cy = static_cast<int>(std::floor((y1_ - p.y) * kPixelsPerUnit));
        for (int y = cy - radius; y <= cy + radius; ++y)
            for (int x = cx - radius; x <= cx + radius; ++x)
                if (x >= 0 && y >= 0 && x < w_ && y < h_ && (std::abs(x - cx) == radius || std::abs(y - cy) == radius))
                    pixels_[static_cast<std::size_t>(y) * w_ + x] = colour;
    }

    bool Save(const std::filesystem::path& file) const { return WritePng(file, w_, h_, pixels_); }

private:
    void Blit(const Object& o) {
        const SpriteRenderer& r = *o.renderer();
        const Sprite& s = *r.sprite;
        Vec2 lo, hi;
        r.Bounds(lo, hi);
        Vec3 scale = o.lossyScale();
        if (scale.x == 0 || scale.y == 0) return;
        Vec2 origin = o.position().xy();
        float rot = o.rotation();
        int X0 = std::max(0, static_cast<int>(std::floor((lo.x - x0_) * kPixelsPerUnit)));
        int X1 = std::min(w_ - 1, static_cast<int>(std::ceil((hi.x - x0_) * kPixelsPerUnit)));
        int Y0 = std::max(0, static_cast<int>(std::floor((y1_ - hi.y) * kPixelsPerUnit)));
        int Y1 = std::min(h_ - 1, static_cast<int>(std::ceil((y1_ - lo.y) * kPixelsPerUnit)));
        for (int Y = Y0; Y <= Y1; ++Y)
            for (int X = X0; X <= X1; ++X) {
                Vec2 world{x0_ + (X + 0.5f) / kPixelsPerUnit, y1_ - (Y + 0.5f) / kPixelsPerUnit};
                Vec2 local = Rotate(world - origin, -rot);
                float u = s.pivotX + local.x / scale.x * kPixelsPerUnit;
                float v = s.pivotY - local.y / scale.y * kPixelsPerUnit;
                int ui = static_cast<int>(std::floor(u)), vi = static_cast<int>(std::floor(v));
                if (ui < 0 || vi < 0 || ui >= s.width || vi >= s.height) continue;
                std::uint32_t src = s.pixels[static_cast<std::size_t>(vi) * s.width + ui];
                float alpha = static_cast<float>(src >> 24) / 255.f * r.color.a;
                if (alpha <= 0) continue;
                std::uint32_t& dst = pixels_[static_cast<std::size_t>(Y) * w_ + X];
                const float tint[3] = {r.color.r, r.color.g, r.color.b};
                std::uint32_t out = 0xff000000u;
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

nlohmann::json Layer(const TileMap& m) {
    nlohmann::json list = nlohmann::json::array();
    for (const Object* o : m.tileList2) {
        if (!o) continue;
        Vec3 p = o->localPosition();
        const Collider2D* c = o->collider();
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

std::string SafeName(std::string s) {
    for (char& c : s)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '_' || c == '-')) c = '_';
    return s.empty() ? "chunk" : s;
}

// Reading -------------------------------------------------------------------------------------------

struct ToolOptions {
    std::string file, pngDir, dataDir;
    bool json = false;
};

// The command line; a status to exit with when it asks for help or is wrong.
std::optional<int> ParseArgs(const std::vector<std::string>& args, ToolOptions& o) {
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kHelp;
            return 0;
        } else if (a == "--json") {
            o.json = true;
        } else if ((a == "--png" || a == "--data") && i + 1 < args.size()) {
            (a == "--png" ? o.pngDir : o.dataDir) = args[++i];
        } else if (a.size() > 1 && a[0] == '-') {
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
    bool ok =
        runtime.resources().LoadSprites(error) && library.Load(runtime.resources(), TemplateLibrary::kPath, error);
    LevelController level;
    level.tilePrefabs = library.templates;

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
    ChunkFileBudget budget;
    for (std::size_t i = 0; ok && i < nodes.size(); ++i) {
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
    std::vector<TileMap*> maps;
    for (auto& b : chunk.behaviours())
        if (auto* m = dynamic_cast<TileMap*>(b.get())) maps.push_back(m);
    return maps;
}

// Text ----------------------------------------------------------------------------------------------

void PrintChunk(const Built& b, const std::vector<std::string>& lines) {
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
    for (std::size_t l = b.firstLine; l < b.endLine; ++l) std::cout << "  " << lines[l] << "\n";
}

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
            {"layers", layers}};
}

// PNG -----------------------------------------------------------------------------------------------

// The chunk drawn with its dove slots, entrance and exit marked, as NN_name.png; false when it cannot be written.
bool WriteChunkPng(const Object& chunk, std::size_t index, const std::string& pngDir) {
    const TileMap& m = *MapsOf(chunk).front();
    std::error_code ec;
    std::filesystem::create_directories(pngDir, ec);
    Canvas canvas(m);
    canvas.Draw(chunk);
    for (const Vec3& s : m.birdsPosition) canvas.Mark(s.xy(), 0xffffffffu, 2);
    canvas.Mark(m.entrancePosition, 0xff1f1f1fu, 7);
    canvas.Mark(m.exitPosition, 0xffa1cfc4u, 7);
    char prefix[24];
    std::snprintf(prefix, sizeof prefix, "%02zu_", index + 1);
    auto out = std::filesystem::path(pngDir) / (prefix + SafeName(chunk.name) + ".png");
    if (canvas.Save(out)) return true;
    std::cerr << "soarloop chunks: cannot write " << out.string() << "\n";
    return false;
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
    std::ifstream in(o.file, std::ios::binary);
    if (!in) {
        std::cerr << "soarloop chunks: cannot read " << o.file << "\n";
        return 1;
    }
    std::stringstream ss;
    ss << in.rdbuf();
    const std::string text = ss.str();

    Log::SetQuiet(true);
    std::random_device rd;
    std::filesystem::path prefs =
        std::filesystem::temp_directory_path() / ("soarloop-chunks-" + std::to_string(rd()) + std::to_string(rd()));
    RuntimeOptions ro;
    ro.headless = true;
    ro.audio = false;
    ro.dataDir = *data;
    ro.prefsDir = prefs;
    int status = 0;
    {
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
                for (int b = 0; b < 4; ++b)
                    if (m.difficulty >= kBands[b].low && m.difficulty <= kBands[b].high) ++bandCounts[b];
                if (o.json) list.push_back(ChunkJson(*built[i].chunk));
                else PrintChunk(built[i], lines);
                if (!o.pngDir.empty() && !WriteChunkPng(*built[i].chunk, i, o.pngDir)) status = 1;
            }
            if (o.json) std::cout << nlohmann::json{{"chunks", list}, {"log", lines}}.dump() << "\n";
            else PrintBands(built.size(), bandCounts);
        }
    }
    std::error_code ec;
    std::filesystem::remove_all(prefs, ec);
    return status;
}

}  // namespace soar
