#pragma once
// The desktop's stand-ins for the phone's services: a house ad network, a games service kept in the
// save-data folder, the clipboard as the share sheet, an in-game exit question and the browser.
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/Preferences.h"
#include "services/Services.h"

namespace soar {

/// Shows our own interstitial and rewarded video. Whether each is available comes from the settings
/// "ads.local.interstitial" and "ads.local.rewarded" (true/false), read at every request.
class LocalAdNetwork : public AdNetwork {
public:
    void Init(const std::string& appKey, Listener listener) override;
    void ValidateIntegration() override;
    void LoadInterstitial() override;
    bool IsInterstitialReady() const override { return ready_; }
    void ShowInterstitial() override;
    void ShowRewardedVideo() override;

private:
    void Raise(AdEvent event);
    Listener listener_;
    bool ready_ = false;
};

/// Always signed in. Achievements and the leaderboards live in games.json beside the preferences,
/// saved the same atomic way.
class LocalGamesService : public GamesService {
public:
    /// The game's achievement keys with the titles the overlay and the notice show.
    static const std::vector<std::pair<std::string, std::string>>& Titles();
    /// How many scores a leaderboard keeps.
    static constexpr int kLeaderboardSize = 10;

    bool IsSignedIn() const override { return true; }
    void SignIn(Done done) override;
    std::vector<AchievementState> LoadAchievements() override;
    void ReportProgress(const std::string& achievementId, double progress, Done done) override;
    void ReportScore(const std::string& leaderboardId, long score, Done done) override;
    void ShowLeaderboard() override;
    void ShowAchievements() override;

    /// Best first.
    std::vector<int> Scores(const std::string& leaderboardId);
    int Progress(const std::string& achievementId);

private:
    Preferences& Store();
    std::string TitleFor(const std::string& achievementId) const;

    std::unique_ptr<Preferences> store_;
};

class LocalShareSheet : public ShareSheet {
public:
    void Share(const std::string& message) override;
};

class LocalExitDialog : public ExitDialog {
public:
    void ShowExitConfirm() override;
};

class LocalUrlOpener : public UrlOpener {
public:
    void Open(const std::string& url) override;
};

}  // namespace soar
