#pragma once
// One headless runtime for every input of a fuzz run, and a scratch file for the parsers that read files.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>

#include "platform/Log.h"
#include "platform/Runtime.h"

namespace soar::fuzz {

inline Runtime& SharedRuntime() {
    static std::unique_ptr<Runtime> runtime = [] {
        Log::SetQuiet(true);
        RuntimeOptions o;
        o.headless = true;
        o.audio = false;
        o.dataDir = SOARLOOP_DATA_DIR;
        o.prefsDir = std::filesystem::temp_directory_path() / "soarloop-fuzz";
        auto r = std::make_unique<Runtime>(o);
        r->RegisterScene("Fuzz", [](Scene&) {});
        r->LoadScene("Fuzz");
        r->ApplySceneChange();
        return r;
    }();
    return *runtime;
}

inline std::string_view Text(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

/// Writes the input to a scratch file of this process and returns its path.
inline std::filesystem::path Scratch(std::string_view text, const char* name) {
    auto p = std::filesystem::temp_directory_path() / ("soarloop-fuzz-" + std::to_string(::getpid()) + "-" + name);
    std::ofstream(p, std::ios::binary | std::ios::trunc) << text;
    return p;
}

}  // namespace soar::fuzz
