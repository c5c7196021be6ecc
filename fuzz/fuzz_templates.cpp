// The tile template table: a damaged table is refused with a message, and the colliders of a table that
// loads are built by the physics engine, which must refuse (not abort on) any shape it cannot use.
#include "FuzzSupport.h"
#include "level/TemplateLibrary.h"
#include "platform/Physics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    soar::Runtime& rt = soar::fuzz::SharedRuntime();
    soar::TemplateLibrary library;
    std::string error;
    bool ok = library.Parse(rt.resources(), soar::fuzz::Text(data, size), "fuzz.json", error);
    if (!ok && error.empty()) __builtin_trap();
    if (!ok) return 0;
    soar::Scene& scene = rt.scene();
    // As a level places them, children of a chunk, and as loose copies; removed before any of them wakes.
    soar::Object& chunk = scene.CreateObject("chunk");
    for (auto& t : library.templates) {
        chunk.AddChild(t->CloneTree());
        scene.Adopt(t->CloneTree());
    }
    scene.physics().Sync();
    for (auto& r : scene.roots()) scene.Destroy(*r);
    scene.ApplyDestroys(rt.sceneTime());
    return 0;
}
