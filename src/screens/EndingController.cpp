/*
 * Runs the panel that ends a flight: it settles the score once, slides the panel in and handles
 * its buttons. Create builds everything hidden, ShowEnding stores the results and picks the
 * controls for the platform, and from then on Update slides the panel and reads input. Pointer and
 * focus both end in Act, whose case numbers are positions in ordered(). On the web the score table
 * can cover the panel, and while it is up the panel takes no input. Replays go through the same
 * path but store and report nothing.
 */
#include "screens/EndingController.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "core/GameController.h"
#include "core/Launch.h"
#include "core/NumberLabel.h"
#include "core/RunArchive.h"
#include "core/TextLabel.h"
#include "level/LevelController.h"
#include "platform/Input.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "player/RunRecorder.h"
#include "screens/HighScoreTable.h"
#include "screens/MenuArt.h"
#include "screens/SceneNames.h"
#include "services/AdsManager.h"
#include "services/GameServices.h"
#include "services/Services.h"

namespace soar {

namespace {

// Both depths are subtracted from the panel's z, so a larger value is nearer the camera: the focus
// mark stands in front of the labels.
constexpr float kLabelDepth = 0.8f;
constexpr float kFocusDepth = 1.2f;
// The online table's root, from the camera: its rows land in front of the panel's labels and behind the
// cover of a scene change.
constexpr float kTableDepth = 3.1f;
// The table's right column has no art of its own: it is laid out on this sky, as in its own scene.
const Color kTableSky = Color::FromBytes(139, 149, 109);
// The new-best badge sits on the score's top-right corner; the label's digits hang down from its y.
constexpr float kBadgeRise = 0.07f;

GameController* Game() { return GameController::instance; }

bool SfxOn() { return Game() && Game()->sfxEnabled; }

// With no GameController the setting decides, and android is assumed when it is not set.
std::string Platform() {
    return Game() ? Game()->getPlatform() : Runtime::Get().settings().GetString("platform", "android");
}

Vec3 CameraPosition() { return Runtime::Get().scene().camera().position; }

void SetShown(Object* o, bool on) {
    if (o) o->SetActive(on);
}
void SetShown(const Button& b, bool on) { SetShown(b.object, on); }

void SetLocal(Object* o, Vec3 p) {
    if (o) o->setLocalPosition(p);
}

std::string DownloadURL() { return Runtime::Get().settings().GetString("services.downloadURL", ""); }

}  // namespace

std::string EndingController::ShareMessage(int doves) {
    return "I got " + std::to_string(doves) + " doves on Soarloop\u2026 good score! Really! Try it " + DownloadURL();
}

void EndingController::OpenExternalURL(const std::string& url) {
    Log::Write("openExternalURL " + url);
    Services::urls().Open(url);
}

// The focus marks are objects of the scene, not children of the panel, so they would outlast it.
void EndingController::OnDestroy() { focus.Destroy(); }

// Stores the flight beside the score it earned. An incomplete recording is dropped. The run's own
// date, not the controller's, decides whether it goes to the archive of normal or daily flights.
void EndingController::KeepRecording(int n) {
    RunRecorder* recorder = level ? level->recorder : nullptr;
    if (!recorder || !recorder->complete()) return;
    const Recording run = recorder->Finish(n);
    Preferences& prefs = Runtime::Get().preferences();
    if (run.dailyDate.empty()) RunArchive::SaveBestRun(prefs, run);
    else RunArchive::SaveDailyBest(prefs, run, recorder->path);
}

void EndingController::ShowEnding() {
    // A second call would count the crash, add the doves and submit the score again.
    if (shown) return;
    shown = true;
    GameController* game = Game();
    Preferences& prefs = Runtime::Get().preferences();
    const int n = game ? game->doveCollectedInLevel : 0;
    // A replay shows a run that was scored when it was flown: its panel claims nothing and keeps nothing.
    const bool replay = Launch::instance.replay != nullptr;

    if (!replay) AdsManager::EndOfGame();
    // Must come before the focus list is filled: that list takes only buttons active in the
    // hierarchy, and Create left the panel inactive.
    object().SetActive(true);

    int crashes = prefs.GetInt(GameController::Keys::crashCount, 0);
    if (!replay) {
        // Incremented before it is stored, so the crash test further down sees the count with this
        // flight in it.
        prefs.SetInt(GameController::Keys::crashCount, ++crashes);
        prefs.Save();
    }

    // The overlay starts clear, and Slide darkens it.
    overlayAlpha = 0;
    if (overlay) {
        overlay->SetActive(true);
        if (overlay->renderer()) overlay->renderer()->color = Color{0, 0, 0, 0};
    }
    // Relative to the camera: 8 units up is outside the view, and Slide brings it down.
    offset = {0, 8, 2.5f};
    if (score) score->SetNumber(n);

    Resources& res = Runtime::Get().resources();
    if (!audio) audio = &object().AddAudioSource();
    newBestScoreSfx = res.LoadClip("sfx/endlevel");
    appearingSfx = res.LoadClip("sfx/endlevel2");
    selectSfx = res.LoadClip("sfx/select2");

    SetShown(bestNewScore, false);
    // A daily flight keeps a best of its own for its day; a normal run's best is left alone by it.
    const std::string daily = game ? game->dailyFlightDate : std::string();
    // A date can only have come from a game, so game needs no test on the second branch.
    const int dailyBest = daily.empty() ? 0 : game->GetDailyBestScore(daily);
    // Whether to store and whether to celebrate differ for a daily flight. With a daily best of -1
    // and 0 doves, the run is kept because -1 < 0, but there is no badge because 0 < 0 is false.
    const bool keepRun = !replay && (daily.empty() ? game && game->GetBestScore() < n : dailyBest < n);
    const bool newBest = !replay && (daily.empty() ? keepRun : std::max(dailyBest, 0) < n);
    if (game && keepRun) {
        // The best that was read above stays in dailyBest, which the best box still uses further
        // down.
        if (daily.empty()) game->SetBestScore(n);
        else game->SetDailyBestScore(daily, n);
        KeepRecording(n);
    }
    if (newBest) {
        if (bestNewScore && score) {
            // The panel has not been moved yet. Score and badge are both its children, so the
            // distance set here survives the move.
            Vec3 s = score->object().position();
            // Clear of the caption above a short score, too.
            float right = s.x + score->labelSize * 0.5f;
            if (scoreTitle)
                if (const auto* caption = scoreTitle->GetBehaviour<TextLabel>())
                    right = std::max(right, scoreTitle->position().x + caption->Width() * 0.5f);
            bestNewScore->setPosition({right + 0.05f, s.y + kBadgeRise, s.z - 1});
            bestNewScore->SetActive(true);
        }
        // Only chosen here; Slide plays it when the panel has nearly arrived.
        audio->clip = newBestScoreSfx;
    } else {
        audio->clip = appearingSfx;
    }

    // Added before the total is read, so the total box, the bubble and the collector achievements
    // include this flight.
    if (game && !replay) game->AddDovesCollected(n);
    const int total = game ? game->GetTotalDovesCollected() : n;
    if (totalDoveCount) totalDoveCount->SetNumber(total);
    // Sent for each flown run, not just for a new best.
    if (!replay) GameServices::SubmitScore(kLeaderboard, n);
    // A normal best is read back after the store above. A daily one is worked out from the earlier
    // best: 12 before and 15 now shows 15.
    if (bestScore) bestScore->SetNumber(!game ? n : daily.empty() ? game->GetBestScore() : std::max(n, dailyBest));
    // The replay's own save folder holds no best and no total of the player's: the box names the replay.
    SetShown(totalLabel, !replay);
    if (totalDoveCount) SetShown(&totalDoveCount->object(), !replay);
    if (bestScore) SetShown(&bestScore->object(), !replay);
    if (TextLabel* caption = bestLabel ? bestLabel->GetBehaviour<TextLabel>() : nullptr)
        caption->SetText(replay ? kReplayCaption : "BEST");
    if (dailyCaption) dailyCaption->object().SetActive(!daily.empty());
    if (dailyCaption && !daily.empty()) dailyCaption->SetText("DAILY FLIGHT\n" + daily);
    object().setPosition(CameraPosition() + offset);

    const std::string platform = Platform();
    bool common = false;
    // Starts from the layout made in Create and changes what differs. A platform not named here
    // keeps that layout as it is.
    if (platform == "android") {
        // Share stands in the same place as the twitter button, which is hidden below.
        SetShown(shareButton, true);
        common = true;
    } else if (platform == "web") {
        SetShown(mobileBar, false);
        SetShown(webBarButton, true);
        // The large play button takes the spot of the normal one, so one of the two has to be
        // hidden.
        SetShown(largePlayButton, true);
        SetShown(playButton, false);
        SetShown(shareButton, false);
        common = true;
    } else if (platform == "ios") {
        SetShown(shareButton, false);
    }
    // Android and web have no friends' rows and no separate twitter and facebook buttons; the
    // remaining controls get their phone places.
    if (common) {
        SetShown(facebookButton, false);
        SetShown(twitterButton, false);
        SetShown(gameCenterObject, false);
        SetLocal(leaderboardButton.object, {-1.215179f, 0.0936088f, -0.0999999f});
        SetLocal(shopButton.object, {-0.7509984f, 0.09901196f, -0.0999999f});
        SetLocal(bestLabel, {0.9659871f, 0.3478767f, -0.0999999f});
    }
    // The bird store is not in every build yet; a button that leads nowhere is not shown.
    const bool store = Runtime::Get().HasScene(SceneNames::BirdStore);
    if (!store) SetShown(shopButton, false);

    SetShown(notificationBubble, false);
    if (game && store && !replay) {
        // Bird 0 is left out. One locked bird within reach is enough: with a threshold of 50 and a
        // total of 60 the bubble shows and the search ends.
        for (std::size_t i = 1; i < game->birdNames.size(); ++i) {
            if (!game->IsBirdUnlocked(game->birdNames[i]) && total >= game->birdThresholds[i]) {
                SetShown(notificationBubble, true);
                break;
            }
        }
    }

    if (!replay) {
        // Greater than 99 means from 100 on; the other limits are written the same way.
        if (total > 99) GameServices::ReportAchievement("achievement_bird_collector_100");
        if (total > 999) GameServices::ReportAchievement("achievement_bird_collector_1000");
        if (n > 19) GameServices::ReportAchievement("achievement_i_dove_it_20");
        if (n > 99) GameServices::ReportAchievement("achievement_i_dove_it_100");
        // An exact match, so this is reported on the hundredth crash and not on later ones.
        if (crashes == 100) GameServices::ReportAchievement("achievement_crash_test");
    }

    // Filled after the platform and store choices, since it depends on which buttons are active.
    // The play buttons come first, so whichever is shown starts with the focus.
    focus.buttons.clear();
    for (Button* b : {&playButton, &largePlayButton, &leaderboardButton, &shopButton, &shareButton, &twitterButton,
                      &facebookButton, &webBarButton, &playStoreButton, &itunesButton, &quenlixButton})
        if (b->object && b->object->activeInHierarchy()) focus.buttons.push_back(b);
    focus.focused = 0;
    if (object().scene()) {
        // The depth is set first because Build places the mark straight away.
        focus.z = object().position().z - kFocusDepth;
        focus.Build(*object().scene());
    }
}

void EndingController::Update() {
    if (!shown) return;
    // Runs before the table test, so panel and overlay keep following the camera under the table.
    Slide();
    if (TableUp()) {
        // The table rides with the camera like the panel; while it is up it alone takes input.
        highScore->table->setPosition(CameraPosition() + Vec3{0, 0, kTableDepth});
        return;
    }
    UpdateButtons();
}

bool EndingController::TableUp() const { return highScore && highScore->shown(); }

void EndingController::OpenTable() {
    // Create makes a table on the web alone; without one the platform's leaderboard is asked for.
    if (!highScore) {
        GameServices::ShowLeaderboard("");
        return;
    }
    // The whole panel goes while the table is up: its labels and numbers would show through the table's
    // right column, and its buttons would answer a click through it.
    highScore->hiddenWhileShown.clear();
    // Lists just the children active now. One that was already hidden, such as an unused badge,
    // stays out of the list.
    for (auto& o : object().children())
        if (o->activeSelf()) highScore->hiddenWhileShown.push_back(o.get());
    // The panel's own sprite is not among its children and has to be switched off separately.
    if (object().renderer()) object().renderer()->enabled = false;
    // Slide still calls Place each frame, which turns the corners' renderers on. Deactivating the
    // objects keeps them out of sight regardless.
    for (Object* c : focus.corners())
        if (c) c->SetActive(false);
    // The callback holds this controller, so the controller must still exist when the table is
    // closed.
    highScore->onHidden = [this] {
        if (object().renderer()) object().renderer()->enabled = true;
        for (Object* c : focus.corners())
            if (c) c->SetActive(true);
    };
    // Placed before it opens, so it does not appear for a frame at an old camera position.
    highScore->table->setPosition(CameraPosition() + Vec3{0, 0, kTableDepth});
    highScore->ShowHighScore();
}

// Moves everything by one frame. The fractions are per call and not per second, so a second call
// in a frame would double the speed.
void EndingController::Slide() {
    Vec3 cam = CameraPosition();
    // Goes 0, 0.12, 0.222 and on towards 0.8.
    overlayAlpha += (0.8f - overlayAlpha) * 0.15f;
    if (overlay) {
        if (overlay->renderer()) overlay->renderer()->color = TableUp() ? kTableSky : Color{0, 0, 0, overlayAlpha};
        // Half a unit behind the panel, which settles at 2.5 from the camera.
        overlay->setPosition(cam + Vec3{0, 0, 3});
    }
    target = {0, 0, 2.5f};
    if (Runtime::Get().scene().camera().aspect() > 2.15f) target.y = 0.04f;
    // Covers about a third of what is left per frame: from 8 to 5.36, then 3.59.
    offset = offset + (target - offset) * 0.33f;
    object().setPosition(cam + offset);

    // With a target of 0 this is reached on the 14th slide, about 0.029 away. The flag is set even
    // with sound off, so turning it on later does not bring a late sound.
    if (!newBestScoreSoundPlayed && std::abs(target.y - offset.y) < 0.03f) {
        if (SfxOn() && audio) audio->Play();
        newBestScoreSoundPlayed = true;
    }

    const std::string platform = Platform();
    struct Place {
        NumberLabelComponent* label;
        Vec2 phone, ios;
    };
    // The iOS places of the total (right of the panel's edge, and past the view's at 16:9) and of the
    // best (on the best box's lower border) fall outside this panel's art: iOS takes the phone's
    // places for those two, beside their captions, and keeps its own lower score.
    const Place places[] = {{totalDoveCount, {0.3116159f, 0.43f}, {0.3116159f, 0.43f}},
                            {score, {0, 0.48f}, {0, 0.38f}},
                            {bestScore, {1.92f, 0.23f}, {1.92f, 0.23f}}};
    // Read after the panel was moved, so the numbers do not lag a frame behind it.
    Vec3 panel = object().position();
    for (const Place& p : places) {
        if (!p.label) continue;
        Vec2 at;
        if (platform == "android" || platform == "web") at = p.phone;
        else if (platform == "ios") at = p.ios;
        else continue;
        // Nearer than the panel but behind the cover of a scene change.
        p.label->object().setPosition(panel + Vec3{at.x, at.y, -kLabelDepth});
    }
    if (focus.built()) {
        // The mark is not a child of the panel, so it has to be placed again after each move.
        focus.z = panel.z - kFocusDepth;
        focus.Place();
    }
}

// The order is a contract with Act: position here is the case number there. It also settles
// overlaps, as the first button hit wins; the two store buttons come before the web bar they sit
// on. The quenlixButton is left out and handled on its own.
std::vector<Button*> EndingController::ordered() {
    return {&playButton,  &twitterButton,   &facebookButton, &leaderboardButton, &shopButton,
            &shareButton, &largePlayButton, &itunesButton,   &playStoreButton,   &webBarButton};
}

// Carries out the button at this place in ordered(). The two play buttons share one action, and a
// number with no case does nothing.
void EndingController::Act(int index) {
    const std::string platform = Platform();
    switch (index) {
        case 0:
        case 6:
            AdsManager::RestartPressed();
            if (level) level->Restart();
            break;
        // Shares the number on the label, so the message agrees with what the panel shows; without
        // a label it says 0.
        case 1: GameServices::SocialShareWithScreenshot("twitter", ShareMessage(score ? score->number : 0)); break;
        case 2: GameServices::SocialShareWithScreenshot("facebook", ShareMessage(score ? score->number : 0)); break;
        case 3:
            // The web build has its own table, which covers this panel; elsewhere the platform's
            // service is asked.
            if (platform == "web") OpenTable();
            else GameServices::ShowLeaderboard("");
            break;
        case 4:
            if (level) level->GoToShop();
            break;
        case 5: GameServices::SocialShare("generic", ShareMessage(score ? score->number : 0)); break;
        case 7: OpenExternalURL(DownloadURL() + "?type=ios"); break;
        case 8: OpenExternalURL(DownloadURL() + "?type=play"); break;
        case 9: OpenExternalURL(DownloadURL()); break;
        default: break;
    }
}

// Order matters here: the bubble moves even while the level is being left, the pointer comes
// before the keys, and Space comes before the focus.
void EndingController::UpdateButtons() {
    const Input& in = Runtime::Get().input();

    if (notificationBubble && notificationBubble->activeSelf()) {
        float t = Time::time();
        // Three hops of falling height in a cycle of about 1.05 seconds. The phase runs from 0 to
        // 3 pi while f falls from 1 to 0. The first hop peaks at pi / 2 with f = 0.83, a lift of
        // about 0.037; the third peaks with f = 0.17, about 0.016.
        float phase = std::fmod(9 * t, 3 * kPi);
        if (phase < 0) phase += 3 * kPi;
        float f = std::clamp((3 * kPi - phase) / (3 * kPi), 0.f, 1.f);
        float y = 0.2773622f + 0.04f * std::abs(std::sin(9 * t)) * std::sqrt(f);
        notificationBubble->setLocalPosition({-0.1138088f, y, -0.9000001f});
    }

    // Once a button has begun to leave the level, a second one must not change where it goes.
    if (level && (level->exiting || level->finishing || level->goingToShop)) return;
    const Button::Pointer pointer = Button::ReadPointer();
    const bool released = pointer.released;
    const bool touching = pointer.held || released;
    std::vector<Button*> buttons = ordered();
    // Each button is put at rest until one is hit. That one gets the pressed frame and ends the
    // loop, so a single click cannot set off two buttons.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        Button& b = *buttons[i];
        if (!b.object || !b.object->activeInHierarchy() || !b.object->renderer()) continue;
        b.Show(0);
        if (!touching || !b.IsUnderPointer()) continue;
        if (released) {
            Act(static_cast<int>(i));
            if (SfxOn() && audio) {
                audio->clip = selectSfx;
                audio->Play();
            }
        }
        b.Show(1);
        break;
    }

    if (quenlixButton.object && quenlixButton.object->activeInHierarchy()) {
        if (quenlixButton.UpdatePointer()) GameServices::OpenMoreQuenlix();
    }

    // Tested again because the click just handled may have opened the table; a key in the same
    // frame must not reach the panel beneath it.
    if (TableUp()) return;
    // Space restarts whatever has the focus. It has to be caught here, since ButtonFocus::Update
    // would take it as a press of the focused button.
    if (in.GetKeyDown(Key::Space)) {
        if (level) level->Restart();
        return;
    }
    // Back is the pause controller's: with the panel up it leaves for the title.
    int chosen = focus.Update();
    if (chosen < 0 || chosen >= static_cast<int>(focus.buttons.size())) return;
    Button* pick = focus.buttons[chosen];
    // Not part of ordered(), so the search below would not find it.
    if (pick == &quenlixButton) {
        GameServices::OpenMoreQuenlix();
        return;
    }
    // The focus list skips hidden buttons and has another order, so its index cannot go to Act.
    // The button is looked up by address to get the right number.
    for (std::size_t i = 0; i < buttons.size(); ++i) {
        if (buttons[i] != pick) continue;
        pick->Show(1);
        Act(static_cast<int>(i));
        if (SfxOn() && audio) {
            audio->clip = selectSfx;
            audio->Play();
        }
    }
}

void EndingController::FriendsRetrieved(const std::string& message) {
    // Parsing is told not to throw. Bad text gives a value that is not an object, which the next
    // test turns away.
    nlohmann::json doc = nlohmann::json::parse(message, nullptr, false);
    if (!doc.is_object() || !doc.contains("players") || !doc["players"].is_array()) {
        Log::Write("FriendsRetrieved: not a friends' list");
        return;
    }
    struct Entry {
        std::string alias;
        long long score = 0;
        bool local = false;
    };
    std::vector<Entry> players;
    // An entry that is not an object is skipped. A field that is missing or of the wrong type
    // keeps its default: no name, score 0, not the local player.
    for (const auto& p : doc["players"]) {
        if (!p.is_object()) continue;
        Entry e;
        if (p.contains("alias") && p["alias"].is_string()) e.alias = p["alias"].get<std::string>();
        // A score with a fraction is cut to a whole number, 12.7 to 12.
        if (p.contains("score") && p["score"].is_number()) e.score = p["score"].get<long long>();
        if (p.contains("isLocalPlayer") && p["isLocalPlayer"].is_boolean()) e.local = p["isLocalPlayer"].get<bool>();
        players.push_back(std::move(e));
    }
    // Neighbours swap only on a strictly lower earlier score, so equal scores keep their order.
    for (bool swapped = true; swapped;) {
        swapped = false;
        // Written as i + 1 < size because size - 1 would wrap round on an empty list.
        for (std::size_t i = 0; i + 1 < players.size(); ++i)
            if (players[i].score < players[i + 1].score) {
                std::swap(players[i], players[i + 1]);
                swapped = true;
            }
    }
    const Color highlight{0.54509807f, 0.58431375f, 0.42745098f, 1};
    const Color dark{0.3019608f, 0.3254902f, 0.23137255f, 1};
    // Stops at the shorter of the two: extra players are not shown, and rows left over keep their
    // text.
    for (std::size_t i = 0; i < players.size() && i < leaderboardPlayersLabel.size(); ++i) {
        TextLabel* name = leaderboardPlayersLabel[i];
        if (!name) continue;
        // Ten characters, not ten bytes.
        std::string cut;
        int chars = 0;
        for (unsigned char c : players[i].alias) {
            // In UTF-8 a byte of the form 10xxxxxx continues a character and is not counted. The
            // loop ends at the first byte of the eleventh character, so the tenth keeps its bytes;
            // a two-byte letter counts once.
            if ((c & 0xC0) != 0x80 && chars++ == 10) break;
            cut.push_back(static_cast<char>(c));
        }
        name->SetText(cut);
        if (!players[i].local) continue;
        if (labelBackground) {
            Vec3 p = labelBackground->position();
            // Only the height changes: the bar slides to the local player's row and keeps its own
            // x and depth.
            labelBackground->setPosition({p.x, name->object().position().y - 0.08f, p.z});
            labelBackground->SetActive(true);
            if (labelBackground->renderer()) labelBackground->renderer()->color = highlight;
        }
        name->color = dark;
        // The rank labels share the row index but are a separate list, which may be shorter.
        if (i < leaderboardRankLabel.size() && leaderboardRankLabel[i]) leaderboardRankLabel[i]->color = dark;
    }
}

}  // namespace soar

namespace soar {

namespace {

// The position is relative to the parent. A null sprite name leaves the object without a renderer,
// for callers that add their own content.
Object& Child(Object& parent, const char* name, const char* sprite, Vec3 at) {
    Object& o = parent.CreateChild(name);
    o.setLocalPosition(at);
    if (sprite) o.AddSpriteRenderer(Runtime::Get().resources().GetSprite(sprite));
    return o;
}

// Starts on the resting frame, or with an empty renderer when the sprites are not found.
// Deactivated last, once the button is complete.
Button MakeButton(Object& parent, const char* name, const char* sprites, Vec3 at, bool active = true) {
    Resources& res = Runtime::Get().resources();
    SpriteArray frames = res.GetSprites(sprites);
    Object& o = Child(parent, name, nullptr, at);
    o.AddSpriteRenderer(frames.empty() ? nullptr : frames[0]);
    Button button = menu::ButtonOn(o, frames, true);
    o.SetActive(active);
    return button;
}

TextLabel& Caption(Object& parent, const char* name, const std::string& text, Vec3 at, TextLabel::Alignment a) {
    Object& o = Child(parent, name, nullptr, at);
    auto& label = o.AddBehaviour<TextLabel>();
    label.text = text;
    label.alignment = a;
    label.color = Color::FromBytes(31, 31, 31);
    return label;
}

NumberLabelComponent& Number(Object& parent, const char* name, float scale, TextLabel::Alignment a) {
    Object& o = parent.CreateChild(name);
    o.setLocalScale({scale, scale, 1});
    auto& label = o.AddBehaviour<NumberLabelComponent>();
    label.alignment = a;
    // Laid out when the panel shows; nothing before.
    label.number = -1;
    return label;
}

}  // namespace

// Builds the panel and its parts once, hidden until ShowEnding. The behaviour keeps a pointer to
// the level, so the level has to outlast its use here.
EndingController& EndingController::Create(Scene& scene, LevelController& level) {
    using A = TextLabel::Alignment;
    Resources& res = Runtime::Get().resources();
    Object& panel = scene.CreateObject("Ending");
    panel.setPosition({0, 8, -7.5f});
    panel.AddSpriteRenderer(res.GetSprite("end_panel"));
    auto& e = panel.AddBehaviour<EndingController>();
    e.level = &level;
    panel.SetActive(false);

    // An object of the scene and not a child of the panel, so it covers the view at once and does
    // not slide in with it.
    Object& overlay = scene.CreateObject("EndOverlay");
    overlay.AddSpriteRenderer(res.GetSprite("end_overlay"));
    // 4 pixels stretched over any view the game opens in.
    overlay.setLocalScale({400, 200, 1});
    overlay.SetActive(false);
    e.overlay = &overlay;

    const float z = -0.1f;
    // Kept so that ShowEnding can measure the caption and set the badge clear of it.
    e.scoreTitle = &Caption(panel, "ScoreCaption", "SCORE", {0, 0.64f, z}, A::Center).object();
    e.totalLabel = &Caption(panel, "TotalCaption", "TOTAL", {0.31f, 0.29f, z}, A::Left).object();
    e.bestLabel = &Caption(panel, "BestCaption", "BEST", {0.97f, 0.25f, z}, A::Left).object();
    e.dailyCaption = &Caption(panel, "DailyCaption", "", {1.45f, -0.02f, z}, A::Center);
    e.dailyCaption->object().SetActive(false);
    // The labels and the badge ride with the panel: shown and hidden with it.
    // Authored where the phone layout puts them, so that the badge finds the score before the first slide.
    e.score = &Number(panel, "Score", 2, A::Center);
    e.score->object().setLocalPosition({0, 0.48f, -kLabelDepth});
    e.totalDoveCount = &Number(panel, "TotalDoves", 1, A::Left);
    e.totalDoveCount->object().setLocalPosition({0.3116159f, 0.43f, -kLabelDepth});
    e.bestScore = &Number(panel, "BestScore", 1, A::Center);
    e.bestScore->object().setLocalPosition({1.92f, 0.23f, -kLabelDepth});
    Object& badge = Child(panel, "NewBest", "end_badge", {0, 0, z});
    badge.SetActive(false);
    e.bestNewScore = &badge;

    e.mobileBar = &Child(panel, "MobileBar", "end_mobile_bar", {-1.215f, 0.095f, -0.05f});
    e.playButton = MakeButton(panel, "Play", "end_play", {0, -0.3f, z});
    e.largePlayButton = MakeButton(panel, "LargePlay", "end_play_large", {0, -0.3f, z}, false);
    e.shareButton = MakeButton(panel, "Share", "end_share", {-1.68f, 0.095f, z}, false);
    e.twitterButton = MakeButton(panel, "Post", "end_twitter", {-1.68f, 0.095f, z});
    e.facebookButton = MakeButton(panel, "Friends", "end_facebook", {0.6f, -0.3f, z});
    e.leaderboardButton = MakeButton(panel, "Leaderboard", "end_leaderboard", {-1.215f, 0.095f, z});
    e.shopButton = MakeButton(panel, "Shop", "end_shop", {-0.75f, 0.095f, z});
    e.quenlixButton = MakeButton(panel, "MoreGames", "end_more", {1.55f, -0.48f, z});
    e.webBarButton = MakeButton(panel, "WebBar", "end_webbar", {-1.25f, -0.3f, z}, false);
    // Children of the web bar: their positions are relative to it, and hiding the bar takes them
    // out of the pointer tests and the focus list.
    e.playStoreButton = MakeButton(*e.webBarButton.object, "PlayStore", "end_playstore", {-0.35f, -0.19f, -0.01f});
    e.itunesButton = MakeButton(*e.webBarButton.object, "AppStore", "end_itunes", {0.15f, -0.19f, -0.01f});
    // A child of the shop button, so it goes when the shop is hidden. UpdateButtons makes it hop
    // from this same height.
    e.notificationBubble = &Child(*e.shopButton.object, "UnlockBubble", "end_bubble", {-0.1138088f, 0.2773622f, -0.9f});
    e.notificationBubble->SetActive(false);

    // The friends' rows of the iOS layout, under the button bar and over the panel's lower edge, so that
    // all of them stay in a 16:9 view (2.4 units tall) as on a wider phone.
    Object& friends = Child(panel, "Friends", "end_friends_panel", {-1.3f, -0.6f, z});
    e.gameCenterObject = &friends;
    Object& highlight = Child(friends, "LocalPlayer", "end_row_highlight", {0, 0, -0.01f});
    highlight.SetActive(false);
    e.labelBackground = &highlight;
    // Rows go down from 0.34 in steps of 0.15, ending at -0.26. Rank and name are added together,
    // so one index means the same row in both lists.
    for (int i = 0; i < 5; ++i) {
        float y = 0.34f - 0.15f * i;
        e.leaderboardRankLabel.push_back(
            &Caption(friends, "Rank", std::to_string(i + 1) + ".", {-0.66f, y, -0.02f}, A::Left));
        e.leaderboardPlayersLabel.push_back(&Caption(friends, "Player", "-", {-0.5f, y, -0.02f}, A::Left));
    }
    // Left null elsewhere, which TableUp reads as no table on view.
    if (Platform() == "web") e.highScore = &HighScoreTable::Create(scene);
    return e;
}

}  // namespace soar
