// The tile template table: a damaged table is refused with a message.
#include "FuzzSupport.h"
#include "level/TemplateLibrary.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    soar::Runtime& rt = soar::fuzz::SharedRuntime();
    soar::TemplateLibrary library;
    std::string error;
    bool ok = library.Parse(rt.resources(), soar::fuzz::Text(data, size), "fuzz.json", error);
    if (!ok && error.empty()) __builtin_trap();
    return 0;
}
