#include "level/ChunksManager.h"

#include <chrono>

#include "level/LevelController.h"
#include "level/TemplateLibrary.h"
#include "level/TileMap.h"
#include "level/XmlWalk.h"
#include "platform/Log.h"
#include "platform/Runtime.h"

namespace soar {

ChunksManager* ChunksManager::instance = nullptr;

void ChunksManager::Awake() {
    if (instance && instance != this) {
        if (Scene* s = object().scene()) s->Destroy(object());
        return;
    }
    instance = this;
    if (Scene* s = object().scene()) s->DontDestroyOnLoad(object());
}

void ChunksManager::OnDestroy() {
    if (instance == this) instance = nullptr;
}

namespace {
using Clock = std::chrono::steady_clock;

// One chunk of a document, counted against the file's budget; nullptr with `error` naming file and chunk.
std::unique_ptr<Object> BuildChunk(LevelController& level, const pugi::xml_node& node, std::size_t index,
                                   std::string_view file, ChunkFileBudget& budget, ChunkGrids grids,
                                   std::string& error) {
    std::string why;
    auto chunk = level.CreateChunk(node, why, grids == ChunkGrids::Release);
    if (!chunk || !budget.Add(*chunk, why)) {
        error = std::string(file) + ": " + DescribeChunk(node, static_cast<int>(index)) + ": " + why;
        return nullptr;
    }
    if (grids == ChunkGrids::Release)
        for (auto& b : chunk->behaviours())
            if (auto* m = dynamic_cast<TileMap*>(b.get())) m->ReleaseGrids();
    return chunk;
}
}  // namespace

// A library under way: the parsed file, the next chunk to build and those built so far.
struct ChunksManager::Build {
    /// The table and the builder of a library begun on its own, before any level.
    TemplateLibrary table;
    LevelController ownBuilder;
    LevelController* builder = nullptr;
    pugi::xml_document doc;
    std::vector<pugi::xml_node> nodes;
    bool parsed = false;
    std::size_t next = 0;
    ChunkFileBudget budget;
    std::vector<std::unique_ptr<Object>> built;
    /// The build's own time, summed over its slices.
    Clock::duration spent{};
};

bool ChunksManager::Begin(LevelController* level) {
    const auto started = Clock::now();
    auto b = std::make_shared<Build>();
    if (level) {
        b->builder = level;
    } else {
        if (!b->table.Load(Runtime::Get().resources(), TemplateLibrary::kPath, error)) return false;
        b->ownBuilder.tilePrefabs = b->table.templates;
        b->builder = &b->ownBuilder;
    }
    // The level scene takes this table from here, so that its tiles and the library's are the same.
    tileTemplates = b->builder->tilePrefabs;
    b->spent = Clock::now() - started;
    build_ = std::move(b);
    return true;
}

bool ChunksManager::Parse() {
    Build& b = *build_;
    const auto started = Clock::now();
    auto text = Runtime::Get().resources().LoadText(kLibraryPath);
    if (!text) {
        error = std::string(kLibraryPath) + ": not found";
        return false;
    }
    if (!ParseChunkDocument(*text, kLibraryPath, b.doc, error)) return false;
    b.nodes = FindLevelNodes(b.doc);
    if (b.nodes.empty()) {
        error = std::string(kLibraryPath) + ": no <level> element";
        return false;
    }
    b.parsed = true;
    b.spent += Clock::now() - started;
    return true;
}

bool ChunksManager::Continue(long cells) {
    Build& b = *build_;
    const auto started = Clock::now();
    long done = 0;
    while (b.next < b.nodes.size() && (cells < 0 || done < cells)) {
        auto chunk = BuildChunk(*b.builder, b.nodes[b.next], b.next, kLibraryPath, b.budget, ChunkGrids::Release, error);
        if (!chunk) return false;
        if (const TileMap* active = LevelController::ActiveMap(*chunk))
            done += static_cast<long>(active->width) * active->height;
        b.built.push_back(std::move(chunk));
        ++b.next;
    }
    b.spent += Clock::now() - started;
    if (b.next < b.nodes.size()) return true;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(b.spent);
    // The unit follows the number, so readers that match the line's start still find it.
    Log::Write("Time to load = " + std::to_string(ms.count()) + " ms");
    chunksDef.clear();
    for (auto& c : b.built) {
        c->SetActive(false);
        chunksDef.push_back(std::move(c));
    }
    chunksLoaded = true;
    build_.reset();
    return true;
}

bool ChunksManager::LoadChunks(LevelController& level) {
    if (chunksLoaded) return true;
    // A slice that failed is tried again whole, as a level that finds no library always is.
    if (failed_) {
        failed_ = false;
        build_.reset();
    }
    if (!build_ && !Begin(&level)) return false;
    if ((!build_->parsed && !Parse()) || !Continue(-1)) {
        build_.reset();
        return false;
    }
    return true;
}

bool ChunksManager::LoadSlice(long cells) {
    if (chunksLoaded || failed_) return true;
    // The tile table and the file make a slice each, before the chunks.
    const bool ok = !build_ ? Begin(nullptr) : !build_->parsed ? Parse() : Continue(cells);
    if (!ok) {
        failed_ = true;
        build_.reset();
        return true;
    }
    return chunksLoaded;
}

std::size_t ChunksManager::SlicedChunks() const {
    if (chunksLoaded) return chunksDef.size();
    return build_ ? build_->built.size() : 0;
}

std::vector<Object*> ChunksManager::Templates() const {
    std::vector<Object*> out;
    out.reserve(chunksDef.size());
    for (auto& c : chunksDef) out.push_back(c.get());
    return out;
}

bool ParseChunkDocument(std::string_view text, std::string_view file, pugi::xml_document& doc, std::string& error) {
    // Comments and processing instructions are kept: an element whose content starts with one is skipped.
    pugi::xml_parse_result r =
        doc.load_buffer(text.data(), text.size(), pugi::parse_default | pugi::parse_comments | pugi::parse_pi);
    if (!r) {
        // Report a line, not a byte offset.
        long line = 1;
        for (std::ptrdiff_t i = 0; i < r.offset && i < static_cast<std::ptrdiff_t>(text.size()); ++i)
            if (text[i] == '\n') ++line;
        error =
            std::string(file) + ": not a chunk document (line " + std::to_string(line) + ": " + r.description() + ")";
        return false;
    }
    return true;
}

std::vector<pugi::xml_node> FindLevelNodes(const pugi::xml_node& root) {
    std::vector<pugi::xml_node> out;
    ForEachDescendant(root, [&](const pugi::xml_node& n) {
        if (n.type() == pugi::node_element && std::string_view(n.name()) == "level") out.push_back(n);
    });
    return out;
}

std::string DescribeChunk(const pugi::xml_node& level, int index) {
    std::string s = "chunk " + std::to_string(index + 1);
    if (pugi::xml_attribute a = level.attribute("name")) s += " (\"" + std::string(a.value()) + "\")";
    return s;
}

bool ChunkFileBudget::Add(const Object& chunk, std::string& why) {
    if (const TileMap* active = LevelController::ActiveMap(chunk))
        cells_ += static_cast<long>(active->width) * active->height;
    tiles_ += static_cast<long>(chunk.children().size() + chunk.placedTiles().size());
    if (cells_ > kMaxFileCells) {
        why = "the chunks up to here have " + std::to_string(cells_) + " cells, more than the " +
              std::to_string(kMaxFileCells) + " a chunk file may have";
        return false;
    }
    if (tiles_ > kMaxFileTiles) {
        why = "the chunks up to here place " + std::to_string(tiles_) + " tiles, more than the " +
              std::to_string(kMaxFileTiles) + " a chunk file may have";
        return false;
    }
    return true;
}

bool BuildChunkDocument(LevelController& level, std::string_view text, std::string_view file, bool firstOnly,
                        std::vector<std::unique_ptr<Object>>& out, std::string& error, ChunkGrids grids) {
    pugi::xml_document doc;
    if (!ParseChunkDocument(text, file, doc, error)) return false;
    auto nodes = FindLevelNodes(doc);
    if (nodes.empty()) {
        error = std::string(file) + ": no <level> element";
        return false;
    }
    if (firstOnly) nodes.resize(1);
    ChunkFileBudget budget;
    for (std::size_t i = 0; i < nodes.size(); ++i) {
        auto chunk = BuildChunk(level, nodes[i], i, file, budget, grids, error);
        if (!chunk) return false;
        out.push_back(std::move(chunk));
    }
    return true;
}

}  // namespace soar
