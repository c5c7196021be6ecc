/*
 * Shows a paged online ranking beside a name entry with on-screen keys, and sends the player's
 * best score under the typed name. While the table is shown, Update handles pointer presses first,
 * then replies flagged by the HighScore service, then typing, focus and the status line. Pointer
 * and focus presses both end in Act. Nothing waits for the service: a page holds placeholders
 * until its rows arrive. ShowHighScore and HideHighScore open and close the view, and
 * BuildHighScoreTableScene hosts it as a screen that leads back to the title.
 */
#include "screens/HighScoreTable.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "core/GameController.h"
#include "core/NumberLabel.h"
#include "core/Palette.h"
#include "core/TextLabel.h"
#include "platform/Preferences.h"
#include "platform/Runtime.h"
#include "screens/MenuArt.h"
#include "screens/SceneNames.h"
#include "screens/TransitionController.h"
#include "services/AdsManager.h"
#include "services/HighScore.h"

namespace soar {

namespace {

using shade::kLight;
using shade::kMid;
using shade::kDark;
using shade::kBlack;

// The order is shared by Create, which picks each key's art from it, and Act, which turns a key's
// index back into its letter.
constexpr const char* kLetters = "ABCDEFGHIJKLMNOPQRSTUVWXYZ";
// The 26 letters and the delete key fill three rows of nine; delete, at index 26, ends the last
// row.
constexpr int kKeysPerRow = 9;
// The table draws its pieces at -2 from its root; the focus mark half a unit nearer.
constexpr float kFocusDepth = -2.5f;
// A verified entry's tick: three pixels after the name, its middle on the capitals' middle.
constexpr float kTickGap = 0.03f;
constexpr float kTickDrop = -0.04f;

}  // namespace

// Keeps only A to Z, raising a to z and dropping digits, spaces and bytes outside ASCII: "Jo-3 b"
// gives "JOB". The result can be empty.
std::string HighScoreTable::GetFormatedStringFromInput(std::string_view input) {
    std::string out;
    for (char c : input) {
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        if (c >= 'A' && c <= 'Z') out += c;
    }
    return out;
}

// started_ must be set before the call, or ShowHighScore would only postpone itself again.
void HighScoreTable::Start() {
    started_ = true;
    if (showPending_) {
        showPending_ = false;
        ShowHighScore();
    }
}

void HighScoreTable::ShowHighScore() {
    if (!started_) {
        // Called while the scene is being built: open once every object of it exists.
        showPending_ = true;
        return;
    }
    // HideHighScore switches all of these on again without recalling which were on before.
    for (Object* o : hiddenWhileShown)
        if (o) o->SetActive(false);
    if (table) table->SetActive(true);
    Placeholders();
    for (int i = 0; i < kRows; ++i) players[static_cast<std::size_t>(i)]->SetText(std::to_string(i + 1) + ". ...");
    playerName = Runtime::Get().preferences().GetString(GameController::Keys::highscorePlayerName, "");
    if (static_cast<int>(playerName.size()) > maxStringLength)
        playerName.resize(static_cast<std::size_t>(maxStringLength));
    playerName = GetFormatedStringFromInput(playerName);
    // A remembered name counts as a field in use. Otherwise deleting its last letter would close
    // the keyboard.
    if (!playerName.empty()) isFieldActive = true;
    statusLine_.clear();
    if (HighScore::instance) HighScore::instance->Retrieve(1);
    if (bestScore && GameController::instance) bestScore->SetNumber(GameController::instance->GetBestScore());
    if (!audio) {
        audio = &object().AddAudioSource();
        audio->clip = Runtime::Get().resources().LoadClip("sfx/select2");
    }
    // The mark stands in front of the rows wherever the table has been put.
    if (table) focus.z = table->position().z + kFocusDepth;
    if (!focus.built()) focus.Build(*object().scene());
    // Drops the button list of an earlier opening; UpdateFocus fills it anew on the first full
    // frame.
    focus.buttons.clear();
    openingInput_ = true;
}

// The callback comes last, so it finds the view off and the focus gone. This can run inside
// Update, through Act, which is why Update asks shown() again after the buttons.
void HighScoreTable::HideHighScore() {
    if (table) table->SetActive(false);
    for (Object* o : hiddenWhileShown)
        if (o) o->SetActive(true);
    if (focus.built()) focus.Destroy();
    if (onHidden) onHidden();
}

// Ranks are counted from the page: on page 2 the first row reads "21. ..." and the page label
// "21-30". Ticks go off too, so none stays beside another page's name.
void HighScoreTable::Placeholders() {
    for (int i = 0; i < kRows; ++i) {
        auto k = static_cast<std::size_t>(i);
        if (players[k]) players[k]->SetText(std::to_string(scorePage * 10 + i + 1) + ". ...");
        if (scores[k]) scores[k]->SetText("...");
        if (ticks[k]) ticks[k]->SetActive(false);
    }
    if (pageLabel) pageLabel->SetText(std::to_string(scorePage * 10 + 1) + "-" + std::to_string(scorePage * 10 + 10));
}

// Needs a live HighScore::instance, which Update checks first. Resetting to placeholders before
// filling leaves dots in the rows a short reply doesn't reach, and entries beyond kRows are
// ignored.
void HighScoreTable::UpdateHighScoreTable() {
    Placeholders();
    const auto& entries = HighScore::instance->highScores;
    for (std::size_t i = 0; i < entries.size() && i < kRows; ++i) {
        std::string name = entries[i].userName;
        for (char& c : name)
            if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
        players[i]->SetText(std::to_string(entries[i].rank) + ". " + name);
        scores[i]->SetText(std::to_string(entries[i].value));
        if (ticks[i] && entries[i].verified) {
            // Measured after SetText, since the tick's place depends on the name's width. Label
            // and tick share a parent, so the label's local position serves for both.
            const Vec3 at = players[i]->object().localPosition();
            ticks[i]->setLocalPosition({at.x + players[i]->Width() + kTickGap, at.y + kTickDrop, at.z});
            ticks[i]->SetActive(true);
        }
    }
}

void HighScoreTable::Update() {
    if (!shown()) return;
    // The press that opened the table, still down in this frame, would also press the table's first button.
    if (std::exchange(openingInput_, false)) {
        UpdateStatus();
        return;
    }
    UpdateButtons();
    if (!shown()) return;
    HighScore* hs = HighScore::instance;
    // Fetches the current page again after a submission, so that the rows can take in the new
    // entry. Clearing the flag makes this happen once per submission.
    if (hs && hs->isSubmitted) {
        if (hs->lastError.empty()) statusLine_ = kSentText;
        hs->Retrieve(scorePage * 10 + 1);
        hs->isSubmitted = false;
    }
    if (hs && hs->isLoaded) {
        UpdateHighScoreTable();
        hs->isLoaded = false;
    }
    UpdateNameEntry();
    UpdateFocus();
    UpdateStatus();
}

// A missing service or an error outranks loading, and loading outranks statusLine_. The stored
// line isn't lost meanwhile: after a submission the sent text appears once the reload has
// finished.
void HighScoreTable::UpdateStatus() {
    if (!status) return;
    HighScore* hs = HighScore::instance;
    std::string line = statusLine_;
    if (!hs || !hs->lastError.empty()) line = kUnreachableText;
    else if (hs->pendingRequests() > 0) line = kLoadingText;
    status->SetText(line);
}

// Takes letters from both the real and the on-screen keyboard. Filtering before the cut keeps
// dropped characters from using up room: at a limit of 12, ten letters plus "AB-C" end in "AB".
void HighScoreTable::TypeLetters(std::string_view letters) {
    playerName += GetFormatedStringFromInput(letters);
    if (static_cast<int>(playerName.size()) > maxStringLength)
        playerName.resize(static_cast<std::size_t>(maxStringLength));
}

void HighScoreTable::UpdateNameEntry() {
    const Input& in = Runtime::Get().input();
    // False once a name has been sent, as Act switches the prompt off; from then on typing changes
    // nothing, though playerName is still filled.
    const bool entryUp = namePrompt && namePrompt->activeInHierarchy();
    // The field is closed until the prompt is pressed. The press only sets the flag, so the
    // keyboard appears and typing counts from the next frame.
    if (!isFieldActive && playerName.empty()) {
        if (entryUp && Button::ReadPointer().pressed) {
            Vec2 p = Button::PointerWorld();
            for (auto& c : namePrompt->colliders())
                if (c->OverlapPoint(p)) isFieldActive = true;
        }
        if (keyboard) keyboard->SetActive(false);
        return;
    }
    if (keyboard) keyboard->SetActive(entryUp);
    const bool backspace = in.GetKey(Key::Backspace);
    // Acts on the change from up to down, so holding Backspace removes a single letter. Text
    // arriving in that same frame is passed over.
    if (entryUp && backspace && !oldBackSpace && !playerName.empty()) playerName.pop_back();
    else if (entryUp) TypeLetters(in.textTyped());
    oldBackSpace = backspace;
    if (namePromptLabel) {
        // Half a second on, half a second off: at 3.2 s the floor is 6 and the cursor shows, at
        // 3.6 s it is 7 and it doesn't. The cursor is a small "l", which can't be mistaken for
        // input because names hold capitals only.
        const bool cursor = static_cast<long>(std::floor(Time::time() * 2)) % 2 == 0;
        namePromptLabel->SetText(playerName + (cursor && entryUp ? "l" : ""));
    }
}

// Buttons are told apart by address, so b must be one of the members named here or an element of
// keys; the last branch subtracts keys.data() from whatever is left.
void HighScoreTable::Act(Button* b) {
    if (b == &submitButton) {
        GameController& game = *GameController::instance;
        Preferences& prefs = Runtime::Get().preferences();
        const int best = game.GetBestScore();
        if (prefs.GetInt(GameController::Keys::lastScoreSubmitted, 0) >= best) statusLine_ = kAlreadySentText;
        if (HighScore::instance) HighScore::instance->Submit(playerName, best, 0);
        // The entry goes whole: a caption asking for a name over nothing would ask again.
        for (Object* o : {submitButton.object, inputFrame, namePrompt, keyboard})
            if (o) o->SetActive(false);
        for (Object* o : entryNotes_) o->SetActive(false);
        submitted = true;
        // The name is stored only on submission, so letters typed and then abandoned are not
        // remembered.
        prefs.SetString(GameController::Keys::highscorePlayerName, playerName);
        prefs.Save();
    } else if (b == &nextButton) {
        // Pages count from 0 and ranks from 1: moving from page 0 to page 1 requests entries from
        // rank 11.
        ++scorePage;
        Placeholders();
        if (HighScore::instance) HighScore::instance->Retrieve(scorePage * 10 + 1);
    } else if (b == &previousButton) {
        if (scorePage > 0) {
            --scorePage;
            Placeholders();
            if (HighScore::instance) HighScore::instance->Retrieve(scorePage * 10 + 1);
        }
    } else if (b == &goBackButton) {
        HideHighScore();
    } else if (b == &promptFocus_) {
        isFieldActive = true;
    } else {
        // An on-screen key: the last one deletes.
        auto k = static_cast<std::size_t>(b - keys.data());
        if (k < 26) TypeLetters(std::string(1, kLetters[k]));
        else if (!playerName.empty()) playerName.pop_back();
    }
}

// At most one button acts per frame. Returning right after Act also matters because the go-back
// button may just have hidden the table.
void HighScoreTable::UpdateButtons() {
    Button* order[] = {&submitButton, &nextButton, &previousButton, &goBackButton};
    for (Button* b : order) {
        if (!b->object || !b->object->activeInHierarchy() || !b->object->renderer()) continue;
        if (b->UpdatePointer()) {
            Act(b);
            Button::PlayClick(audio);
            return;
        }
        // A pointer held or let go over one of these buttons stops here, so it can't reach the
        // keys as well.
        if (b->IsUnderPointer() && (Button::ReadPointer().held || Button::ReadPointer().released)) return;
    }
    if (!keyboard || !keyboard->activeInHierarchy()) return;
    for (Button& k : keys) {
        if (k.UpdatePointer()) {
            Act(&k);
            Button::PlayClick(audio);
            return;
        }
    }
}

// The returned pointers lead to members and to elements of keys, so they stay the same from frame
// to frame and the focus can recognise its button.
std::vector<Button*> HighScoreTable::FocusTargets() {
    std::vector<Button*> targets;
    promptFocus_ = Button(inputFrame, {});
    const bool entryUp = namePrompt && namePrompt->activeInHierarchy();
    // The same condition under which UpdateNameEntry keeps the keyboard closed; once the field is
    // open, the keys take the prompt's place.
    if (entryUp && !isFieldActive && playerName.empty()) targets.push_back(&promptFocus_);
    if (keyboard && keyboard->activeInHierarchy())
        for (Button& k : keys) targets.push_back(&k);
    for (Button* b : {&submitButton, &previousButton, &nextButton, &goBackButton})
        if (b->object && b->object->activeInHierarchy()) targets.push_back(b);
    return targets;
}

void HighScoreTable::UpdateFocus() {
    if (!focus.built() || !shown()) return;
    const Input& in = Runtime::Get().input();
    // The focus stays on its button while others come and go; the sent name's submit button hands it to
    // the button drawn nearest.
    focus.SetButtons(FocusTargets());
    // Letters typed on a keyboard also arrive as key presses (A and D steer, Space acts): a frame
    // that brought text is typing, not moving the focus.
    const bool typing = !in.textTyped().empty();
    if (!typing) {
        if (in.GetKeyDown(Key::Left)) focus.Move({-1, 0});
        if (in.GetKeyDown(Key::Right)) focus.Move({1, 0});
        if (in.GetKeyDown(Key::Up)) focus.Move({0, 1});
        if (in.GetKeyDown(Key::Down)) focus.Move({0, -1});
    }
    // Read after the moves, so an arrow and Enter in one frame act on the newly focused button.
    Button* b = focus.buttons.empty() ? nullptr : focus.buttons[static_cast<std::size_t>(focus.focused)];
    // Placed before Act, since going back destroys the focus.
    focus.Place();
    if (b && !typing && (in.GetKeyDown(Key::Enter) || in.GetKeyDown(Key::Space))) {
        Act(b);
        Button::PlayClick(audio);
    }
}

// The table's objects ------------------------------------------------------------------------------

namespace {

// The position isn't relative to the parent, so Create can give nested pieces, such as the keys,
// the same coordinates as the rest. An empty sprite name makes an object without a renderer.
Object& Child(Object& parent, const char* name, const std::string& sprite, Vec3 at) {
    Object& o = parent.CreateChild(name);
    o.setPosition(at);
    if (!sprite.empty()) o.AddSpriteRenderer(Runtime::Get().resources().GetSprite(sprite));
    return o;
}

TextLabel& Label(Object& parent, const char* name, Vec3 at, Color colour,
                 TextLabel::Alignment alignment = TextLabel::Alignment::Left, const std::string& text = "") {
    Object& o = Child(parent, name, "", at);
    auto& label = o.AddBehaviour<TextLabel>();
    label.alignment = alignment;
    label.color = colour;
    label.text = text;
    return label;
}

// The object starts with the frame ending in "_0", and the button gets the whole set of frames.
Button MakeButton(Object& parent, const char* name, const std::string& sprites, Vec3 at) {
    SpriteArray frames = Runtime::Get().resources().GetSprites(sprites);
    return menu::ButtonOn(Child(parent, name, sprites + "_0", at), frames);
}

}  // namespace

HighScoreTable& HighScoreTable::Create(Scene& scene) {
    if (!HighScore::instance) scene.CreateObject("HighScore").AddBehaviour<HighScore>();
    Object& owner = scene.CreateObject("HighScoreTable");
    auto& t = owner.AddBehaviour<HighScoreTable>();
    // The view is separate from the object carrying the behaviour. Switching the view off
    // therefore leaves Start and Update running, which a postponed opening relies on.
    Object& root = scene.CreateObject("HighScoreTableView");
    t.table = &root;

    // The table on the left, the name and its keys on the right; everything in front of the screen
    // underneath.
    const float z = -2;
    const Vec3 panel{-1.04f, -0.02f, z + 0.5f};
    Child(root, "Panel", "table_panel", panel);
    const float top = panel.y + 1.02f, leftX = panel.x - 0.9f, rightX = panel.x + 0.9f;
    for (int i = 0; i < kRows; ++i) {
        // Offsets are in pixels, a hundred to the unit. With top at 1.00, the first row lies at
        // 0.70 and the second at 0.57.
        float y = top - (30 + 13 * i) / 100.f;
        auto k = static_cast<std::size_t>(i);
        t.players[k] = &Label(root, "Player", {leftX, y, z}, kBlack);
        t.scores[k] = &Label(root, "Score", {rightX, y, z}, kBlack, TextLabel::Alignment::Right);
        t.ticks[k] = &Child(root, "Tick", "table_tick", {leftX, y, z});
        t.ticks[k]->SetActive(false);
    }
    t.status = &Label(root, "Status", {panel.x, top - 1.6f, z}, kDark, TextLabel::Alignment::Center);
    const float pageY = top - 1.9f;
    t.previousButton = MakeButton(root, "Previous", "table_previous", {leftX + 0.12f, pageY, z});
    t.nextButton = MakeButton(root, "Next", "table_next", {rightX - 0.12f, pageY, z});
    t.pageLabel = &Label(root, "Page", {panel.x, pageY + 0.04f, z}, kBlack, TextLabel::Alignment::Center);

    const float column = 1.04f;
    Label(root, "BestCaption", {column - 0.14f, 0.98f, z}, kBlack, TextLabel::Alignment::Right, "BEST");
    Object& best = Child(root, "Best", "", {column + 0.02f, 1.0f, z});
    t.bestScore = &best.AddBehaviour<NumberLabelComponent>();
    t.bestScore->alignment = TextLabel::Alignment::Left;

    t.entryNotes_.push_back(
        &Label(root, "NameCaption", {column, 0.8f, z}, kLight, TextLabel::Alignment::Center, "YOUR NAME").object());
    t.inputFrame = &Child(root, "Prompt", "table_name_field", {column, 0.58f, z + 0.1f});
    t.namePrompt = &Child(root, "NamePrompt", "", {column, 0.58f, z});
    // Only an area to press: UpdateNameEntry tests this collider, while the visible frame is
    // inputFrame.
    t.namePrompt->AddBoxCollider({1.5f, 0.2f});
    Object& text = Child(*t.namePrompt, "NameText", "", {column - 0.68f, 0.63f, z});
    t.namePromptLabel = &text.AddBehaviour<TextLabel>();
    t.namePromptLabel->color = kBlack;
    t.namePromptLabel->text = kPromptText;

    t.keyboard = &Child(root, "Keyboard", "", {0, 0, z});
    const float pitch = 0.18f;
    for (int i = 0; i < 27; ++i) {
        int row = i / kKeysPerRow, col = i % kKeysPerRow;
        // Centres the nine columns on the right-hand side: column 0 lands at 1.04 - 4 * 0.18 =
        // 0.32 and column 8 at 1.76.
        float x = column + (col - (kKeysPerRow - 1) / 2.f) * pitch;
        float y = 0.3f - row * pitch;
        std::string sprites = i < 26 ? std::string("key_") + kLetters[i] : "key_DEL";
        if (i == 26) x += 0.08f;
        // Cutting "key_" off the sprite name gives object names such as "KeyA". Focus and Act use
        // addresses inside keys, so it must not grow after this loop.
        t.keys.push_back(MakeButton(*t.keyboard, ("Key" + sprites.substr(4)).c_str(), sprites, {x, y, z}));
    }
    t.keyboard->SetActive(false);
    t.submitButton = MakeButton(root, "Submit", "table_submit", {column, -0.36f, z});
    t.goBackButton = MakeButton(root, "GoBack", "table_back", {column, pageY, z});
    t.entryNotes_.push_back(
        &Label(root, "Hint", {column, -0.62f, z}, kLight, TextLabel::Alignment::Center, "letters only, up to 12")
             .object());

    t.focus.z = kFocusDepth;
    root.SetActive(false);
    return t;
}

// The table on its own, over the night sky.
void BuildHighScoreTableScene(Scene& scene) {
    Resources& res = Runtime::Get().resources();
    scene.camera().orthographicSize = 1.2f;
    scene.camera().position = {0, 0, -10};
    scene.camera().backgroundColor = kMid;
    GameController::Create(scene);
    AdsManager::Create(scene);
    auto decoration = [&](const char* sprite, Vec3 at) {
        Object& o = scene.CreateObject(sprite);
        o.setPosition(at);
        o.AddSpriteRenderer(res.GetSprite(sprite));
    };
    decoration("moon", {1.85f, -0.92f, 5});
    decoration("background_clouds_5", {1.6f, -1.0f, 4});

    auto& transition = TransitionController::Create(scene);
    HighScoreTable& table = HighScoreTable::Create(scene);
    // Opens the table when the scene starts and leaves for the title once it is hidden. The
    // go-back button and the Back key both just hide the table, so the check on shown() covers
    // either way out, and leaving makes the closing fade start once.
    struct Leave : BehaviourOf<Leave> {
        TransitionController* transition = nullptr;
        HighScoreTable* table = nullptr;
        bool leaving = false;
        void Start() override {
            transition->Fade(TransitionController::State::FadeOut);
            table->ShowHighScore();
        }
        void Update() override {
            if (!leaving && !table->shown()) {
                transition->Fade(TransitionController::State::FadeIn);
                leaving = true;
            }
            if (Runtime::Get().input().GetKeyDown(Key::Back) && !leaving) {
                table->HideHighScore();
            }
            // The title loads only when the transition is back at None, so the fade isn't cut
            // short.
            if (leaving && transition->state == TransitionController::State::None)
                Runtime::Get().LoadScene(SceneNames::TitleScreen);
        }
    };
    auto& leave = scene.CreateObject("HighScoreScreen").AddBehaviour<Leave>();
    // Leave::Start uses both pointers, so they have to be set before the scene starts running.
    leave.transition = &transition;
    leave.table = &table;
}

}  // namespace soar
