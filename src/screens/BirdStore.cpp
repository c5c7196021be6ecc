/*
 * Lets the player leaf through the birds, buy them with collected doves and choose one.
 * birdSelectedIndex is the bird on show; arrows and keys change it, and UpdateSelectedBird brings
 * it into range and redraws the art, price and buttons to match. UnlockBird both buys and selects,
 * then refreshes the same view. BuildBirdStoreScene fills in the objects and art the store works
 * with, and Leave starts a fade that Update waits for before it loads the title screen.
 */
#include "screens/BirdStore.h"

#include "core/GameController.h"
#include "core/NumberLabel.h"
#include "core/Palette.h"
#include "core/TextLabel.h"
#include "platform/Runtime.h"
#include "screens/MenuArt.h"
#include "screens/SceneNames.h"
#include "screens/TransitionController.h"
#include "services/AdsManager.h"
#include "services/GameServices.h"

namespace soar {

namespace {

bool SfxOn() { return GameController::instance && GameController::instance->sfxEnabled; }

void SetShown(Object* o, bool shown) {
    if (o) o->SetActive(shown);
}

}  // namespace

void BirdStore::Start() {
    Scene& scene = *object().scene();
    Camera& camera = scene.camera();
    // Very wide screens only: 20:9 is 2.22 and lowers the camera, which raises everything in view;
    // 16:9 is 1.78 and does not.
    if (camera.aspect() > 2.15f) camera.position.y -= 0.06f;

    Resources& res = Runtime::Get().resources();
    audio = &object().AddAudioSource();
    selectSfx = res.LoadClip("sfx/select2");
    noSelectSfx = res.LoadClip("sfx/locked");
    unlockingSfx = res.LoadClip("sfx/endlevel");

    if (transition) transition->Fade(TransitionController::State::FadeOut);
    GameController& game = *GameController::instance;
    if (total) total->SetNumber(game.GetTotalDovesCollected());

    // With the first bird already unlocked the store opens on the saved choice; a name not in the
    // list leaves the index as it was. Otherwise the first bird goes through UnlockBird, which
    // makes no sound for it.
    if (game.IsBirdUnlocked(game.birdNames[0])) {
        std::string selected = game.GetSelectedBird();
        for (std::size_t i = 0; i < game.birdNames.size(); ++i) {
            if (game.birdNames[i] == selected) {
                birdSelectedIndex = static_cast<int>(i);
                break;
            }
        }
    } else {
        UnlockBird(game.birdNames[0]);
    }
    UpdateSelectedBird(false);
    if (game.getPlatform() == "web" && quenlixButton.object) quenlixButton.object->SetActive(false);
    PlaceIcons();

    // The list holds addresses of this object's own buttons. The left and right arrows are not in
    // it because their keys act whatever is focused; index 1 starts the focus on select.
    focus_.buttons = {&exit, &select};
    if (quenlixButton.object) focus_.buttons.push_back(&quenlixButton);
    focus_.focused = 1;
    focus_.z = -8;
    focus_.Build(scene);
}

void BirdStore::Leave() {
    if (transition) transition->Fade(TransitionController::State::FadeIn);
    // Only marks the wish to leave: Update loads the title screen once the fade is over, or on its
    // next run if there is no transition.
    goingBack = true;
}

void BirdStore::Update() {
    GameController& game = *GameController::instance;
    bool idle = !transition || transition->state == TransitionController::State::None;
    if (goingBack && idle) {
        Runtime::Get().LoadScene(SceneNames::TitleScreen);
        return;
    }
    std::size_t shown = static_cast<std::size_t>(birdSelectedIndex);
    SetShown(tick, shown < game.birdNames.size() && game.GetSelectedBird() == game.birdNames[shown]);
    // Pointer presses come before the keys, so a click on exit sets goingBack and the keys below
    // are skipped in the same frame.
    UpdateButtons();

    const Input& in = Runtime::Get().input();
    if (!goingBack) {
        // Left and right are the drawn arrows' keys: they leaf through the birds wherever the focus is.
        // Up and down move the focus; Enter or the pad's A presses the focused button.
        if (in.GetKeyDown(Key::Up)) focus_.Move({0, 1});
        if (in.GetKeyDown(Key::Down)) focus_.Move({0, -1});
        const Button* focused = focus_.focused >= 0 && focus_.focused < static_cast<int>(focus_.buttons.size())
                                    ? focus_.buttons[static_cast<std::size_t>(focus_.focused)]
                                    : nullptr;
        const bool press = in.GetKeyDown(Key::Enter) || in.GetKeyDown(Key::Space);
        if (in.GetKeyDown(Key::Left)) {
            // May step to -1; UpdateSelectedBird must follow at once, since it brings the index
            // back into range before it is used on the lists.
            --birdSelectedIndex;
            UpdateSelectedBird(true);
        } else if (in.GetKeyDown(Key::Right)) {
            ++birdSelectedIndex;
            UpdateSelectedBird(true);
        } else if (press && focused == &select && select.object && select.object->activeSelf()) {
            UnlockBird(game.birdNames[static_cast<std::size_t>(birdSelectedIndex)]);
        } else if (press && focused == &exit) {
            Leave();
            PlayClip(selectSfx);
        } else if (press && focused == &quenlixButton && quenlixButton.object && quenlixButton.object->activeSelf()) {
            GameServices::OpenMoreQuenlix();
        }
    }
    if (in.GetKeyDown(Key::Back)) Leave();
    PlaceIcons();
    // The select button comes and goes with the bird on show; the mark follows it.
    focus_.Place();
}

void BirdStore::PlayClip(const AudioClip* clip) {
    if (!audio) return;
    audio->clip = clip;
    if (SfxOn()) audio->Play();
}

// Must follow each change of birdSelectedIndex. Without sound it keeps the source's present clip,
// so one that UnlockBird has just started is not replaced. It needs at least one threshold, and a
// name for each of them.
void BirdStore::UpdateSelectedBird(bool withSound) {
    GameController& game = *GameController::instance;
    const AudioClip* clip = withSound ? selectSfx : (audio ? audio->clip : nullptr);
    const int count = static_cast<int>(game.birdThresholds.size());
    if (birdSelectedIndex < 0 || birdSelectedIndex >= count) {
        // With 5 birds, stepping right from 4 gives 5 and comes back to 4; stepping left from 0
        // gives -1 and comes back to 0. Either end plays the refusing sound instead of the select
        // one.
        birdSelectedIndex = birdSelectedIndex < 0 ? 0 : count - 1;
        clip = noSelectSfx;
    }
    if (audio) audio->clip = clip;
    if (withSound && SfxOn() && audio) audio->Play();

    SetShown(padlock, false);
    SetShown(select.object, true);
    const std::size_t i = static_cast<std::size_t>(birdSelectedIndex);
    const std::string& name = game.birdNames[i];
    const bool unlocked = game.IsBirdUnlocked(name);
    auto show = [](Object* o, const SpriteArray& sprites, std::size_t k, const Sprite* fallback = nullptr) {
        if (!o || !o->renderer()) return;
        o->renderer()->sprite = k < sprites.size() ? sprites[k] : fallback;
    };
    if (unlocked) {
        show(illustration, birdIllustrations, i);
        show(birdLabel, birdsLabel, i);
    } else {
        show(illustration, birdsSilouhette, i);
        // The empty list puts index 0 out of range, which forces the fallback: a locked bird keeps
        // its name hidden.
        show(birdLabel, {}, 0, unknownLabel);
        // Exactly the price is enough: at a threshold of 50, 49 doves show the padlock and 50
        // leave the button.
        if (game.GetTotalDovesCollected() < game.birdThresholds[i]) {
            SetShown(padlock, true);
            SetShown(select.object, false);
        }
    }
    if (doveCountForUnlocking) {
        doveCountForUnlocking->object().SetActive(!unlocked);
        if (!unlocked) doveCountForUnlocking->SetNumber(game.birdThresholds[i]);
    }
    SetShown(priceIcon, !unlocked);
}

// A locked bird with select still active is one the player can afford, because UpdateSelectedBird
// hides the button otherwise.
bool BirdStore::showsBuy() const {
    GameController& game = *GameController::instance;
    return select.object && select.object->activeSelf() &&
           !game.IsBirdUnlocked(game.birdNames[static_cast<std::size_t>(birdSelectedIndex)]);
}

void BirdStore::UpdateButtons() {
    GameController& game = *GameController::instance;
    const bool unlocked = game.IsBirdUnlocked(game.birdNames[static_cast<std::size_t>(birdSelectedIndex)]);
    select.frames = unlocked ? selectStates : unlockStates;
    Button* order[] = {&select, &left, &right, &exit};
    for (Button* b : order) {
        if (!b->object || !b->object->activeInHierarchy()) continue;
        // The order matters: UpdatePointer still runs for each visible button while the scene
        // fades, but its press is then dropped.
        if (!b->UpdatePointer() || goingBack) continue;
        if (b == &select) {
            UnlockBird(game.birdNames[static_cast<std::size_t>(birdSelectedIndex)]);
        } else if (b == &left || b == &right) {
            birdSelectedIndex += b == &left ? -1 : 1;
            UpdateSelectedBird(true);
        } else {
            Leave();
            PlayClip(selectSfx);
        }
    }
    if (quenlixButton.object && quenlixButton.object->activeInHierarchy() && quenlixButton.UpdatePointer())
        GameServices::OpenMoreQuenlix();
}

// The price is looked up by birdSelectedIndex, not by the name, so the index must already point to
// the bird passed in. An owned bird is just selected, at no cost. A locked one priced at 100 is
// bought and selected with 120 doves; with 80 nothing is taken and the refusing sound plays.
void BirdStore::UnlockBird(const std::string& birdToUnlock) {
    GameController& game = *GameController::instance;
    bool quiet = birdToUnlock == game.birdNames[0];
    const int price = game.birdThresholds[static_cast<std::size_t>(birdSelectedIndex)];
    if (game.GetTotalDovesCollected() >= price && !game.IsBirdUnlocked(birdToUnlock)) {
        game.UnlockBird(birdToUnlock);
        game.RemoveDovesCollected(price);
        if (SfxOn() && !quiet) {
            PlayClip(unlockingSfx);
            // Keeps the select sound below from replacing the unlocking one on the shared source.
            quiet = true;
        }
        if (birdToUnlock != game.birdNames[0]) GameServices::ReportAchievement(kAviaryAchievement);
    }
    const AudioClip* clip = noSelectSfx;
    if (game.IsBirdUnlocked(birdToUnlock)) {
        game.SelectBird(birdToUnlock);
        clip = selectSfx;
    }
    if (!quiet) PlayClip(clip);
    UpdateSelectedBird(false);
    if (total) total->SetNumber(game.GetTotalDovesCollected());
}

void BirdStore::PlaceIcons() {
    // The dove icon stands just left of each number, however many digits it has.
    auto place = [](Object* icon, NumberLabelComponent* n) {
        if (!icon || !n) return;
        // Half the label's size reaches the number's left edge: at x 0.06 with a size of 0.2 the
        // icon goes to -0.13.
        Vec3 p = n->object().position();
        icon->setPosition({p.x - n->labelSize * 0.5f - 0.09f, p.y - 0.055f, p.z});
    };
    place(totalIcon, total);
    place(priceIcon, doveCountForUnlocking);
}

// The scene -------------------------------------------------------------------------------------

namespace {

using shade::kLight;
using shade::kMid;

Object& Decor(Scene& scene, const char* name, const std::string& sprite, Vec3 at) {
    return menu::SpriteObject(scene, name, Runtime::Get().resources().GetSprite(sprite), at);
}

Button MakeButton(Scene& scene, const char* name, const std::string& sprites, Vec3 at) {
    SpriteArray frames = Runtime::Get().resources().GetSprites(sprites);
    return menu::ButtonOn(Decor(scene, name, sprites + "_0", at), frames);
}

}  // namespace

void BuildBirdStoreScene(Scene& scene) {
    Resources& res = Runtime::Get().resources();
    scene.camera().orthographicSize = 1.2f;
    scene.camera().position = {0, 0, -10};
    scene.camera().backgroundColor = kMid;
    GameController::Create(scene);
    AdsManager::Create(scene);

    // A larger z is further from the camera at -10: stars at 6, the moon at 5 and clouds at 4
    // stand behind the portrait at 1, and the tick at -1 lies over the bird.
    Decor(scene, "Decoration", "moon", {1.55f, 0.8f, 5});
    Decor(scene, "Decoration", "stars_3", {-1.6f, 0.55f, 6});
    Decor(scene, "Decoration", "stars_2", {1.4f, -0.3f, 6});
    Decor(scene, "Decoration", "background_clouds_5", {-1.3f, -0.75f, 4});
    Decor(scene, "Decoration", "background_clouds_2", {1.25f, 0.35f, 4});

    Object& title = Decor(scene, "Title", "store_title", {0, 1.0f, 0});
    title.setLocalScale({2, 2, 1});

    auto& store = scene.CreateObject("BirdStore").AddBehaviour<BirdStore>();
    auto number = [&](const char* name, Vec3 at) {
        Object& o = scene.CreateObject(name);
        o.setPosition(at);
        return &o.AddBehaviour<NumberLabelComponent>();
    };
    store.total = number("Total", {0.06f, 0.8f, 0});
    store.totalIcon = &Decor(scene, "TotalIcon", "store_dove_icon", {-0.1f, 0.75f, 0});

    Decor(scene, "Portrait", "store_portrait", {0, 0.18f, 1});
    store.illustration = &Decor(scene, "Illustration", "store_bird_doves", {0, 0.18f, 0});
    store.tick = &Decor(scene, "Tick", "store_tick", {0.36f, 0.54f, -1});
    store.birdLabel = &Decor(scene, "BirdLabel", "store_plate_doves", {0, -0.36f, 0});
    store.doveCountForUnlocking = number("Price", {0.06f, -0.5f, 0});
    store.priceIcon = &Decor(scene, "PriceIcon", "store_dove_icon", {-0.1f, -0.55f, 0});
    // Shares its place with the select button; UpdateSelectedBird shows one or the other.
    store.padlock = &Decor(scene, "Padlock", "store_padlock", {0, -0.82f, 0});
    store.padlock->setLocalScale({2, 2, 1});

    // These lists are read with the same index as the game's birdNames and birdThresholds, so
    // Birds::Names must give the birds in that same order.
    for (const std::string& name : Birds::Names()) {
        store.birdIllustrations.push_back(res.GetSprite("store_bird_" + name));
        store.birdsSilouhette.push_back(res.GetSprite("store_silhouette_" + name));
        store.birdsLabel.push_back(res.GetSprite("store_plate_" + name));
    }
    store.unknownLabel = res.GetSprite("store_plate_unknown");
    store.selectStates = res.GetSprites("store_select");
    store.unlockStates = res.GetSprites("store_buy");
    store.select = MakeButton(scene, "Select", "store_select", {0, -0.82f, 0});
    store.left = MakeButton(scene, "Left", "store_left", {-0.8f, 0.18f, 0});
    store.right = MakeButton(scene, "Right", "store_right", {0.8f, 0.18f, 0});
    // The view's top-left corner: this scene's camera, before it is the one on screen.
    const float s = scene.camera().orthographicSize;
    // On a screen of 1600 by 800 this is 2.4, which puts the button at x -2.16 and y 1.0.
    const float halfWidth = s * static_cast<float>(Screen::width()) / static_cast<float>(Screen::height());
    store.exit = MakeButton(scene, "Exit", "store_back", {-halfWidth + 0.24f, s - 0.2f, 0});

    Object& hint = scene.CreateObject("Hint");
    hint.setPosition({0, -1.02f, 0});
    auto& words = hint.AddBehaviour<TextLabel>();
    words.alignment = TextLabel::Alignment::Center;
    words.color = kLight;
    words.text = "the next run's flock follows the bird you choose";

    // Without it Start skips the opening fade and Leave has none to wait for.
    store.transition = &TransitionController::Create(scene);
}

}  // namespace soar
