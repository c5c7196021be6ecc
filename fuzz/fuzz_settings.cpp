// Settings files: a damaged file is refused with one line naming it, and the earlier values stay.
#include "FuzzSupport.h"
#include "platform/Settings.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    soar::Settings settings;
    settings.Set("keep", "1");
    auto file = soar::fuzz::Scratch(soar::fuzz::Text(data, size), "settings.json");
    bool ok = settings.LoadFile(file, true);
    if (!ok && settings.LastError().find(file.string()) == std::string::npos) __builtin_trap();
    if (settings.GetInt("keep", 0) != 1) __builtin_trap();
    return 0;
}
