#pragma once
// The game's one persistent state object: audio switches, the bird roster, the run counters and
// the player's lasting progress in the preference store.
#include <array>
#include <string>

#include "platform/Math.h"
#include "platform/Object.h"

namespace soar {

class GameController : public BehaviourOf<GameController> {
public:
    enum class BackgroundMusic { None = 0, TitleScreen = 1, BackgroundMusic1 = 2, BackgroundMusic2 = 3, BackgroundMusic3 = 4 };

    static GameController* instance;

    int currentPack = 1;
    /// Level within the pack, 0 to 9; advanced by NextLevel.
    int currentLevel = 0;
    std::array<std::string, 13> birdNames{"doves", "chicken", "pigeon", "reindeer", "bee", "penguin", "parrot",
                                          "owl", "bat", "pelican", "pterodactyl", "helicopter", "horse"};
    /// Price of each bird in collected doves, by roster index.
    std::array<int, 13> birdThresholds{0, 20, 50, 100, 200, 300, 400, 1000, 2000, 5000, 10000, 20000, 100000};
    AudioSource* music = nullptr;
    /// Doves woken in the current run: the run's score.
    int doveCollectedInLevel = 0;
    bool shouldStartEndScreen = false;
    bool musicEnabled = true;
    bool sfxEnabled = true;
    /// Frames since a full-screen ad last covered the game, capped at 1000.
    int adLastDisplayedTimer = 0;
    static constexpr float musicCurrentVolume = 0.3f;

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
    std::string getPlatform() const;
    static Color GetShadowColor() { return Color::FromBytes(77, 83, 59); }

    /// Makes the persistent game object of a scene (a second one destroys itself at creation).
    static GameController& Create(Scene& scene);

private:
    void Init();
    void LoadPreferences();
};

}  // namespace soar
