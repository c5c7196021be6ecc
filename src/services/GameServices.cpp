/*
 * Gives the game one static front for ads, achievements, scores, sharing, the exit dialog and web
 * links, and hands each request to the matching backend in Services. Ad results come back through
 * a single event handler, which keeps the "is displayed" flags and settles whether a rewarded
 * video pays out. Achievements and scores are named by the game's own keys, which are turned into
 * service identifiers from the settings before a lazily made singleton sends them. What has been
 * reported or completed is remembered in static state for the length of the launch, and
 * ResetFacadeState clears it.
 */
#include "services/GameServices.h"

#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"

#include <algorithm>

namespace soar {

namespace {

// Holds each key once, in the order of first report, whether or not the service ever received it.
// Being a local static, it is built on first use and does not depend on the order in which globals
// are initialised.
std::vector<std::string>& Reported() {
    static std::vector<std::string> list;
    return list;
}

// Keys whose achievement is known complete in this launch: the in-a-row reports come back every run, in
// flight, and then need neither an identifier nor the service.
std::vector<std::string>& CompletedKeys() {
    static std::vector<std::string> keys;
    return keys;
}

bool Holds(const std::vector<std::string>& list, const std::string& key) {
    return std::find(list.begin(), list.end(), key) != list.end();
}

// Exposes the pointer itself, so a callback can see whether the singleton exists without creating
// it, which Instance would do.
std::unique_ptr<GameCenterSingleton>& GameCenter() {
    static std::unique_ptr<GameCenterSingleton> instance;
    return instance;
}

std::string Setting(const std::string& key) {
    // Without a runtime there are no settings to read, and callers treat the empty result like a
    // missing setting.
    if (!Runtime::Exists()) return {};
    return Runtime::Get().settings().GetString(key);
}

bool moreGamesLoaded = false;

}  // namespace

bool GameServices::InterstitialAdIsDisplayed = false;
bool GameServices::RewardedAdIsDisplayed = false;
std::string GameServices::moreQuenlixURL;
bool IronSourceImplementation::initialized = false;
bool VideoAdReward::RewardWillBeGiven = false;
bool GameCenterSingleton::initialized = false;

// Ads ----------------------------------------------------------------------------------------------

void GameServices::LoadAd(const std::string&) { Services::ads().LoadInterstitial(); }

bool GameServices::IsAdLoaded() { return Services::ads().IsInterstitialReady(); }

void GameServices::ShowAd() {
    // The flag goes up before the call, because a backend that reports a failure or a close from
    // inside it would otherwise have its reset overwritten.
    InterstitialAdIsDisplayed = true;
    Services::ads().ShowInterstitial();
}

void GameServices::ShowRewardedAd() {
    RewardedAdIsDisplayed = true;
    // Clears what an earlier video may have left, so that a reward has to be earned by this one.
    VideoAdReward::RewardWillBeGiven = false;
    Services::ads().ShowRewardedVideo();
}

void IronSourceImplementation::Init(const std::string& appKeyId) {
    if (initialized) return;
    // Set before the backend starts, so a second call, even one made from an event during
    // start-up, does not initialise the network again. The key of a later call is ignored.
    initialized = true;
    Services::ads().Init(appKeyId, &IronSourceImplementation::OnEvent);
}

void IronSourceImplementation::OnEvent(AdEvent event) {
    switch (event) {
        case AdEvent::InitCompleted:
            Log::Write("ads: the ad network is ready");
            Services::ads().ValidateIntegration();
            // Asks for the first interstitial as soon as the network is ready, without consulting
            // the ad policy.
            GameServices::LoadAd();
            break;
        case AdEvent::InterstitialShowFailed:
            Log::Write("InterstitialOnAdShowFailedEvent");
            GameServices::InterstitialAdIsDisplayed = false;
            break;
        case AdEvent::InterstitialClosed: GameServices::InterstitialAdIsDisplayed = false; break;
        // Only noted here; the outcome is settled when the video closes. Rewarded then closed
        // leads to VideoWatched, closed alone to VideoNotWatched.
        case AdEvent::RewardedRewarded: VideoAdReward::RewardWillBeGiven = true; break;
        case AdEvent::RewardedClosed:
            GameServices::RewardedAdIsDisplayed = false;
            if (VideoAdReward::RewardWillBeGiven) {
                Log::Write("RewardedVideoOnAdClosedEvent: true");
                VideoAdReward::VideoWatched();
            } else {
                Log::Write("RewardedVideoOnAdClosedEvent: false");
                VideoAdReward::VideoNotWatched();
            }
            // Cleared after the branch that reads it, so one reward is not paid out twice.
            VideoAdReward::RewardWillBeGiven = false;
            break;
        case AdEvent::RewardedShowFailed:
            Log::Write("RewardedVideoOnAdShowFailedEvent");
            // A failed show may bring no close event, so this case does the whole clean-up itself
            // and reports the video as not watched.
            VideoAdReward::RewardWillBeGiven = false;
            GameServices::RewardedAdIsDisplayed = false;
            VideoAdReward::VideoNotWatched();
            break;
        default: break;
    }
}

void VideoAdReward::VideoWatched() { Log::Write("Video watched"); }

void VideoAdReward::VideoNotWatched() { Log::Write("Video not watched"); }

// Games service --------------------------------------------------------------------------------------

std::string GameServices::IdentifierFor(const std::string& key) {
    const std::string platform = CurrentPlatform();
    // A leaderboard has one identifier, the games service's, on every platform.
    const bool leaderboard = key.rfind("leaderboard_", 0) == 0;
    std::string column;
    if (leaderboard || platform == "android") column = "android";
    else if (platform == "ios") column = "ios";
    else return {};
    // On ios an achievement key "x" reads "games.ios.x", while "leaderboard_x" reads
    // "games.android.leaderboard_x". On a platform other than these two an achievement has already
    // returned empty, without a log line.
    std::string id = Setting("games." + column + "." + key);
    if (id.empty())
        Log::Write("games: no identifier for " + key + " on " + platform + " (setting games." + column + "." + key +
                   ")");
    return id;
}

void GameServices::ReportAchievement(const std::string& achievementId) {
    // Recorded before the early returns, so the list shows what the game reported even when there
    // is no identifier or nobody is signed in.
    if (!Holds(Reported(), achievementId)) Reported().push_back(achievementId);
    if (Holds(CompletedKeys(), achievementId)) return;
    const std::string id = IdentifierFor(achievementId);
    if (id.empty()) return;
    GameCenterSingleton& center = GameCenterSingleton::Instance();
    center.ReportAchievementProgress(id, 100.0);
    // True at once if the achievement was already complete or the service confirmed it during the
    // call. If the confirmation comes later, the next report of this key finds it and stores the
    // key then.
    if (center.IsComplete(id)) CompletedKeys().push_back(achievementId);
}

void GameServices::SubmitScore(const std::string& leaderboardId, long score) {
    // An empty key is dropped here without a log line; a key that has no identifier is logged by
    // IdentifierFor.
    std::string id = leaderboardId.empty() ? std::string() : IdentifierFor(leaderboardId);
    if (id.empty()) return;
    GameCenterSingleton::Instance().ReportScore(score, id);
}

void GameServices::ShowLeaderboard(const std::string&) { Services::games().ShowLeaderboard(); }

void GameServices::ShowAchievements() { Services::games().ShowAchievements(); }

GameCenterSingleton& GameCenterSingleton::Instance() {
    if (!GameCenter()) GameCenter() = std::make_unique<GameCenterSingleton>();
    return *GameCenter();
}

void GameCenterSingleton::Initialize() {
    // Says that signing in was attempted, not that it worked: it stays true when the sign-in
    // fails.
    initialized = true;
    GamesService& games = Services::games();
    if (games.IsSignedIn()) return;
    Log::Write("games: signing in");
    games.SignIn([](bool ok) {
        Log::Write(ok ? "games: signed in" : "games: sign-in failed");
        // Goes through Instance instead of capturing this, so an answer that arrives after a reset
        // does not write to a destroyed object.
        if (ok) Instance().achievements_ = Services::games().LoadAchievements();
    });
}

bool GameCenterSingleton::IsUserAuthenticated() const { return Services::games().IsSignedIn(); }

void GameCenterSingleton::ReportScore(long score, const std::string& leaderboardId) {
    Services::games().ReportScore(leaderboardId, score, [leaderboardId, score](bool ok) {
        Log::Write("games: score " + std::to_string(score) + " to " + leaderboardId +
                   (ok ? " reported" : " not reported"));
    });
}

void GameCenterSingleton::ReportAchievementProgress(const std::string& achievementId, double progress) {
    // While signed out nothing is sent or queued. The key is not marked complete either, so the
    // next report of it tries again.
    if (!IsUserAuthenticated() || IsComplete(achievementId)) return;
    Services::games().ReportProgress(achievementId, progress, [achievementId, progress](bool ok) {
        // Captures copies of the identifier and progress, since the answer may come after this
        // call has returned. The pointer is tested because the singleton may have been reset by
        // then, and it is not recreated just to hold the mark.
        Log::Write("games: achievement " + achievementId + (ok ? " reported" : " not reported"));
        // Known complete from now on, so later runs of this launch do not send it again.
        if (ok && progress >= 100.0 && GameCenter()) GameCenter()->MarkComplete(achievementId);
    });
}

bool GameCenterSingleton::IsComplete(const std::string& achievementId) const {
    for (const auto& a : achievements_)
        if (a.id == achievementId && a.completed) return true;
    return false;
}

void GameCenterSingleton::MarkComplete(const std::string& achievementId) {
    for (auto& a : achievements_)
        if (a.id == achievementId) {
            a.completed = true;
            return;
        }
    // An identifier absent from the loaded list gets its own entry. Updating a known one in place
    // above keeps a single entry for it.
    achievements_.push_back({achievementId, true});
}

void GameCenterSingleton::ResetForTests() {
    GameCenter().reset();
    initialized = false;
}

// Sharing, the exit dialog, the maker's page ---------------------------------------------------------

void GameServices::SocialShare(const std::string&, const std::string& message) { Services::share().Share(message); }

void GameServices::SocialShareWithScreenshot(const std::string& service, const std::string& message) {
    SocialShare(service, message);
}

void GameServices::GenericShare(const std::string& message, bool, bool, bool) { Services::share().Share(message); }

void GameServices::ShowExitConfirm() { Services::exitDialog().ShowExitConfirm(); }

void GameServices::OpenMoreQuenlix() {
    // The setting is read at most once, even when it turns out empty. An address already placed in
    // moreQuenlixURL takes precedence, and the setting is then not read.
    if (!moreGamesLoaded && moreQuenlixURL.empty()) {
        moreQuenlixURL = Setting("services.moreGamesURL");
        moreGamesLoaded = true;
    }
    if (moreQuenlixURL.empty()) {
        Log::Write("services: no address for the maker's page (setting services.moreGamesURL)");
        return;
    }
    Services::urls().Open(moreQuenlixURL);
}

// --------------------------------------------------------------------------------------------------

const std::vector<std::string>& GameServices::ReportedAchievements() { return Reported(); }

void GameServices::ResetForTests() { Services::Reset(); }

// Returns the static state of this file to its launch values. Any new static added here needs a
// line too, or it will carry over from one test to the next.
void ResetFacadeState() {
    Reported().clear();
    CompletedKeys().clear();
    GameServices::InterstitialAdIsDisplayed = GameServices::RewardedAdIsDisplayed = false;
    GameServices::moreQuenlixURL.clear();
    moreGamesLoaded = false;
    VideoAdReward::RewardWillBeGiven = false;
    IronSourceImplementation::initialized = false;
    GameCenterSingleton::ResetForTests();
}

}  // namespace soar
