#pragma once
// The interstitial-ad scheduler: decides at the end of a run whether an ad shows, by a policy
// downloaded once per launch (XML) or by its defaults.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/Object.h"

namespace soar {

class HttpRequest;
class Scene;

class AdsManager : public BehaviourOf<AdsManager> {
public:
    enum class AdsMode { TimeBased = 0, GameBased = 1 };
    enum class AdsDisplayMode { OnRestart = 0, OnEndScreen = 1 };

    static AdsManager* instance;

    /// This launch's session number (the first launch is 0).
    std::int32_t currentSession = 0;
    AdsMode mode = AdsMode::GameBased;
    AdsDisplayMode displayMode = AdsDisplayMode::OnEndScreen;
    bool isEnabled = true;
    /// Game-based: every how many finished games; time-based: seconds between two ads.
    std::int32_t frequency = 4;
    /// Game-based: finished games before the first ad; time-based: seconds after launch.
    std::int32_t startThreshold = 2;
    std::int32_t endOfGameCount = 0;
    /// Seconds since the scheduler's epoch, with fractions.
    double startTime = 0;
    /// Whole seconds since the epoch of the last ad requested.
    double lastAdDisplayedTime = 0;
    /// Seconds between the decision and the show request.
    float delayBeforeDisplayingAd = 0;
    /// The "ads.configURL" setting; no request when empty.
    std::string adsConfigURL;
    std::string platformFilter = "android";
    /// Seconds since 1970-01-01 08:00:00 UTC, with fractions; tests set their own clock.
    std::function<double()> clock;

    /// Seconds between 1970-01-01 00:00 and the scheduler's epoch.
    static constexpr double kEpochOffset = 8 * 3600;
    static double EpochNow();
    /// Truncated towards zero to 32 bits; what cannot be held (infinite, out of range) is INT32_MIN.
    static std::int32_t WholeSeconds(double seconds);

    /// The persistent scheduler of `scene` (a second one destroys itself at creation).
    static AdsManager& Create(Scene& scene);

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void Init();
    /// Applies a configuration; returns the problem that ended the parsing (also logged), empty when none.
    std::string SetAdsParameters(const std::string& text);
    /// Called when a run starts; asks the ad network for an interstitial when one would be due.
    /// Makes the scheduler in the current scene when there is none yet.
    static void LoadAd();
    bool ShouldLoadAd() const;
    static void EndOfGame();
    static void RestartPressed();
    void DisplayAdsIfNeeded();
    void ShowAd();
    bool AreAdsRemoved() const { return !isEnabled; }

    /// Calls to LoadAd since launch.
    static int loadRequests;

private:
    double Now() const;
    bool GameDue() const;
    bool TimeDue(std::int32_t now) const;
    void ScheduleShow();

    std::shared_ptr<HttpRequest> configRequest_;
    // False for a scheduler outside any scene (the ads-policy command): it has no timers.
    bool attached_ = false;
};

}  // namespace soar
