#include "level/ChunksManager.h"

#include <chrono>

#include "level/LevelController.h"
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

bool ChunksManager::LoadChunks(LevelController& level) {
    if (chunksLoaded) return true;
    auto started = std::chrono::steady_clock::now();
    auto text = Runtime::Get().resources().LoadText(kLibraryPath);
    if (!text) {
        error = std::string(kLibraryPath) + ": not found";
        return false;
    }
    std::vector<std::unique_ptr<Object>> built;
    if (!BuildChunkDocument(level, *text, kLibraryPath, false, built, error)) return false;
    auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - started);
    // The unit follows the number, so readers that match the line's start still find it.
    Log::Write("Time to load = " + std::to_string(ms.count()) + " ms");
    chunksDef.clear();
    tileTemplates = level.tilePrefabs;
    for (auto& c : built) {
        c->SetActive(false);
        chunksDef.push_back(std::move(c));
    }
    chunksLoaded = true;
    return true;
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
        std::string why;
        auto chunk = level.CreateChunk(nodes[i], why, grids == ChunkGrids::Release);
        if (!chunk || !budget.Add(*chunk, why)) {
            error = std::string(file) + ": " + DescribeChunk(nodes[i], static_cast<int>(i)) + ": " + why;
            return false;
        }
        if (grids == ChunkGrids::Release)
            for (auto& b : chunk->behaviours())
                if (auto* m = dynamic_cast<TileMap*>(b.get())) m->ReleaseGrids();
        out.push_back(std::move(chunk));
    }
    return true;
}

}  // namespace soar
