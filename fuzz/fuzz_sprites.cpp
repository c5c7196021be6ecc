// Sprite sheets: a damaged sheet is refused with a message naming the line.
#include "FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<soar::Sprite> sprites;
    std::string error;
    bool ok = soar::Resources::ParseSheet(soar::fuzz::Text(data, size), "fuzz.txt", sprites, error);
    if (!ok && error.empty()) __builtin_trap();
    for (auto& s : sprites)
        if (s.pixels.size() != static_cast<std::size_t>(s.width) * s.height) __builtin_trap();
    return 0;
}
