/*
 * Draws and drives the notices and the single panel shown over the game. An open call stores the
 * panel's title, rows, duration and callback, then game time is stopped and the panel's child
 * objects are built. The per-frame update reads input and elapsed time, closes the panel and only
 * then calls the callback. Durations are measured in real time, because the time scale is zero
 * while a panel is up. Notices have their own queue and keep running behind or without a panel.
 */
#include "services/ServicesOverlay.h"

#include <algorithm>
#include <cmath>

#include "core/TextLabel.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"

namespace soar {

namespace {

// The four shades, light to black.
const Color kShades[4] = {Color::FromBytes(196, 207, 161), Color::FromBytes(139, 149, 109),
                          Color::FromBytes(77, 83, 59), Color::FromBytes(31, 31, 31)};
// World units per layout pixel: positions are given in pixels, so x = 100 becomes 1 unit.
constexpr float kPixel = 0.01f;
// Level cameras show 2.4 units; the overlay keeps its pixel size under any other zoom.
constexpr float kLevelOrtho = 1.2f;
// The pieces are layered by small z offsets from this depth: panel backdrops use the largest
// values, panel text 0, and notices negative ones.
constexpr float kDepth = -9;

// Runs the label layout only for the width it reports, which ShowNextNotice adds to pixel margins
// to size its box.
int TextWidth(const std::string& text) {
    int width = 0;
    TextLabel::Layout(text, TextLabel::Alignment::Center, 11, &width);
    return width;
}

}  // namespace

ServicesOverlay* ServicesOverlay::instance = nullptr;

// Callers must accept nullptr, which is what they get before a runtime exists. Once the overlay is
// destroyed, OnDestroy clears the pointer and the next call makes a new one.
ServicesOverlay* ServicesOverlay::Get() {
    if (instance) return instance;
    if (!Runtime::Exists()) return nullptr;
    Scene& scene = Runtime::Get().scene();
    Object& o = scene.CreateObject("ServicesOverlay");
    // Awake may set the same pointer itself. Whichever assignment comes first, both name this
    // behaviour.
    instance = &o.AddBehaviour<ServicesOverlay>();
    scene.DontDestroyOnLoad(o);
    scene.FlushAwake();
    return instance;
}

void ServicesOverlay::Awake() {
    if (!instance) instance = this;
    FollowCamera();
}

// Only the registered overlay clears the pointer, so the end of a second one leaves the first
// reachable. The callback of an open panel is not called here.
void ServicesOverlay::OnDestroy() {
    if (instance == this) instance = nullptr;
    // A panel that goes with its object must not leave the game stopped.
    if (panel_ != Panel::None) Time::setTimeScale(savedTimeScale_);
}

void ServicesOverlay::FollowCamera() {
    Scene* scene = object().scene();
    if (!scene) return;
    const Camera& camera = scene->camera();
    // Scaling by the camera's size keeps the overlay equally large on screen: at a size of 2.4 the
    // scale is 2, so the pieces double along with the view. A size of zero or less falls back to
    // 1.
    const float scale = camera.orthographicSize > 0 ? camera.orthographicSize / kLevelOrtho : 1;
    object().setPosition({camera.position.x, camera.position.y, kDepth});
    if (Runtime::Exists()) Runtime::Get().DrawWith(object(), nullptr);
    object().setLocalScale({scale, scale, 1});
}

void ServicesOverlay::Post(std::function<void()> fn) { posted_.push_back(std::move(fn)); }

// Pieces -------------------------------------------------------------------------------------------

Object& ServicesOverlay::Rect(Object& parent, float x, float y, float w, float h, int shade, float z) {
    Object& o = parent.CreateChild("rect");
    // The shade indexes kShades without a check, so it must be 0 to 3, with 0 the lightest.
    o.AddSpriteRenderer(Runtime::Get().resources().GetSprite("svc_block")).color = kShades[shade];
    o.setLocalPosition({x * kPixel, y * kPixel, z});
    // A width of 200 pixels becomes a scale of 50. Update resizes the progress bar with the same
    // division by 4, so the two must change together.
    o.setLocalScale({w / 4, h / 4, 1});
    return o;
}

// The text is centred on x. List rows are switched to left alignment by BuildPanel afterwards,
// which makes x their left edge.
Object& ServicesOverlay::Label(Object& parent, const std::string& text, float x, float y, int shade, float z) {
    Object& o = parent.CreateChild("label");
    o.setLocalPosition({x * kPixel, y * kPixel, z});
    auto& label = o.AddBehaviour<TextLabel>();
    label.alignment = TextLabel::Alignment::Center;
    label.color = kShades[shade];
    label.text = text;
    return o;
}

Object& ServicesOverlay::Picture(Object& parent, const char* sprite, float x, float y, float z) {
    Object& o = parent.CreateChild(sprite);
    o.AddSpriteRenderer(Runtime::Get().resources().GetSprite(sprite));
    o.setLocalPosition({x * kPixel, y * kPixel, z});
    return o;
}

// Notices ------------------------------------------------------------------------------------------

void ServicesOverlay::Notice(const std::string& text, Icon icon) {
    // Texts and icons sit in two queues that grow and shrink together, so equal positions belong
    // to the same notice.
    notices_.push_back(text);
    noticeIcons_.push_back(icon);
    // A non-empty noticeText_ marks a notice on screen. In that case the new one waits until
    // Update expires the current one.
    if (noticeText_.empty()) ShowNextNotice();
}

void ServicesOverlay::ShowNextNotice() {
    if (notices_.empty()) return;
    noticeText_ = notices_.front();
    const Icon icon = noticeIcons_.front();
    notices_.erase(notices_.begin());
    noticeIcons_.erase(noticeIcons_.begin());
    // Real time lets a notice expire while a panel has stopped the game's time.
    noticeUntil_ = Time::realtimeSinceStartup() + noticeSeconds;

    if (noticeRoot_) object().scene()->Destroy(*noticeRoot_);
    noticeRoot_ = &object().CreateChild("notice");
    const float iconWidth = icon == Icon::None ? 0 : 16;
    // A text 40 pixels wide with an icon gives 40 + 14 + 16 = 70.
    const float width = static_cast<float>(TextWidth(noticeText_)) + 14 + iconWidth;
    // Along the bottom edge: the top holds the run's score, and the end panel fills the middle.
    const float y = -(kLevelOrtho / kPixel - 16);
    // Here y is -(120 - 16) = -104 pixels from the centre. The light rectangle is 2 pixels wider
    // and taller than the dark one, which leaves a border of 1 pixel.
    Rect(*noticeRoot_, 0, y, width + 2, 19, 0, -0.02f);
    Rect(*noticeRoot_, 0, y, width, 17, 3, -0.03f);
    if (icon != Icon::None)
        Picture(*noticeRoot_, icon == Icon::Trophy ? "svc_trophy" : "svc_trophy_locked", -width / 2 + 11, y, -0.04f);
    // With an icon the text moves right by 8 pixels, half of the space reserved for the picture,
    // so both stay centred as a pair.
    Label(*noticeRoot_, noticeText_, iconWidth / 2, y + 4, 0, -0.04f);
    object().scene()->FlushAwake();
}

// Panels -------------------------------------------------------------------------------------------

bool ServicesOverlay::OpenPanel(Panel kind) {
    if (panel_ != Panel::None) return false;
    panel_ = kind;
    // Update ignores input for the panel until the frame count has passed this value.
    openedFrame_ = Time::frameCount();
    openedAt_ = Time::realtimeSinceStartup();
    openingTouches_.clear();
    for (const Touch& t : Runtime::Get().input().touches())
        if (t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled) openingTouches_.push_back(t.fingerId);
    // The game waits behind a panel, as it would behind the phone's own screens.
    savedTimeScale_ = Time::timeScale();
    // The old scale has to be saved before this line, since ClosePanel and OnDestroy put it back;
    // saved afterwards it would be zero.
    Time::setTimeScale(0);
    // Places the overlay by the current camera at once, rather than at the next Update.
    FollowCamera();
    BuildPanel();
    return true;
}

bool ServicesOverlay::OpenList(const std::string& title, std::vector<Row> rows) {
    // Tested before any field is written. OpenPanel tests again, but by then the title, rows and
    // callback of the panel on screen would be overwritten.
    if (panel_ != Panel::None) return false;
    title_ = title;
    rows_ = std::move(rows);
    done_ = nullptr;
    return OpenPanel(Panel::List);
}

bool ServicesOverlay::OpenInterstitial(float seconds, std::function<void(bool)> closed) {
    if (panel_ != Panel::None) return false;
    title_ = "Soarloop";
    rows_.clear();
    seconds_ = seconds;
    done_ = std::move(closed);
    return OpenPanel(Panel::Interstitial);
}

bool ServicesOverlay::OpenVideo(float seconds, std::function<void(bool)> ended) {
    if (panel_ != Panel::None) return false;
    title_ = "Reward video";
    rows_.clear();
    seconds_ = seconds;
    done_ = std::move(ended);
    return OpenPanel(Panel::RewardedVideo);
}

bool ServicesOverlay::OpenExitConfirm(std::function<void(bool)> answered) {
    if (panel_ != Panel::None) return false;
    title_ = "Leave Soarloop?";
    rows_.clear();
    done_ = std::move(answered);
    // Must be set before OpenPanel, because BuildPanel draws the focus from it. The question
    // starts on yes.
    exitFocus_ = 0;
    return OpenPanel(Panel::ExitConfirm);
}

// Builds the objects for panel_ from the stored fields. It does not destroy an earlier root, so a
// caller that rebuilds, as Update does for the exit focus, must destroy the old one first.
void ServicesOverlay::BuildPanel() {
    Object& root = object().CreateChild("panel");
    panelRoot_ = &root;
    // Pieces that Update animates. Clearing them first makes its null checks skip whatever the
    // current kind of panel does not create.
    progress_ = countdown_ = reel_ = nullptr;
    const float viewW = static_cast<float>(Runtime::Get().viewWidth());
    const float viewH = static_cast<float>(Runtime::Get().viewHeight());
    switch (panel_) {
        case Panel::List: {
            // The 8 extra pixels let the backdrop reach 4 pixels past the view on each side.
            Rect(root, 0, 0, viewW + 8, viewH + 8, 2, 0.03f);
            Rect(root, 0, 0, 252, 212, 3, 0.02f);
            Rect(root, 0, 0, 248, 208, 0, 0.01f);
            Label(root, title_, 0, 98, 3, 0);
            Rect(root, 0, 83, 220, 1, 2, 0);
            // Only ten rows fit: they run from y = 76 down to 76 - 135 = -59, above the hint at
            // -88. Further rows are not drawn, though panelRows() still returns them.
            const std::size_t shown = std::min<std::size_t>(rows_.size(), 10);
            for (std::size_t i = 0; i < shown; ++i) {
                const float y = 76 - 15.f * static_cast<float>(i);
                const Row& row = rows_[i];
                if (row.icon != Icon::None)
                    Picture(root, row.icon == Icon::Trophy ? "svc_trophy" : "svc_trophy_locked", -104, y - 5, 0);
                Object& label = Label(root, row.text, -92, y, row.icon == Icon::Locked ? 2 : 3, 0);
                label.GetBehaviour<TextLabel>()->alignment = TextLabel::Alignment::Left;
            }
            Label(root, "back, click or touch to close", 0, -88, 2, 0);
            break;
        }
        case Panel::Interstitial: {
            Rect(root, 0, 0, viewW + 8, viewH + 8, 1, 0.03f);
            Label(root, "SOARLOOP", 0, 106, 3, 0);
            Object& picture = Picture(root, "svc_house", 0, 22, 0.01f);
            picture.setLocalScale({2, 2, 1});
            Label(root, "Sleep tight. Fly far.", 0, -52, 3, 0);
            Label(root, "click or touch to close", 0, -70, 2, 0);
            // Left empty here; Update writes the remaining seconds from the next frame on.
            countdown_ = &Label(root, "", 0, -88, 2, 0);
            break;
        }
        case Panel::RewardedVideo: {
            Rect(root, 0, 0, viewW + 8, viewH + 8, 3, 0.03f);
            Label(root, title_, 0, 102, 0, 0);
            reel_ = &Picture(root, "svc_reel_0", 0, 70, 0.01f);
            reel_->setLocalScale({2, 2, 1});
            Object& play = Picture(root, "svc_play", 0, 16, 0.01f);
            play.setLocalScale({3, 3, 1});
            Rect(root, 0, -30, 204, 10, 1, 0.01f);
            Rect(root, 0, -30, 200, 6, 2, 0.005f);
            // Starts with no width at the left end of the 200-pixel track, and Update stretches it
            // to the right.
            progress_ = &Rect(root, -100, -30, 0, 6, 0, 0);
            countdown_ = &Label(root, "", 0, -46, 1, 0);
            Label(root, "back, click or touch: skip, no reward", 0, -70, 1, 0);
            break;
        }
        case Panel::ExitConfirm: {
            Rect(root, 0, 0, 204, 94, 3, 0.02f);
            Rect(root, 0, 0, 200, 90, 0, 0.01f);
            Label(root, title_, 0, 32, 3, 0);
            // The focused answer is dark, the other outlined, so that arrows and Enter show what they pick.
            for (int i = 0; i < 2; ++i) {
                const float x = i == 0 ? -45.f : 45.f;
                const bool focused = i == exitFocus_;
                // Update tests releases against these same centres and sizes, 45 pixels to either
                // side and 70 by 24, so a change here must be repeated there.
                Object& button = Rect(root, x, -16, 70, 24, 3, 0.005f);
                button.name = i == 0 ? "yes" : "no";
                // Covering all but 2 pixels on each side turns the dark button into an outline.
                if (!focused) Rect(root, x, -16, 66, 20, 0, 0.004f);
                Label(root, i == 0 ? "Yes" : "No", x, -12, focused ? 0 : 3, 0);
            }
            break;
        }
        case Panel::None: break;
    }
    object().scene()->FlushAwake();
}

// Restores the game's speed but leaves the callback to Update, which takes it out beforehand. The
// title and rows keep their last values.
void ServicesOverlay::ClosePanel() {
    if (panel_ == Panel::None) return;
    panel_ = Panel::None;
    if (panelRoot_) object().scene()->Destroy(*panelRoot_);
    panelRoot_ = progress_ = countdown_ = reel_ = nullptr;
    Time::setTimeScale(savedTimeScale_);
}

bool ServicesOverlay::EndedAfterOpening(const Touch& t) const {
    // A click's mirrored touch ends a frame after its release, so it would close what its release opened.
    return t.phase == TouchPhase::Ended &&
           std::find(openingTouches_.begin(), openingTouches_.end(), t.fingerId) == openingTouches_.end();
}

// Called at the end of Update, so a finger lifted in this frame is still ignored by this frame's
// checks. Once its id is dropped, a new touch that reuses the id can close the panel.
void ServicesOverlay::ForgetEndedOpeningTouches() {
    const auto& touches = Runtime::Get().input().touches();
    std::erase_if(openingTouches_, [&](int id) {
        return std::none_of(touches.begin(), touches.end(), [id](const Touch& t) {
            return t.fingerId == id && t.phase != TouchPhase::Ended && t.phase != TouchPhase::Canceled;
        });
    });
}

// Where the release happened does not matter here; the exit question uses ReleasedOver instead.
bool ServicesOverlay::Dismissed() const {
    const Input& input = Runtime::Get().input();
    if (input.GetKeyDown(Key::Back) || input.pointerReleased()) return true;
    for (const Touch& t : input.touches())
        if (EndedAfterOpening(t)) return true;
    return false;
}

bool ServicesOverlay::ReleasedOver(float x, float y, float w, float h) const {
    const Input& input = Runtime::Get().input();
    const float scale = object().localScale().x > 0 ? object().localScale().x : 1;
    const Runtime& runtime = Runtime::Get();
    const float viewW = static_cast<float>(runtime.viewWidth()), viewH = static_cast<float>(runtime.viewHeight());
    // Pointers come in screen pixels; the panel is laid out in view pixels, grown with the overlay's scale.
    const float toViewX = viewW / static_cast<float>(std::max(1, runtime.screenWidth()));
    // The lower bound of 1 prevents a division by zero when the screen reports no size.
    const float toViewY = viewH / static_cast<float>(std::max(1, runtime.screenHeight()));
    auto inside = [&](Vec2 p) {
        // On a screen 640 wide with a view 320 wide and scale 1, a pointer at x = 230 maps to 115
        // and then to 115 - 160 = -45, the centre of the yes button. The edges count as inside.
        const float px = (p.x * toViewX - viewW / 2) / scale, py = (p.y * toViewY - viewH / 2) / scale;
        return std::abs(px - x) <= w / 2 && std::abs(py - y) <= h / 2;
    };
    if (input.pointerReleased() && inside(input.pointerPosition())) return true;
    for (const Touch& t : input.touches())
        if (EndedAfterOpening(t) && inside(t.position)) return true;
    return false;
}

void ServicesOverlay::Update() {
    FollowCamera();
    // The queue is taken out before it runs, so a function that posts again does not disturb the
    // loop; its new work waits for the next Update. The clear makes the moved-from vector surely
    // empty.
    auto posted = std::move(posted_);
    posted_.clear();
    for (auto& fn : posted) fn();

    const double now = Time::realtimeSinceStartup();
    if (!noticeText_.empty() && now >= noticeUntil_) {
        if (noticeRoot_) object().scene()->Destroy(*noticeRoot_);
        noticeRoot_ = nullptr;
        noticeText_.clear();
        ShowNextNotice();
    }

    // The release that opened a panel must not close it.
    if (panel_ == Panel::None || Time::frameCount() <= openedFrame_) return;
    const double elapsed = now - openedAt_;
    // The callback is moved out and the panel closed before the call, so the callback can open
    // another panel. Called earlier, it would find panel_ still set and every open would return
    // false.
    auto finish = [this](bool result) {
        auto done = std::move(done_);
        done_ = nullptr;
        ClosePanel();
        if (done) done(result);
    };
    const Input& input = Runtime::Get().input();
    switch (panel_) {
        case Panel::List:
            if (Dismissed()) finish(false);
            break;
        case Panel::Interstitial:
            // The tap is tested before the time, so a tap in the very frame the time runs out
            // still reports true.
            if (Dismissed()) finish(true);
            else if (elapsed >= seconds_) finish(false);
            else if (countdown_)
                countdown_->GetBehaviour<TextLabel>()->SetText(
                    "closes in " + std::to_string(static_cast<int>(std::ceil(seconds_ - elapsed))));
            break;
        case Panel::RewardedVideo:
            // Here the time comes first: a touch in the frame the video ends does not cost the
            // reward.
            if (elapsed >= seconds_) {
                finish(true);
            } else if (Dismissed()) {
                finish(false);
            } else {
                const float part = seconds_ > 0 ? static_cast<float>(elapsed / seconds_) : 1;
                if (progress_) {
                    // The bar is scaled about its centre, so the centre moves too. At a quarter,
                    // it is 50 pixels wide and centred at -75, which keeps its left edge at -100.
                    progress_->setLocalScale({200 * part / 4, 6.f / 4, 1});
                    progress_->setLocalPosition({(-100 + 100 * part) * kPixel, -30 * kPixel, 0});
                }
                // Rounding up shows 2 with 1.8 seconds left. Zero never appears, because this
                // branch needs time remaining.
                if (countdown_)
                    countdown_->GetBehaviour<TextLabel>()->SetText(
                        "reward in " + std::to_string(static_cast<int>(std::ceil(seconds_ - elapsed))));
                if (reel_) {
                    // Eight pictures a second from a cycle of four: after 0.7 seconds, 5.6 is cut
                    // to 5, and 5 % 4 picks svc_reel_1.
                    const std::string frame = "svc_reel_" + std::to_string(static_cast<int>(elapsed * 8) % 4);
                    reel_->renderer()->sprite = Runtime::Get().resources().GetSprite(frame);
                }
            }
            break;
        case Panel::ExitConfirm: {
            const bool left = input.GetKeyDown(Key::Left) || input.GetKeyDown(Key::Up);
            const bool right = input.GetKeyDown(Key::Right) || input.GetKeyDown(Key::Down);
            // Enter gives the focused answer, and keys are tested before releases, so one frame
            // yields a single answer.
            if (input.GetKeyDown(Key::Enter)) finish(exitFocus_ == 0);
            else if (input.GetKeyDown(Key::Back)) finish(false);
            else if (ReleasedOver(-45, -16, 70, 24)) finish(true);
            else if (ReleasedOver(45, -16, 70, 24)) finish(false);
            else if ((left && exitFocus_ != 0) || (right && exitFocus_ != 1)) {
                exitFocus_ = left ? 0 : 1;
                // Rebuilds the drawing directly instead of going through OpenPanel, so the saved
                // time scale and the opening frame stay as they were.
                if (panelRoot_) object().scene()->Destroy(*panelRoot_);
                BuildPanel();
            }
            break;
        }
        case Panel::None: break;
    }
    ForgetEndedOpeningTouches();
}

}  // namespace soar
