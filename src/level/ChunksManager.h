#pragma once
// The chunk library: every `level` element of "levels/chunks/chunks" built once per process into a
// hidden chunk template, kept across scene loads.
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <pugixml.hpp>

#include "platform/Object.h"

namespace soar {

class LevelController;

/// A start marker met while a chunk was built: the marker word and its cell's place in the chunk.
struct StartMarker {
    std::string word;
    Vec2 at;
};

class ChunksManager : public BehaviourOf<ChunksManager> {
public:
    static ChunksManager* instance;

    /// Detached chunk templates in document order, each hidden.
    std::vector<std::shared_ptr<Object>> chunksDef;
    /// The tile templates the library was built with: its placed tiles draw and collide from them,
    /// so they stay as long as the library, past the scene that made them.
    std::vector<std::shared_ptr<Object>> tileTemplates;
    bool chunksLoaded = false;
    /// The opening chunk, kept like the library once a level has built it, with the start markers it
    /// acted on (a copy of it puts the player and the camera again from these) and the tile templates
    /// its placed tiles draw from.
    std::shared_ptr<Object> firstChunk;
    std::vector<StartMarker> firstMarkers;
    std::vector<std::shared_ptr<Object>> firstTileTemplates;
    /// Why the last load failed.
    std::string error;

    void Awake() override;
    void OnDestroy() override;

    /// Builds the library with `level`'s templates unless it is built; false with `error`. A library
    /// begun in slices is finished with the table it was begun with.
    bool LoadChunks(LevelController& level);
    /// Builds a slice of the library: the tile table on the first call, the file on the second, then
    /// chunks of about `cells` cells in all (at least one chunk). True once nothing is left to do: the library
    /// is built, or it cannot be (`error`).
    bool LoadSlice(long cells = kSliceCells);
    /// Chunks built so far, the library finished or not.
    std::size_t SlicedChunks() const;
    /// The templates as plain pointers, for the level.
    std::vector<Object*> Templates() const;

    static constexpr const char* kLibraryPath = "levels/chunks/chunks";
    static constexpr const char* kFirstPath = "levels/chunks/first";
    /// Cells a slice builds: the shipped library's 205,000 cells in some 70 frames of the title
    /// screen, each a fraction of a drawn frame's time.
    static constexpr long kSliceCells = 3'000;

private:
    struct Build;
    /// Begins a build with `level` as the builder, or with a table and builder of its own when null;
    /// false with `error`.
    bool Begin(LevelController* level);
    /// Reads the library's file for the build begun; false with `error`.
    bool Parse();
    /// Builds chunks up to `cells` cells (all, when negative); false with `error` when one fails.
    bool Continue(long cells);
    // Shared only so that the behaviour stays copyable; a manager is never copied in play.
    std::shared_ptr<Build> build_;
    bool failed_ = false;
};

/// Whether built chunks keep their build grids (the chunk viewer lists each layer's tiles from them).
/// Released chunks hold their plain tiles as records; kept ones hold an object per tile.
enum class ChunkGrids { Release, Keep };

/// Cells (w × h, summed over its chunks) and placed tiles a chunk file may have: the shipped library has
/// about 205,000 cells and 135,000 tiles (some 1 KB each while its grids are kept), and room to grow;
/// far more is a damaged file, whose tiles would fill the memory.
inline constexpr long kMaxFileCells = 500'000;
inline constexpr long kMaxFileTiles = 200'000;

/// Counts a chunk file's chunks against those caps as they are built.
class ChunkFileBudget {
public:
    /// Adds one built chunk; false with `why` once the file holds more than it may.
    bool Add(const Object& chunk, std::string& why);

private:
    long cells_ = 0;
    long tiles_ = 0;
};

/// Parses a chunk document; false with `error` prefixed by `file`.
bool ParseChunkDocument(std::string_view text, std::string_view file, pugi::xml_document& doc, std::string& error);
/// Every element named "level", at any depth, in document order.
std::vector<pugi::xml_node> FindLevelNodes(const pugi::xml_node& root);
/// "chunk 3 (\"name\")", counting from 1, for messages.
std::string DescribeChunk(const pugi::xml_node& level, int index);
/// Builds every chunk of a document (or only its first); false with `error` naming file, chunk and entry.
bool BuildChunkDocument(LevelController& level, std::string_view text, std::string_view file, bool firstOnly,
                        std::vector<std::unique_ptr<Object>>& out, std::string& error,
                        ChunkGrids grids = ChunkGrids::Release);

}  // namespace soar
