#pragma once
// The platform services facade: ads, the games service, sharing, the exit dialog and the maker's page.
// Everything here runs on the main thread.
#include <memory>
#include <string>
#include <vector>

#include "services/Services.h"

namespace soar {

class GameServices {
public:
    /// Set by ShowAd until the interstitial closes or fails to show; the music is silent meanwhile.
    static bool InterstitialAdIsDisplayed;
    /// Set by ShowRewardedAd until the video closes or fails to show.
    static bool RewardedAdIsDisplayed;
    /// The maker's page in the app store; from the "services.moreGamesURL" setting at first use.
    static std::string moreQuenlixURL;

    static void LoadAd(const std::string& adUnitId = "");
    static bool IsAdLoaded();
    static void ShowAd();
    static void ShowRewardedAd();
    /// `achievementId` is the game's key (achievement_…); the platform's identifier comes from the settings.
    static void ReportAchievement(const std::string& achievementId);
    static void SubmitScore(const std::string& leaderboardId, long score);
    static void ShowLeaderboard(const std::string& leaderboardId = "");
    static void ShowAchievements();
    static void SocialShare(const std::string& service, const std::string& message);
    static void SocialShareWithScreenshot(const std::string& service, const std::string& message);
    static void GenericShare(const std::string& message, bool takeScreenShot, bool addScreenShot, bool withReward);
    static void ShowExitConfirm();
    static void OpenMoreQuenlix();

    /// The platform's identifier for an achievement or leaderboard key; empty when it reports nothing.
    static std::string IdentifierFor(const std::string& key);
    /// Each key given to ReportAchievement since launch, in the order first given.
    static const std::vector<std::string>& ReportedAchievements();
    /// As at launch: every flag, every service, the games-service adapter and the ad network's set-up.
    static void ResetForTests();
};

/// Starts the ad network and turns its events into the facade's flags and the video's outcome.
class IronSourceImplementation {
public:
    /// Once per launch; a second call is ignored.
    static void Init(const std::string& appKeyId);
    static bool initialized;
    static void OnEvent(AdEvent event);
};

class VideoAdReward {
public:
    /// Set when the viewer earned the reward; consumed when the video closes.
    static bool RewardWillBeGiven;
    static void VideoWatched();
    static void VideoNotWatched();
};

/// Wraps the games service; made on first use, not a scene object.
class GameCenterSingleton {
public:
    static GameCenterSingleton& Instance();
    /// Signs in unless signed in already; a good sign-in loads the player's achievements.
    static void Initialize();
    /// Whether Initialize ran in this launch.
    static bool initialized;

    bool IsUserAuthenticated() const;
    void ReportScore(long score, const std::string& leaderboardId);
    /// Dropped while signed out and for an achievement already complete.
    void ReportAchievementProgress(const std::string& achievementId, double progress);

    /// Known complete in this launch: loaded at sign-in or reported whole since.
    bool IsComplete(const std::string& achievementId) const;

    static void ResetForTests();

private:
    void MarkComplete(const std::string& achievementId);

    std::vector<AchievementState> achievements_;
};

}  // namespace soar
