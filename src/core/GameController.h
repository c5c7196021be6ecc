#pragma once
// The game's one persistent state object: audio switches, the bird roster, the run counters and
// the player's lasting progress in the preference store.
#include <array>
#include <string>

#include "core/Birds.h"
#include "platform/Math.h"
#include "platform/Object.h"

namespace soar {

class GameController : public BehaviourOf<GameController> {
public:
    enum class BackgroundMusic {
        None = 0,
        TitleScreen = 1,
        BackgroundMusic1 = 2,
        BackgroundMusic2 = 3,
        BackgroundMusic3 = 4
    };

    static GameController* instance;

    /// Every key of the preference store, whoever writes it.
    struct Keys {
        static constexpr const char* birdType = "birdType";  // text, "doves" when absent
        static constexpr const char* birdUnlocked = "birdUnlocked";  // + bird name; integer, 1 = unlocked
        static constexpr const char* totalDovesCollected = "totalDovesCollected";  // integer
        static constexpr const char* bestScore = "bestScore";  // integer
        static constexpr const char* musicEnabled = "musicEnabled";  // "true" / "false"
        static constexpr const char* sfxEnabled = "sfxEnabled";  // "true" / "false"
        static constexpr const char* highscorePlayerName = "HighscorePlayerName";  // text
        static constexpr const char* crashCount = "crashCount";  // integer, one more per run
        static constexpr const char* sessionNumber = "sessionNumber";  // integer, one more per launch
        static constexpr const char* lastScoreSubmitted = "lastScoreSubmitted";  // integer
    };

    int currentPack = 1;
    /// Level within the pack, 0 to 9; advanced by NextLevel.
    int currentLevel = 0;
    std::array<std::string, Birds::kCount> birdNames = Birds::Names();
    /// Price of each bird in collected doves, by roster index.
    std::array<int, Birds::kCount> birdThresholds = Birds::Prices();
    /// Lives on this object; made by Init, so a copy that destroyed itself has none.
    AudioSource* music = nullptr;
    /// Doves woken in the current run: the run's score.
    int doveCollectedInLevel = 0;
    /// Set once the pack's last level is finished; never cleared.
    bool shouldStartEndScreen = false;
    bool musicEnabled = true;
    bool sfxEnabled = true;
    /// Frames since a full-screen ad last covered the game, capped at 1000.
    int adLastDisplayedTimer = 0;
    /// Full music volume.
    static constexpr float musicCurrentVolume = 0.3f;
    /// The UTC day (YYYY-MM-DD) of the daily flight the level flies; empty for a normal run.
    std::string dailyFlightDate;

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

    void PlayBackgroundMusic(BackgroundMusic track);
    void EnableMusic(bool on);
    void EnableSfx(bool on);
    bool IsMusicEnabled() const { return musicEnabled; }
    bool IsSfxEnabled() const { return sfxEnabled; }

    std::string GetSelectedBird() const;
    void SelectBird(const std::string& type);
    bool IsBirdUnlocked(const std::string& name) const;
    void UnlockBird(const std::string& name);
    int GetTotalDovesCollected() const;
    void AddDovesCollected(int number);
    void RemoveDovesCollected(int number);
    int GetBestScore() const;
    void SetBestScore(int score);

    void NextLevel();
    /// "android" unless the "platform" setting says otherwise ("ios", "web").
    std::string getPlatform() const;
    /// The best score of the daily flight of `date` (YYYY-MM-DD); -1 before its first flight.
    int GetDailyBestScore(const std::string& date) const;
    /// Stores the day's best and forgets the days older than the ones kept.
    void SetDailyBestScore(const std::string& date, int score);
    /// The tint of every drop shadow in a level.
    static Color GetShadowColor() { return Color::FromBytes(77, 83, 59); }

    /// Makes the persistent game object of a scene (a second one destroys itself at creation).
    static GameController& Create(Scene& scene);

private:
    void Init();
    void LoadPreferences();
    void SetMusicVolume(float volume);
};

}  // namespace soar
