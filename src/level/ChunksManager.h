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

class ChunksManager : public BehaviourOf<ChunksManager> {
public:
    static ChunksManager* instance;

    /// Detached chunk templates in document order, each hidden.
    std::vector<std::shared_ptr<Object>> chunksDef;
    bool chunksLoaded = false;
    /// Why the last load failed.
    std::string error;

    void Awake() override;
    void OnDestroy() override;

    /// Builds the library with `level`'s templates unless it is built; false with `error`.
    bool LoadChunks(LevelController& level);
    /// The templates as plain pointers, for the level.
    std::vector<Object*> Templates() const;

    static constexpr const char* kLibraryPath = "levels/chunks/chunks";
    static constexpr const char* kFirstPath = "levels/chunks/first";
};

/// Parses a chunk document; false with `error` prefixed by `file`.
bool ParseChunkDocument(std::string_view text, std::string_view file, pugi::xml_document& doc, std::string& error);
/// Every element named "level", at any depth, in document order.
std::vector<pugi::xml_node> FindLevelNodes(const pugi::xml_node& root);
/// "chunk 3 (\"name\")", counting from 1, for messages.
std::string DescribeChunk(const pugi::xml_node& level, int index);
/// Builds every chunk of a document (or only its first); false with `error` naming file, chunk and entry.
bool BuildChunkDocument(LevelController& level, std::string_view text, std::string_view file, bool firstOnly,
                        std::vector<std::unique_ptr<Object>>& out, std::string& error);

}  // namespace soar
