#pragma once
// The online high-score table: ten ranks at a time from the server, a name typed on the keyboard or on
// the on-screen keys, and the best score sent under it.
#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/Object.h"
#include "screens/Button.h"

namespace soar {

class NumberLabelComponent;
class TextLabel;
class TransitionController;

class HighScoreTable : public BehaviourOf<HighScoreTable> {
public:
    static constexpr int kRows = 10;

    /// Objects of the screen underneath (the end screen's buttons and score title), hidden while the
    /// table is up and shown again when it closes.
    std::vector<Object*> hiddenWhileShown;
    /// Called when the go-back button closes the table.
    std::function<void()> onHidden;
    /// Holds everything the table draws; off while the table is hidden.
    Object* table = nullptr;
    std::array<TextLabel*, kRows> scores{};
    std::array<TextLabel*, kRows> players{};
    /// Shown just after the name of an entry the server verified from a recording of the run.
    std::array<Object*, kRows> ticks{};
    NumberLabelComponent* bestScore = nullptr;
    Button submitButton;
    Button nextButton;
    Button previousButton;
    Button goBackButton;
    /// Page k holds ranks 10k + 1 to 10k + 10.
    int scorePage = 0;
    /// The name field: tapping it opens the entry; its label shows the name being typed.
    Object* namePrompt = nullptr;
    TextLabel* namePromptLabel = nullptr;
    Object* inputFrame = nullptr;
    int maxStringLength = 12;
    std::string playerName;
    bool isFieldActive = false;
    bool oldBackSpace = false;
    AudioSource* audio = nullptr;

    /// The on-screen keys A to Z, then delete: for touch and for a pad.
    std::vector<Button> keys;
    Object* keyboard = nullptr;
    /// One line under the rows: loading, the server out of reach, what became of a submission.
    TextLabel* status = nullptr;
    /// The ranks on show, between the page buttons.
    TextLabel* pageLabel = nullptr;
    /// Pad and keyboard focus over the buttons on show, moved with the arrows to the one drawn that way.
    ButtonFocus focus;
    bool submitted = false;

    static constexpr const char* kPromptText = "TAP HERE FOR YOUR NAME";
    static constexpr const char* kLoadingText = "LOADING SCORES...";
    static constexpr const char* kUnreachableText = "SERVER CANNOT BE REACHED";
    static constexpr const char* kAlreadySentText = "THIS BEST IS ALREADY SENT";
    static constexpr const char* kSentText = "SCORE SENT";

    void Start() override;
    void Update() override;

    void ShowHighScore();
    void HideHighScore();
    bool shown() const { return table && table->activeSelf(); }

    /// `input` upper-cased, keeping only the letters A to Z in their order.
    static std::string GetFormatedStringFromInput(std::string_view input);

    /// Makes the table (hidden) in `scene`, with the HighScore client when the scene has none yet.
    static HighScoreTable& Create(Scene& scene);

private:
    void UpdateButtons();
    void UpdateHighScoreTable();
    void UpdateNameEntry();
    void UpdateFocus();
    void UpdateStatus();
    void Act(Button* b);
    void TypeLetters(std::string_view letters);
    /// The buttons on show, the first to take the focus first.
    std::vector<Button*> FocusTargets();
    void Placeholders();
    // The name field as a focus target (opens the entry).
    Button promptFocus_;
    /// What belongs to the name entry besides the field: its caption and its hint.
    std::vector<Object*> entryNotes_;
    bool started_ = false;
    bool showPending_ = false;
    /// Set when the table opens: the key or click that opened it is not one of the table's own.
    bool openingInput_ = false;
    std::string statusLine_;
};

/// The "HighScoreTable" scene: the table on its own, opened at once; going back leads to the title.
void BuildHighScoreTableScene(Scene& scene);

}  // namespace soar
