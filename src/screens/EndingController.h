#pragma once
// The panel that closes a run: it saves the run's results, reports them to the games service and
// slides down over a darkening overlay with play-again, share, leaderboard and shop buttons.
#include <string>
#include <vector>

#include "platform/Math.h"
#include "platform/Object.h"
#include "platform/Resources.h"
#include "screens/Button.h"

namespace soar {

class HighScoreTable;
class LevelController;
class NumberLabelComponent;
class TextLabel;

class EndingController : public BehaviourOf<EndingController> {
public:
    LevelController* level = nullptr;
    Object* overlay = nullptr;
    NumberLabelComponent* score = nullptr;
    NumberLabelComponent* bestScore = nullptr;
    NumberLabelComponent* totalDoveCount = nullptr;
    Object* bestNewScore = nullptr;
    Object* bestLabel = nullptr;
    /// The "TOTAL" caption beside the dove total.
    Object* totalLabel = nullptr;
    /// The online table of the web layout, opened by the leaderboard button there; none elsewhere.
    HighScoreTable* highScore = nullptr;
    /// The panel's "SCORE" caption, hidden while the online table is up.
    Object* scoreTitle = nullptr;
    /// Names the daily flight and its day on a daily run's panel; hidden on a normal run.
    TextLabel* dailyCaption = nullptr;
    Button playButton, largePlayButton, shareButton, twitterButton, facebookButton, leaderboardButton, shopButton,
        webBarButton, playStoreButton, itunesButton, quenlixButton;
    Object* mobileBar = nullptr;
    Object* gameCenterObject = nullptr;
    std::vector<TextLabel*> leaderboardPlayersLabel;
    std::vector<TextLabel*> leaderboardRankLabel;
    Object* labelBackground = nullptr;
    Object* notificationBubble = nullptr;
    Vec3 target{0, 0, 2.5f};
    Vec3 offset{0, 8, 2.5f};
    std::vector<std::string> leaderboardPlayers;
    std::vector<std::string> leaderboardRanks;
    AudioSource* audio = nullptr;
    const AudioClip* newBestScoreSfx = nullptr;
    const AudioClip* appearingSfx = nullptr;
    const AudioClip* selectSfx = nullptr;
    bool newBestScoreSoundPlayed = false;
    /// ShowEnding has run; it runs once per run.
    bool shown = false;

    /// Keyboard and gamepad focus over the shown buttons.
    ButtonFocus focus;
    /// The overlay's alpha, eased towards 0.8.
    float overlayAlpha = 0;

    static constexpr const char* kLeaderboard = "leaderboard_soarloop_leaderboard";
    /// Stands in the best box of a replay's panel, in place of "BEST".
    static constexpr const char* kReplayCaption = "REPLAY";

    void Update() override;
    void OnDestroy() override;

    /// Shows and fills the panel; once per run.
    void ShowEnding();
    /// The friends' leaderboard as JSON: {"players": [{"alias", "score", "isLocalPlayer"}, …]}.
    void FriendsRetrieved(const std::string& message);
    void AddFriend(const std::string& text) { leaderboardPlayers.push_back(text); }
    void AddRank(const std::string& text) { leaderboardRanks.push_back(text); }
    void UpdateButtons();
    /// The online table is open over the panel.
    bool TableUp() const;

    /// What the share buttons send for a run of `doves`.
    static std::string ShareMessage(int doves);
    /// The web build asks its hosting page to open an address; here the system's opener stands in.
    static void OpenExternalURL(const std::string& url);

    /// The hidden panel of a level scene, with its art, buttons and labels.
    static EndingController& Create(Scene& scene, LevelController& level);

private:
    /// Keeps this run's recording as the best one (of its day, for a daily flight).
    void KeepRecording(int n);
    void Act(int index);
    void Slide();
    void OpenTable();
    std::vector<Button*> ordered();
};

}  // namespace soar
