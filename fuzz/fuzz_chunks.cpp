// Chunk documents: whatever the text, building chunks ends in chunks or in one message, never a crash.
#include "FuzzSupport.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "level/TemplateLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace soar;
    Runtime& rt = fuzz::SharedRuntime();
    static LevelController* level = [&] {
        Object& o = rt.scene().CreateObject("Level");
        auto* l = &o.AddBehaviour<LevelController>();
        l->enabled = false;
        TemplateLibrary templates;
        std::string error;
        if (templates.Load(rt.resources(), TemplateLibrary::kPath, error)) l->tilePrefabs = templates.templates;
        return l;
    }();
    std::vector<std::unique_ptr<Object>> chunks;
    std::string error;
    bool ok = BuildChunkDocument(*level, fuzz::Text(data, size), "fuzz.xml", false, chunks, error);
    if (!ok && error.empty()) __builtin_trap();  // a failure must say why
    return 0;
}
