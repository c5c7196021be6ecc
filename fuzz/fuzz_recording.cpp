// Recorded runs: a damaged one is refused with a reason; a good one holds the steps it says, reads
// back the same after being written, and a ghost path reads back the same too.
#include "FuzzSupport.h"
#include "core/GhostPath.h"
#include "core/Recording.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string text(soar::fuzz::Text(data, size));
    std::string error;
    auto run = soar::Recording::Decode(text, error);
    if (!run && error.empty()) __builtin_trap();
    if (run) {
        long long sum = 0;
        for (const auto& span : run->spans) {
            if (span.steps <= 0) __builtin_trap();
            sum += span.steps;
        }
        if (sum != run->steps()) __builtin_trap();
        std::string again;
        auto back = soar::Recording::Decode(run->Encode(), again);
        if (!back || back->Encode() != run->Encode()) __builtin_trap();
    }
    auto path = soar::GhostPath::Decode(text, error);
    if (path && path->Encode() != text) __builtin_trap();
    return 0;
}
