/*
 * Holds the state that outlives a scene: the first copy to wake becomes the instance, loads the
 * audio switches and creates the music source. Lasting progress is not cached; getters read the
 * preference store, and setters write to it and save at once. The run counters live only in
 * fields. Update silences the music during full-screen ads and fades it back in afterwards.
 */
#include "core/GameController.h"

#include <algorithm>
#include <vector>

#include "core/DailyFlight.h"
#include "core/Launch.h"

#include "platform/Preferences.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "services/GameServices.h"

namespace soar {

namespace {
constexpr int kLevelsInPack = 10;
constexpr int kAdTimerCap = 1000;
// Frames over which the music fades back in after a full-screen ad.
constexpr int kMusicRampFrames = 20;
constexpr const char* kMusicClip = "music/background";
constexpr int kFrameRate = 60;

Preferences& Prefs() { return Runtime::Get().preferences(); }
}  // namespace

GameController* GameController::instance = nullptr;

void GameController::Awake() {
    if (instance) {
        // A later scene brought its own copy; the first one stays in charge.
        object().scene()->Destroy(object());
        return;
    }
    // Runs only for the surviving copy, so a duplicate never creates a second music source or
    // initializes the game services again.
    Init();
    instance = this;
    object().scene()->DontDestroyOnLoad(object());
}

void GameController::OnDestroy() {
    // A destroyed duplicate must not clear the pointer to the copy still in charge.
    if (instance == this) instance = nullptr;
}

void GameController::Init() {
    LoadPreferences();
    dailyFlightDate = Launch::instance.dailyDate;
    music = &object().AddAudioSource(Runtime::Get().resources().LoadClip(kMusicClip));
    music->loop = true;
    music->volume = musicCurrentVolume;
    // The title screen starts the music.
    Runtime::Get().setTargetFrameRate(kFrameRate);
    GameCenterSingleton::Initialize();
}

void GameController::LoadPreferences() {
    // Anything but the two exact words keeps the switch as it starts (on).
    auto read = [](const char* key, bool& flag) {
        std::string v = Prefs().GetString(key);
        if (v == "true") flag = true;
        else if (v == "false") flag = false;
    };
    read(Keys::musicEnabled, musicEnabled);
    read(Keys::sfxEnabled, sfxEnabled);
}

void GameController::Update() {
    // The counter is held at zero while an ad shows, so the fade starts on the first update after
    // it closes: 0.3 * 1 / 20 = 0.015, reaching 0.3 at the twentieth. As the counter also starts
    // at zero, the same fade runs over the first updates of the game.
    if (GameServices::InterstitialAdIsDisplayed || GameServices::RewardedAdIsDisplayed) {
        adLastDisplayedTimer = 0;
        SetMusicVolume(0);
        return;
    }
    adLastDisplayedTimer = std::min(adLastDisplayedTimer + 1, kAdTimerCap);
    // Past the ramp the volume is left to whoever set it last.
    if (adLastDisplayedTimer <= kMusicRampFrames)
        SetMusicVolume(musicCurrentVolume * static_cast<float>(adLastDisplayedTimer) / kMusicRampFrames);
}

void GameController::SetMusicVolume(float volume) {
    if (!music) return;
    music->volume = volume;
    music->Refresh();
}

void GameController::PlayBackgroundMusic(BackgroundMusic track) {
    if (!music) return;
    // Only BackgroundMusic1 reloads the clip and restores full volume; the title screen and the
    // other tracks play whatever clip the source already holds, at its current volume.
    switch (track) {
        case BackgroundMusic::BackgroundMusic1:
            music->volume = musicCurrentVolume;
            music->clip = Runtime::Get().resources().LoadClip(kMusicClip);
            // Clip and volume are set even with music off, so a later EnableMusic(true) has the
            // right clip to play.
            if (musicEnabled) music->Play();
            break;
        case BackgroundMusic::None: music->Stop(); break;
        default:
            if (musicEnabled) music->Play();
            break;
    }
}

void GameController::EnableMusic(bool on) {
    musicEnabled = on;
    if (music) {
        if (on) music->Play();
        else music->Stop();
    }
    // Stored even when there is no music source, so the choice survives to the next
    // LoadPreferences.
    Prefs().SetString(Keys::musicEnabled, on ? "true" : "false");
    Prefs().Save();
}

void GameController::EnableSfx(bool on) {
    // Effects already playing run to their end.
    sfxEnabled = on;
    Prefs().SetString(Keys::sfxEnabled, on ? "true" : "false");
    Prefs().Save();
}

std::string GameController::GetSelectedBird() const { return Prefs().GetString(Keys::birdType, Birds::kDefault.name); }

// The name is stored unchecked and GetSelectedBird returns it as it stands; Birds::FindOrDefault
// is what turns an unknown name into the dove.
void GameController::SelectBird(const std::string& type) {
    Prefs().SetString(Keys::birdType, type);
    Prefs().Save();
}

// The key joins prefix and name, as in "birdUnlockedowl". Even the default bird reads as locked
// until UnlockBird has stored its key.
bool GameController::IsBirdUnlocked(const std::string& name) const {
    return Prefs().GetInt(std::string(Keys::birdUnlocked) + name, 0) == 1;
}

void GameController::UnlockBird(const std::string& name) {
    Prefs().SetInt(std::string(Keys::birdUnlocked) + name, 1);
    Prefs().Save();
}

int GameController::GetTotalDovesCollected() const { return Prefs().GetInt(Keys::totalDovesCollected, 0); }

void GameController::AddDovesCollected(int number) {
    Prefs().SetInt(Keys::totalDovesCollected, GetTotalDovesCollected() + number);
    Prefs().Save();
}

void GameController::RemoveDovesCollected(int number) {
    // No clamp: the store only spends what the player has.
    Prefs().SetInt(Keys::totalDovesCollected, GetTotalDovesCollected() - number);
    Prefs().Save();
}

int GameController::GetBestScore() const { return Prefs().GetInt(Keys::bestScore, 0); }

// Overwrites without comparing, so the caller decides whether the score is a new best.
void GameController::SetBestScore(int score) {
    Prefs().SetInt(Keys::bestScore, score);
    Prefs().Save();
}

void GameController::NextLevel() {
    // Level 9 is the last: there the level stays put and the end flag is set instead. The dove
    // count is zeroed either way, so the score must be read before this call.
    if (currentLevel < kLevelsInPack - 1) ++currentLevel;
    else shouldStartEndScreen = true;
    doveCollectedInLevel = 0;
}

std::string GameController::getPlatform() const { return Runtime::Get().settings().GetString("platform", "android"); }

int GameController::GetDailyBestScore(const std::string& date) const {
    // -1 tells a day never flown from one flown with a score of 0.
    return Prefs().GetInt(DailyFlight::BestKey(date), -1);
}

void GameController::SetDailyBestScore(const std::string& date, int score) {
    Preferences& prefs = Prefs();
    prefs.SetInt(DailyFlight::BestKey(date), score);
    // Days are kept as far back as their recordings are; a key per day must not pile up for years.
    const std::string prefix = DailyFlight::BestKey("");
    // The window is measured back from the date given, not from today. With 7 days kept, storing
    // the 10th goes back 6 days, so the 4th survives and the 3rd is dropped. The date must be
    // valid, as DaysBefore slices it.
    const std::string oldest = DailyFlight::DaysBefore(date, DailyFlight::kDaysKept - 1);
    std::vector<std::string> stale;
    for (const std::string& key : prefs.Keys())
        if (key.rfind(prefix, 0) == 0 && key.substr(prefix.size()) < oldest) stale.push_back(key);
    // Deletion waits for its own loop, so no key is removed while the key list is being walked.
    for (const std::string& key : stale) prefs.DeleteKey(key);
    prefs.Save();
}

// If an instance already exists, the reference returned is to the newcomer that Awake destroys;
// `instance` remains the one to use.
GameController& GameController::Create(Scene& scene) {
    return scene.CreateObject("GameController").AddBehaviour<GameController>();
}

}  // namespace soar
