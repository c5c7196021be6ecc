/*
 * Draws the run's dove count from digit sprites that follow the camera. Update compares the count,
 * colour, scale and position with the last lay-out and calls SetNumberEx when one has changed,
 * then eases the pop and places the digits. Digits are made on demand from one template and
 * reused. The best marker runs on its own countdown, started by ArmBest and worked off in Update.
 */
#include "screens/DovesCounterController.h"

#include <algorithm>

#include "core/GameController.h"
#include "core/Utils.h"
#include "platform/Preferences.h"
#include "platform/Runtime.h"
#include "player/CameraController.h"

namespace soar {

namespace {
// In front of the level, behind the end panel and the cover.
constexpr float kDepth = -5;

// The drawn width, taken from the renderer's bounds; an object without a renderer takes no room.
float Width(const Object& o) {
    Vec2 lo, hi;
    if (!o.renderer()) return 0;
    o.renderer()->Bounds(lo, hi);
    return hi.x - lo.x;
}
}  // namespace

DovesCounterController& DovesCounterController::Create(Scene& scene) {
    Resources& res = Runtime::Get().resources();
    Object& o = scene.CreateObject("DovesCounter");
    o.setPosition({0, 0, kDepth});
    auto& c = o.AddBehaviour<DovesCounterController>();
    c.numbers = res.GetSprites("hud_digit_dark");
    c.numbersLight = res.GetSprites("hud_digit_light");
    c.figurePrefab = std::make_shared<Object>("figure");
    c.figurePrefab->AddSpriteRenderer();
    Object& best = scene.CreateObject("BestMarker");
    best.AddSpriteRenderer(res.GetSprite("hud_best"));
    best.setLocalScale({2, 2, 1});
    best.SetActive(false);
    c.best = &best;
    return c;
}

void DovesCounterController::Start() {
    // Read once, so a best stored later in the run does not move the mark to beat.
    bestScore = Runtime::Get().preferences().GetInt(GameController::Keys::bestScore, 0);
    // A daily flight is measured against its own day's best.
    if (const GameController* game = GameController::instance; game && !game->dailyFlightDate.empty())
        bestScore = std::max(0, game->GetDailyBestScore(game->dailyFlightDate));
    // Starts dark; the first Update finds the set is not the light one and lays the digits out
    // again.
    SetNumberEx(0, true);
    // The second digit is made now, hidden, so that the tenth dove of a run makes nothing in flight.
    if (figures.size() < 2 && AddFigure()) figures.back()->SetActive(false);
    audio = &object().AddAudioSource(Runtime::Get().resources().LoadClip("sfx/endlevel"));
}

bool DovesCounterController::AddFigure() {
    if (!figurePrefab) return false;
    // The counter's object takes ownership of the copy, and figures keeps a plain pointer to it.
    std::unique_ptr<Object> copy = figurePrefab->CloneTree();
    figures.push_back(&object().AddChild(std::move(copy)));
    return true;
}

void DovesCounterController::ArmBest(int n) {
    // With a best of 12 it arms at 13; with a best of 0 it stays idle. The last test keeps the
    // sound and the blink from restarting while the blink runs.
    if (bestScore >= 1 && n == bestScore + 1 && bestDisplayCount < 0) {
        bestDisplayCount = kBestFrames;
        if (audio && GameController::instance && GameController::instance->sfxEnabled) audio->Play();
    }
}

void DovesCounterController::SetNumberEx(int n, bool dark) {
    number = n;
    ArmBest(n);
    laidLight_ = !dark;
    laidScale_ = object().localScale();
    laidPosition_ = object().position();
    const SpriteArray& set = dark ? numbers : numbersLight;
    labelSize = 0;
    // Hides leftovers first, so a shorter number shows no stale digit.
    for (Object* f : figures) f->SetActive(false);
    if (n < 0 || set.size() < 10) return;
    // Peels digits from the right: 207 gives 7, then 0, then 2, and stops once n is below 10. Zero
    // still shows one digit.
    for (std::size_t index = 0;; ++index) {
        if (index == figures.size() && !AddFigure()) return;
        Object& f = *figures[index];
        if (f.renderer()) f.renderer()->sprite = set[n % 10];
        f.SetActive(true);
        f.setPosition({charSize * static_cast<float>(index), 0, 0});
        labelSize += Width(f) + kGap;
        if (n < 10) break;
        n /= 10;
    }
}

void DovesCounterController::DoveCollected() {
    SetNumberEx(GameController::instance ? GameController::instance->doveCollectedInLevel : number + 1, false);
    // Set after the lay-out, so the next Update sees another scale and measures the digits again.
    object().setLocalScale({1.3f, 1.3f, 1});
}

void DovesCounterController::Update() {
    const int n = GameController::instance ? GameController::instance->doveCollectedInLevel : number;
    // The digits' widths, and with them the lay-out, change only with the count, the set or the pop.
    if (n == number && laidLight_ && laidScale_ == object().localScale() && laidPosition_ == object().position())
        ArmBest(n);
    else
        SetNumberEx(n, false);

    float x = object().localScale().x;
    // Closes a quarter of the gap per frame: 1.3, 1.225, 1.169 and on towards 1.
    float eased = x + (1 - x) * 0.25f;
    object().setLocalScale({eased, eased, 1});

    Vec3 c = camera ? camera->object().position() : Runtime::Get().scene().camera().position;
    float top = Utils::GetCorner(Utils::Corner::TopLeft).y;
    float z = object().position().z;
    float sum = 0;
    for (Object* f : figures) {
        // The units go furthest right, half the label's width from the centre, and each higher
        // digit steps left.
        f->setPosition({c.x + sum + labelSize * 0.5f, c.y + top - 0.19f, z});
        sum -= Width(*f) + kGap;
    }

    if (best && bestDisplayCount >= 0) {
        // Bit 3 of the countdown switches every 8 frames: hidden from 140 to 136, shown from 135
        // to 128, hidden from 127 to 120.
        best->SetActive((bestDisplayCount & 8) == 0);
        --bestDisplayCount;
        best->setPosition({c.x, c.y + 0.67f, kDepth});
        if (bestDisplayCount < 0) best->SetActive(false);
    }
}

}  // namespace soar
