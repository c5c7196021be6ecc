// Input scripts: a bad line is refused with its number; a good script has its events in frame order.
#include "FuzzSupport.h"
#include "platform/InputScript.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string error;
    auto script = soar::InputScript::Parse(soar::fuzz::Text(data, size), error);
    if (!script && error.empty()) __builtin_trap();
    if (script)
        for (std::size_t i = 1; i < script->events.size(); ++i)
            if (script->events[i].frame < script->events[i - 1].frame) __builtin_trap();
    return 0;
}
