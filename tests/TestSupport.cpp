#include "TestSupport.h"

#include <sys/wait.h>

#include <cstdio>

#include "core/GameController.h"
#include "level/ChunksManager.h"
#include "level/LevelController.h"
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

}  // namespace soar::test
