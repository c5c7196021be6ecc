#pragma once
// The platform services facade: games service, ads on screen, sharing.
#include <string>
#include <vector>

namespace soar {

class GameServices {
public:
    static bool InterstitialAdIsDisplayed;
    static bool RewardedAdIsDisplayed;
    static void ReportAchievement(const std::string& id);
    /// Every achievement reported since launch, in order.
    static const std::vector<std::string>& ReportedAchievements();
    static void ResetForTests();
};

class GameCenterSingleton {
public:
    static void Initialize();
    static bool initialized;
};

}  // namespace soar
