#pragma once
// What the local stand-ins of the phone's services show over the game: short notices, and one panel at
// a time (a list, the house interstitial, the rewarded video, the exit question). It lives on a
// persistent object made on first use, and keeps to the camera so it stays on screen in every scene.
#include <functional>
#include <string>
#include <vector>

#include "platform/Input.h"
#include "platform/Object.h"

namespace soar {

class ServicesOverlay : public BehaviourOf<ServicesOverlay> {
public:
    enum class Panel { None, List, Interstitial, RewardedVideo, ExitConfirm };
    enum class Icon { None, Trophy, Locked };
    struct Row {
        std::string text;
        Icon icon = Icon::None;
    };

    static ServicesOverlay* instance;
    /// The overlay of the live runtime's scene, made there on first use; nullptr without a runtime.
    static ServicesOverlay* Get();

    /// Seconds a notice stays up.
    static constexpr float noticeSeconds = 2.5f;

    void Notice(const std::string& text, Icon icon = Icon::None);
    /// Runs `fn` in a later frame hook on the main thread (how the stand-ins deliver their events).
    void Post(std::function<void()> fn);

    /// Each Open* returns false, showing nothing, while another panel is up.
    /// Closed by back, a click or a touch.
    bool OpenList(const std::string& title, std::vector<Row> rows);
    /// Closes by itself after `seconds`; `closed(true)` when a tap closed it first.
    bool OpenInterstitial(float seconds, std::function<void(bool tapped)> closed);
    /// `ended(true)` when it played to its end, `ended(false)` when skipped by back, a click or a touch.
    bool OpenVideo(float seconds, std::function<void(bool completed)> ended);
    /// `answered(true)` for yes (a click or touch on it, or Enter); back or no give false.
    bool OpenExitConfirm(std::function<void(bool yes)> answered);

    Panel panel() const { return panel_; }
    const std::string& panelTitle() const { return title_; }
    const std::vector<Row>& panelRows() const { return rows_; }
    /// The notice on screen; empty when none.
    const std::string& notice() const { return noticeText_; }

    void Awake() override;
    void Update() override;
    void OnDestroy() override;

private:
    void FollowCamera();
    bool OpenPanel(Panel kind);
    void ClosePanel();
    void BuildPanel();
    void ShowNextNotice();
    bool Dismissed() const;
    /// A touch that ended this frame and began after the panel opened.
    bool EndedAfterOpening(const Touch& t) const;
    void ForgetEndedOpeningTouches();
    /// Whether the pointer (or a touch) was released over a rectangle of the view, in pixels from its centre.
    bool ReleasedOver(float x, float y, float w, float h) const;
    Object& Rect(Object& parent, float x, float y, float w, float h, int shade, float z);
    Object& Label(Object& parent, const std::string& text, float x, float y, int shade, float z);
    Object& Picture(Object& parent, const char* sprite, float x, float y, float z);

    Panel panel_ = Panel::None;
    std::string title_;
    std::vector<Row> rows_;
    Object* panelRoot_ = nullptr;
    Object* noticeRoot_ = nullptr;
    Object* progress_ = nullptr;
    Object* countdown_ = nullptr;
    Object* reel_ = nullptr;
    /// The exit question's focused answer: 0 yes, 1 no.
    int exitFocus_ = 0;
    long openedFrame_ = 0;
    double openedAt_ = 0;
    /// Fingers already down when the panel opened: the tap that opened it ends later and answers nothing.
    std::vector<int> openingTouches_;
    float seconds_ = 0;
    float savedTimeScale_ = 1;
    std::function<void(bool)> done_;
    std::vector<std::string> notices_;
    std::vector<Icon> noticeIcons_;
    std::string noticeText_;
    double noticeUntil_ = 0;
    std::vector<std::function<void()>> posted_;
};

}  // namespace soar
