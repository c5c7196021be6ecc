#include "TestSupport.h"

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>

#include "core/GameController.h"
#include "core/Launch.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
#include "platform/InputScript.h"
#include "platform/Random.h"
#include "services/AdsManager.h"
#include "services/HighScore.h"
#include "services/Services.h"
#include "services/ServicesOverlay.h"

namespace soar::test {

void ResetSingletons() {
    GameController::instance = nullptr;
    ChunksManager::instance = nullptr;
    LevelController::instance = nullptr;
    AdsManager::instance = nullptr;
    ServicesOverlay::instance = nullptr;
    HighScore::instance = nullptr;
    // What start-up handed down (a bot at the controls, a trace stream, a replay, a daily flight).
    Launch::instance = {};
    // The services, and every class-wide flag of the facade over them.
    Services::Reset();
    Random::Seed(kTestSeed);
}

namespace {

// After every test, whatever fixture it used (or none), so the next starts as at launch.
class ResetAfterEachTest : public testing::EmptyTestEventListener {
    void OnTestEnd(const testing::TestInfo&) override { ResetSingletons(); }
};

const bool registered = [] {
    testing::UnitTest::GetInstance()->listeners().Append(new ResetAfterEachTest);
    return true;
}();

}  // namespace

CommandResult RunCommand(const std::string& command) {
    CommandResult r;
    FILE* pipe = popen((command + " 2>&1").c_str(), "r");
    if (!pipe) return r;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) r.output.append(buffer, n);
    const int rc = pclose(pipe);
    r.status = WIFEXITED(rc) ? WEXITSTATUS(rc) : -1;
    return r;
}

int ScriptFromNextFrame(Runtime& runtime, const std::string& lines) {
    std::istringstream in(lines);
    std::string line, out;
    int last = 0;
    while (std::getline(in, line)) {
        if (line.empty()) continue;
        std::size_t sp = line.find(' ');
        int at = std::stoi(line.substr(0, sp));
        last = std::max(last, at);
        out += std::to_string(runtime.frameCount() + 1 + at) + line.substr(sp) + "\n";
    }
    std::string error;
    auto script = InputScript::Parse(out, error);
    if (!script) {
        ADD_FAILURE() << error;
        return -1;
    }
    runtime.SetInputScript(*script);
    return last;
}

std::string WindowPixels(Runtime& runtime, Vec2 world) {
    Vec2 s = runtime.scene().camera().WorldToScreenPoint(world);
    // The drawn view sits centred in the window, as the graphics lay it out.
    const int w = runtime.screenWidth(), h = runtime.screenHeight();
    const int offX = static_cast<int>(std::floor((runtime.options().width - w) / 2.0));
    const int offY = static_cast<int>(std::floor((runtime.options().height - h) / 2.0));
    int x = offX + static_cast<int>(s.x);
    int y = offY + static_cast<int>(h - s.y);
    return std::to_string(x) + " " + std::to_string(y);
}

std::string ReadAll(const std::filesystem::path& file) {
    std::ifstream in(file, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) out.push_back(line);
    return out;
}

}  // namespace soar::test
