#pragma once
// The phone's services as the game sees them. Each one is an interface with one implementation
// chosen at start-up: the local stand-ins (LocalServices.h) unless something else was installed
// first. Tests install fakes and call Services::Reset between cases.
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace soar {

/// What the ad network reports; always delivered on the main thread, never inside the call that caused it.
enum class AdEvent {
    InitCompleted,
    InterstitialReady,
    InterstitialLoadFailed,
    InterstitialOpened,
    InterstitialClicked,
    InterstitialShowSucceeded,
    InterstitialShowFailed,
    InterstitialClosed,
    RewardedAvailable,
    RewardedUnavailable,
    RewardedOpened,
    RewardedClicked,
    RewardedRewarded,
    RewardedClosed,
    RewardedShowFailed,
};
const char* AdEventName(AdEvent event);

class AdNetwork {
public:
    using Listener = std::function<void(AdEvent)>;
    virtual ~AdNetwork() = default;
    virtual void Init(const std::string& appKey, Listener listener) = 0;
    /// A diagnostic of the network's set-up; logs what it finds.
    virtual void ValidateIntegration() = 0;
    virtual void LoadInterstitial() = 0;
    virtual bool IsInterstitialReady() const = 0;
    virtual void ShowInterstitial() = 0;
    virtual void ShowRewardedVideo() = 0;
};

struct AchievementState {
    std::string id;
    bool completed = false;
};

class GamesService {
public:
    using Done = std::function<void(bool ok)>;
    virtual ~GamesService() = default;
    virtual bool IsSignedIn() const = 0;
    virtual void SignIn(Done done) = 0;
    virtual std::vector<AchievementState> LoadAchievements() = 0;
    /// `progress` in percent; 100 completes the achievement.
    virtual void ReportProgress(const std::string& achievementId, double progress, Done done) = 0;
    virtual void ReportScore(const std::string& leaderboardId, long score, Done done) = 0;
    virtual void ShowLeaderboard() = 0;
    virtual void ShowAchievements() = 0;
};

class ShareSheet {
public:
    virtual ~ShareSheet() = default;
    virtual void Share(const std::string& message) = 0;
};

class ExitDialog {
public:
    virtual ~ExitDialog() = default;
    /// Asks the player; quits the game on yes.
    virtual void ShowExitConfirm() = 0;
};

class UrlOpener {
public:
    virtual ~UrlOpener() = default;
    virtual void Open(const std::string& url) = 0;
};

/// The registry. Each getter installs the local stand-in on first use when nothing was installed.
class Services {
public:
    static AdNetwork& ads();
    static GamesService& games();
    static ShareSheet& share();
    static ExitDialog& exitDialog();
    static UrlOpener& urls();

    static void Install(std::unique_ptr<AdNetwork> service);
    static void Install(std::unique_ptr<GamesService> service);
    static void Install(std::unique_ptr<ShareSheet> service);
    static void Install(std::unique_ptr<ExitDialog> service);
    static void Install(std::unique_ptr<UrlOpener> service);

    /// Drops every service and every class-wide flag of the facade, as at launch.
    static void Reset();
};

/// The platform string from the settings ("android" when unset).
std::string CurrentPlatform();

}  // namespace soar
