#include "services/GameServices.h"

#include "platform/Log.h"

namespace soar {

namespace {
std::vector<std::string>& Reported() {
    static std::vector<std::string> list;
    return list;
}
}  // namespace

bool GameServices::InterstitialAdIsDisplayed = false;
bool GameServices::RewardedAdIsDisplayed = false;
bool GameCenterSingleton::initialized = false;

void GameServices::ReportAchievement(const std::string& id) {
    Reported().push_back(id);
    Log::Write("achievement: " + id);
}

const std::vector<std::string>& GameServices::ReportedAchievements() { return Reported(); }

void GameServices::ResetForTests() {
    Reported().clear();
    InterstitialAdIsDisplayed = RewardedAdIsDisplayed = false;
}

void GameCenterSingleton::Initialize() { initialized = true; }

}  // namespace soar
