/*
 * Provides desktop versions of the ad network, games service, share sheet, exit question and URL
 * opener. What the player sees goes through ServicesOverlay, and most calls do without it quietly
 * when there is none. Ad events are posted to the overlay and reach the listener later, whereas
 * the games service calls its Done callbacks before returning. Achievements and scores are kept in
 * one Preferences file, under keys built from the platform identifiers that
 * GameServices::IdentifierFor gives.
 */
#include "services/LocalServices.h"

#include <algorithm>
#include <cctype>
#include <cmath>

#include "platform/Log.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "platform/System.h"
#include "services/GameServices.h"
#include "services/ServicesOverlay.h"

namespace soar {

namespace {

// Reads the setting anew at each call, so a changed value counts from the next request. Without a
// runtime the fallback decides.
bool SettingOn(const char* key, bool fallback) {
    return Runtime::Exists() ? Runtime::Get().settings().GetBool(key, fallback) : fallback;
}

// Zero, negative, infinite and NaN durations give the fallback, so an ad cannot get a length that
// makes no sense.
float SettingSeconds(const char* key, float fallback) {
    if (!Runtime::Exists()) return fallback;
    const float seconds = Runtime::Get().settings().GetFloat(key, fallback);
    return std::isfinite(seconds) && seconds > 0 ? seconds : fallback;
}

// Delivers later on the main thread, never inside the call that raised it.
void Deliver(const AdNetwork::Listener& listener, AdEvent event) {
    if (!listener) return;
    ServicesOverlay* overlay = ServicesOverlay::Get();
    if (!overlay) return;
    // The lambda holds its own copy of the listener, so a posted event still reaches it if the
    // network is set up again or destroyed meanwhile.
    overlay->Post([listener, event] { listener(event); });
}

const std::string kAchievementPrefix = "achievement.";
const std::string kLeaderboardPrefix = "leaderboard.";

}  // namespace

// Ads ----------------------------------------------------------------------------------------------

void LocalAdNetwork::Init(const std::string& appKey, Listener listener) {
    // Stored before the first Raise, because Deliver drops events that have no listener.
    listener_ = std::move(listener);
    const bool wellFormed = appKey.size() == 9 && std::all_of(appKey.begin(), appKey.end(), [](unsigned char c) {
                                return std::isdigit(c) || (c >= 'a' && c <= 'f');
                            });
    // A malformed key is only logged. Set-up goes on and InitCompleted is still raised, since the
    // house ads do not need the key.
    if (!wellFormed)
        Log::Write("ads: the application key (setting ads.appKey) is not nine lower-case hexadecimal digits");
    Raise(AdEvent::InitCompleted);
    Raise(SettingOn("ads.local.rewarded", true) ? AdEvent::RewardedAvailable : AdEvent::RewardedUnavailable);
}

void LocalAdNetwork::Raise(AdEvent event) { Deliver(listener_, event); }

// Speaks only of what is switched off, so a normal start stays quiet.
void LocalAdNetwork::ValidateIntegration() {
    if (!SettingOn("ads.local.interstitial", true))
        Log::Write("ads: the house interstitial is switched off (setting ads.local.interstitial)");
    if (!SettingOn("ads.local.rewarded", true))
        Log::Write("ads: the rewarded video is switched off (setting ads.local.rewarded)");
}

// Readiness is fixed here, at load time: switching the setting off afterwards does not withdraw an
// interstitial already loaded.
void LocalAdNetwork::LoadInterstitial() {
    ready_ = SettingOn("ads.local.interstitial", true);
    Raise(ready_ ? AdEvent::InterstitialReady : AdEvent::InterstitialLoadFailed);
}

void LocalAdNetwork::ShowInterstitial() {
    ServicesOverlay* overlay = ServicesOverlay::Get();
    // The closing callback runs after this method has returned, so it captures a copy of the
    // listener and not this object.
    Listener listener = listener_;
    const bool shown =
        ready_ && overlay &&
        overlay->OpenInterstitial(SettingSeconds("ads.local.interstitialSeconds", 4), [listener](bool tapped) {
            // The click is posted ahead of the close, so a listener that finishes its work on
            // Closed has been told of the tap.
            if (tapped) Deliver(listener, AdEvent::InterstitialClicked);
            Deliver(listener, AdEvent::InterstitialClosed);
        });
    if (!shown) {
        // Reached when nothing was loaded, there is no overlay, or the overlay declines. ready_ is
        // kept, so a loaded interstitial can be tried again.
        Raise(AdEvent::InterstitialShowFailed);
        return;
    }
    // One showing per load, as a real network gives.
    ready_ = false;
    Raise(AdEvent::InterstitialOpened);
    Raise(AdEvent::InterstitialShowSucceeded);
}

// Needs no load beforehand: the setting is checked at the moment of showing, unlike the
// interstitial's ready_.
void LocalAdNetwork::ShowRewardedVideo() {
    ServicesOverlay* overlay = ServicesOverlay::Get();
    Listener listener = listener_;
    const bool shown = SettingOn("ads.local.rewarded", true) && overlay &&
                       overlay->OpenVideo(SettingSeconds("ads.local.videoSeconds", 5), [listener](bool completed) {
                           // The reward must go before the close, because the facade settles the
                           // video's outcome when it closes. A video broken off sends only
                           // RewardedClosed.
                           if (completed) Deliver(listener, AdEvent::RewardedRewarded);
                           Deliver(listener, AdEvent::RewardedClosed);
                       });
    if (!shown) {
        Raise(AdEvent::RewardedShowFailed);
        return;
    }
    Raise(AdEvent::RewardedOpened);
}

// Games service ------------------------------------------------------------------------------------

const std::vector<std::pair<std::string, std::string>>& LocalGamesService::Titles() {
    // The order here is the order of rows in the achievements list. The first strings are the
    // game's keys, not platform identifiers, and go through IdentifierFor before any storage
    // access.
    static const std::vector<std::pair<std::string, std::string>> titles{
        {"achievement_unlock_the_aviary", "Unlock the aviary"},
        {"achievement_i_dove_it_20", "I dove it: 20 in a run"},
        {"achievement_i_dove_it_100", "I dove it: 100 in a run"},
        {"achievement_bird_collector_100", "Bird collector: 100 doves"},
        {"achievement_bird_collector_1000", "Bird collector: 1000 doves"},
        {"achievement_crash_test", "Crash test: 100 crashes"},
        {"achievement_getting_your_doves_in_a_row_10", "Doves in a row: 10"},
        {"achievement_getting_your_doves_in_a_row_50", "Doves in a row: 50"},
    };
    return titles;
}

Preferences& LocalGamesService::Store() {
    // Beside the live runtime's preferences; a new runtime (another save folder) gets its own file.
    std::filesystem::path file = "games.json";
    if (Runtime::Exists()) file = Runtime::Get().preferences().File().parent_path() / "games.json";
    // The file is loaded once and reused while its path stays the same. A changed path replaces
    // the object, so a reference from an earlier call must not be kept across a change of runtime.
    if (!store_ || store_->File() != file) {
        store_ = std::make_unique<Preferences>(file);
        store_->Load();
        store_->WriteInBackground();
    }
    return *store_;
}

// Searches backwards from platform identifier to title. An identifier that matches no key is shown
// as it is, so the notice still has a text.
std::string LocalGamesService::TitleFor(const std::string& achievementId) const {
    for (const auto& [key, title] : Titles())
        if (GameServices::IdentifierFor(key) == achievementId) return title;
    return achievementId;
}

void LocalGamesService::SignIn(Done done) {
    if (done) done(true);
}

// Lists only achievements that have an identifier and a stored record. One never reported is left
// out, not returned as incomplete.
std::vector<AchievementState> LocalGamesService::LoadAchievements() {
    std::vector<AchievementState> result;
    Preferences& store = Store();
    for (const auto& [key, title] : Titles()) {
        (void)title;
        const std::string id = GameServices::IdentifierFor(key);
        if (!id.empty() && store.HasKey(kAchievementPrefix + id))
            result.push_back({id, store.GetInt(kAchievementPrefix + id) >= 100});
    }
    return result;
}

int LocalGamesService::Progress(const std::string& achievementId) {
    return Store().GetInt(kAchievementPrefix + achievementId);
}

void LocalGamesService::ReportProgress(const std::string& achievementId, double progress, Done done) {
    // NaN has to be stopped here: clamp would let it through, and converting it to int is
    // undefined. An empty identifier would give a key made of the prefix alone.
    if (achievementId.empty() || !std::isfinite(progress)) {
        if (done) done(false);
        return;
    }
    Preferences& store = Store();
    const int before = store.GetInt(kAchievementPrefix + achievementId);
    // Progress never goes down, and fractions are cut off: 39.9 is stored as 39, 150 as 100, and
    // 20 reported after 60 leaves 60.
    const int now = std::max(before, static_cast<int>(std::clamp(progress, 0.0, 100.0)));
    bool ok = true;
    // An unchanged value costs no write, but a first report of 0 is still stored, since
    // LoadAchievements goes by the key's presence.
    if (now != before || !store.HasKey(kAchievementPrefix + achievementId)) {
        store.SetInt(kAchievementPrefix + achievementId, now);
        ok = store.Save();
    }
    // Only the step across 100 raises the notice, so reporting a complete achievement again stays
    // silent. It does not depend on whether the save succeeded.
    if (before < 100 && now >= 100)
        if (ServicesOverlay* overlay = ServicesOverlay::Get())
            overlay->Notice("Achievement: " + TitleFor(achievementId), ServicesOverlay::Icon::Trophy);
    if (done) done(ok);
}

// Reads ranks 1 to 10 and stops at the first missing one, so the stored ranks must have no gaps.
// ReportScore keeps to this by writing them from 1 upwards.
std::vector<int> LocalGamesService::Scores(const std::string& leaderboardId) {
    std::vector<int> scores;
    Preferences& store = Store();
    for (int rank = 1; rank <= kLeaderboardSize; ++rank) {
        const std::string key = kLeaderboardPrefix + leaderboardId + "." + std::to_string(rank);
        if (!store.HasKey(key)) break;
        scores.push_back(store.GetInt(key));
    }
    return scores;
}

void LocalGamesService::ReportScore(const std::string& leaderboardId, long score, Done done) {
    if (leaderboardId.empty()) {
        if (done) done(false);
        return;
    }
    std::vector<int> scores = Scores(leaderboardId);
    // long can be wider than the stored int, so larger values are held at the 32-bit limits
    // instead of wrapping round to the wrong end of the table.
    const int value = static_cast<int>(std::clamp<long>(score, -2147483647L - 1, 2147483647L));
    // With greater as the order, the score goes behind its equals: 50 added to 90, 50, 20 gives
    // 90, 50, 50, 20. Repeated scores are all kept.
    scores.insert(std::upper_bound(scores.begin(), scores.end(), value, std::greater<int>()), value);
    // An eleventh entry falls off the end. When the table is full and the new score is the lowest,
    // that is the new score itself.
    if (scores.size() > static_cast<std::size_t>(kLeaderboardSize)) scores.resize(kLeaderboardSize);
    Preferences& store = Store();
    for (std::size_t i = 0; i < scores.size(); ++i)
        store.SetInt(kLeaderboardPrefix + leaderboardId + "." + std::to_string(i + 1), scores[i]);
    const bool ok = store.Save();
    if (done) done(ok);
}

void LocalGamesService::ShowLeaderboard() {
    ServicesOverlay* overlay = ServicesOverlay::Get();
    if (!overlay) return;
    const std::string id = GameServices::IdentifierFor("leaderboard_soarloop_leaderboard");
    std::vector<ServicesOverlay::Row> rows;
    // An empty identifier means the leaderboard reports nothing, so no scores are looked up and
    // the placeholder row appears.
    const std::vector<int> scores = id.empty() ? std::vector<int>{} : Scores(id);
    for (std::size_t i = 0; i < scores.size(); ++i)
        rows.push_back(
            {std::to_string(i + 1) + ".  " + std::to_string(scores[i]) + (scores[i] == 1 ? " dove" : " doves")});
    if (rows.empty()) rows.push_back({"No runs yet: fly one!"});
    overlay->OpenList("Leaderboard", std::move(rows));
}

void LocalGamesService::ShowAchievements() {
    ServicesOverlay* overlay = ServicesOverlay::Get();
    if (!overlay) return;
    std::vector<ServicesOverlay::Row> rows;
    for (const auto& [key, title] : Titles()) {
        const std::string id = GameServices::IdentifierFor(key);
        // Every title gets a row, reported or not. One without an identifier shows as locked, and
        // so does partial progress such as 99.
        const bool done = !id.empty() && Progress(id) >= 100;
        rows.push_back({title, done ? ServicesOverlay::Icon::Trophy : ServicesOverlay::Icon::Locked});
    }
    overlay->OpenList("Achievements", std::move(rows));
}

// Share sheet, exit question, addresses -------------------------------------------------------------

void LocalShareSheet::Share(const std::string& message) {
    const bool copied = System::SetClipboardText(message);
    if (ServicesOverlay* overlay = ServicesOverlay::Get())
        overlay->Notice(copied ? "Copied to the clipboard" : "Could not copy the message");
}

void LocalExitDialog::ShowExitConfirm() {
    ServicesOverlay* overlay = ServicesOverlay::Get();
    // Without an overlay the question cannot be asked, and the game keeps running.
    if (!overlay) return;
    overlay->OpenExitConfirm([](bool yes) {
        // The runtime is looked up when the answer comes, not when the question opens, as it may
        // be gone by then. Answering no does nothing here.
        if (yes && Runtime::Exists()) Runtime::Get().Quit(0);
    });
}

void LocalUrlOpener::Open(const std::string& url) { System::OpenURL(url); }

}  // namespace soar
