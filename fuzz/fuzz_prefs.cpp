// Preference files: whatever is on disk, loading gives a usable store and a save reads back.
#include "FuzzSupport.h"
#include "platform/Preferences.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    auto file = soar::fuzz::Scratch(soar::fuzz::Text(data, size), "prefs.json");
    std::error_code ec;
    std::filesystem::remove(file.string() + ".bak", ec);
    soar::Preferences prefs(file);
    prefs.Load();
    prefs.SetInt("bestScore", 7);
    if (!prefs.Save()) __builtin_trap();
    soar::Preferences again(file);
    if (!again.Load() || again.GetInt("bestScore", 0) != 7) __builtin_trap();
    return 0;
}
