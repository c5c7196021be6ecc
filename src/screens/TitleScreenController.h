#pragma once
// The title screen: play, the bird store, the cog to the credits, a drop-down of the games service's
// buttons, a bubble when a bird can be bought, and a button to the maker's other game.
#include <memory>
#include <vector>

#include "platform/Object.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"
#include "screens/Button.h"
#include "screens/MenuArt.h"

namespace soar {

class TransitionController;

class TitleScreenController : public BehaviourOf<TitleScreenController> {
public:
    enum class DropDownItemType {
        MoreQuenlix = 0,
        GameCenter = 1,
        Facebook = 2,
        Twitter = 3,
        Share = 4,
        Achievements = 5,
        GooglePlus = 6,
        /// Flies today's daily flight.
        Daily = 7
    };

    struct DropDownItem {
        Object* gameObject = nullptr;
        Vec3 target;
        /// [0] at rest, [1] pressed.
        SpriteArray states;
        DropDownItemType type = DropDownItemType::MoreQuenlix;
    };

    TransitionController* transition = nullptr;
    Object* cog = nullptr;
    SpriteArray cogStates;
    Object* dropdown = nullptr;
    SpriteArray dropdownStates;
    Object* gamecenter = nullptr;
    SpriteArray gamecenterStates;
    Object* achievements = nullptr;
    SpriteArray achievementsStates;
    Object* moreQuenlix = nullptr;
    SpriteArray moreQuenlixStates;
    /// The last item of the column: the daily flight.
    Object* daily = nullptr;
    SpriteArray dailyStates;
    Object* playButton = nullptr;
    SpriteArray playFrames;
    /// Leads to the bird store.
    Object* leaderboardButton = nullptr;
    SpriteArray leaderboardFrames;
    /// The maker's other game.
    Object* gameboyButton = nullptr;
    SpriteArray gameboyFrames;
    Object* loadingIndicator = nullptr;
    /// Shown when some bird is affordable and still locked.
    Object* notificationBubble = nullptr;
    Object* quenlixCopyright = nullptr;

    bool starting = false;
    bool goingToStore = false;
    bool goingToCredits = false;
    /// Top of the list first.
    std::vector<DropDownItem> dropDownItems;
    bool dropdownEnabled = false;
    /// Share of the remaining distance an item covers per frame.
    float dropdownVelocity = 0.5f;
    std::shared_ptr<AsyncOperation> asyncOp;
    AudioSource* audio = nullptr;

    static constexpr float kWideAspect = 2.15f;

    void Start() override;
    void Update() override;
    void OnDestroy() override;

    void UpdateButtons();
    void UpdateCogButton();
    void UpdateDropdownButton();
    void ChangeDropDownState();
    void UpdateDropDownButtons();
    /// Watches the level's background load until it is done.
    Routine LoadLevel();
    void Quit();

    /// Whether a bird from the second on is still locked while the dove total covers its price.
    static bool ShouldShowUnlockBubble();
    /// The keyboard and gamepad focus over the screen's buttons.
    const ButtonFocus& focus() const { return focus_; }
    ButtonFocus& focus() { return focus_; }

    /// The screen with its art, for the scene table.
    static void BuildScene(Scene& scene);

private:
    void Layout();
    void PressPlay();
    /// Starts a run: the daily flight of `dailyDate`, or a normal one for none.
    void StartRun(const std::string& dailyDate);
    void PressStore();
    void PressLink();
    void PressCog();
    void PressItem(DropDownItemType type);
    /// The buttons the focus walks over: those shown now.
    void UpdateFocus();

    Button play_, store_, link_, cog_, dropdown_;
    std::vector<Button> items_;
    ButtonFocus focus_;
    std::vector<Button*> focusOrder_;
    bool panelWasUp_ = false;
    bool loadLogged_ = false;
    void LogLoaded();
};

}  // namespace soar
