#pragma once
// The bird store: leaf through the roster, buy a bird with collected doves, choose who leads the flock.
#include <string>

#include "platform/Object.h"
#include "platform/Resources.h"
#include "screens/Button.h"

namespace soar {

class NumberLabelComponent;
class TransitionController;

class BirdStore : public BehaviourOf<BirdStore> {
public:
    TransitionController* transition = nullptr;
    /// The select button's look while the bird on show is unlocked, and while it is locked (buy).
    SpriteArray selectStates;
    SpriteArray unlockStates;
    Button select;
    Button left;
    Button right;
    Button exit;
    /// The maker's other games; hidden on "web".
    Button quenlixButton;
    Object* illustration = nullptr;
    /// Indexed like the roster.
    SpriteArray birdIllustrations;
    NumberLabelComponent* total = nullptr;
    Object* birdLabel = nullptr;
    SpriteArray birdsLabel;
    SpriteArray birdsSilouhette;
    const Sprite* unknownLabel = nullptr;
    /// Shown when the bird on show is the selected one.
    Object* tick = nullptr;
    /// The price of the locked bird on show.
    NumberLabelComponent* doveCountForUnlocking = nullptr;
    /// Shown in place of the buy button while the bird on show is locked and too dear.
    Object* padlock = nullptr;
    /// Dove icons beside the total and the price; they follow the numbers' width.
    Object* totalIcon = nullptr;
    Object* priceIcon = nullptr;
    /// Roster index of the bird on show.
    int birdSelectedIndex = 0;
    bool goingBack = false;
    AudioSource* audio = nullptr;
    const AudioClip* selectSfx = nullptr;
    const AudioClip* noSelectSfx = nullptr;
    const AudioClip* unlockingSfx = nullptr;

    static constexpr const char* kAviaryAchievement = "achievement_unlock_the_aviary";

    void Start() override;
    void Update() override;
    /// Shows the bird at birdSelectedIndex, after holding the index to the roster; trying to move past
    /// either end plays the locked sound.
    void UpdateSelectedBird(bool withSound);
    /// Buys the bird on show when it is locked and affordable, then selects it when it is unlocked.
    void UnlockBird(const std::string& birdToUnlock);
    /// Whether the select button is up and shows the buy look.
    bool showsBuy() const;
    /// The keyboard and gamepad focus over exit and select; left and right leaf through the birds.
    ButtonFocus& focus() { return focus_; }

private:
    void UpdateButtons();
    void PlayClip(const AudioClip* clip);
    void PlaceIcons();
    void Leave();

    ButtonFocus focus_;
};

/// The "BirdStore" scene.
void BuildBirdStoreScene(Scene& scene);

}  // namespace soar
