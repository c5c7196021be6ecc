/*
 * Decides when an interstitial ad is asked for and shown, going by a count of finished games or by
 * the clock. Waking registers one shared scheduler and starts the download of its policy; Update
 * polls that request and applies the answer, and until then the built-in defaults decide. The
 * start of a run goes through LoadAd, and its end or a restart through DisplayAdsIfNeeded. Both
 * put the same question to the same count or clock, so an ad can be fetched before the moment it
 * is due. GameServices does the actual loading and showing.
 */
#include "services/AdsManager.h"

#include <charconv>
#include <chrono>
#include <cmath>
#include <cstring>
#include <fstream>
#include <iostream>
#include <limits>
#include <map>
#include <nlohmann/json.hpp>
#include <pugixml.hpp>
#include <sstream>

#include "platform/Http.h"
#include "platform/Log.h"
#include "platform/Preferences.h"
#include "platform/Runtime.h"
#include "platform/Scene.h"
#include "platform/Settings.h"
#include "services/GameServices.h"

namespace soar {

namespace {

constexpr const char* kSessionKey = "sessionNumber";

std::string_view Trim(std::string_view s) {
    const char* blanks = " \t\r\n";
    const auto first = s.find_first_not_of(blanks);
    if (first == std::string_view::npos) return {};
    return s.substr(first, s.find_last_not_of(blanks) - first + 1);
}

// Leaves out untouched on failure. from_chars takes a minus but no plus, so one plus is stripped
// first: " +12 " gives 12, while "++12", "12x", blank text and a value beyond 32 bits are refused.
bool ParseInt32(std::string_view text, std::int32_t& out) {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return false;
    std::int32_t value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    if (ec != std::errc() || end != s.data() + s.size()) return false;
    out = value;
    return true;
}

// Works like ParseInt32 but lets fractions through, so "1.5" gives 1.5. from_chars also reads
// "inf" and "nan" as numbers, which is why a successful parse is not enough here.
bool ParseSeconds(std::string_view text, float& out) {
    std::string_view s = Trim(text);
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty() || s.front() == '+') return false;
    float value = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
    // An endless or undefined delay would leave the ad waiting for ever.
    if (ec != std::errc() || end != s.data() + s.size() || !std::isfinite(value)) return false;
    out = value;
    return true;
}

// Joins text and CDATA at every depth in document order and skips other nodes such as comments:
// "ti" followed by a child element holding "me" comes out as "time".
void CollectText(const pugi::xml_node& node, std::string& out) {
    for (const pugi::xml_node& child : node.children()) {
        if (child.type() == pugi::node_pcdata || child.type() == pugi::node_cdata) out += child.value();
        else if (child.type() == pugi::node_element) CollectText(child, out);
    }
}

std::string InnerText(const pugi::xml_node& node) {
    std::string text;
    CollectText(node, text);
    return text;
}

// A frequency of 0 would divide by zero. Handing back d instead makes the remainder 0 only when d
// is 0, so the ad is due just once, at the threshold itself.
std::int64_t Remainder(std::int64_t d, std::int32_t frequency) { return frequency == 0 ? d : d % frequency; }

}  // namespace

AdsManager* AdsManager::instance = nullptr;
int AdsManager::loadRequests = 0;

double AdsManager::EpochNow() {
    using namespace std::chrono;
    const double unix = duration<double>(system_clock::now().time_since_epoch()).count();
    return unix - kEpochOffset;
}

std::int32_t AdsManager::WholeSeconds(double seconds) {
    // Truncation comes before the range test, so 2147483647.5 still fits as 2147483647. The test
    // must precede the cast, because converting a double that the integer cannot hold is
    // undefined.
    const double whole = std::trunc(seconds);
    if (!std::isfinite(whole) || whole < std::numeric_limits<std::int32_t>::min() ||
        whole > std::numeric_limits<std::int32_t>::max())
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(whole);
}

double AdsManager::Now() const { return clock ? clock() : EpochNow(); }

// Lifecycle ----------------------------------------------------------------------------------------

AdsManager& AdsManager::Create(Scene& scene) {
    if (instance) return *instance;
    Object& o = scene.CreateObject("AdsManager");
    o.AddBehaviour<AdsManager>();
    // Awake is what sets instance, so it has to run before the reference below is taken.
    scene.FlushAwake();
    return *instance;
}

void AdsManager::Awake() {
    if (instance && instance != this) {
        object().scene()->Destroy(object());
        return;
    }
    instance = this;
    attached_ = true;
    object().scene()->DontDestroyOnLoad(object());
    Init();
    // The title screen starts the ad network; until it exists the scheduler's start-up does.
    if (!IronSourceImplementation::initialized)
        IronSourceImplementation::Init(Runtime::Get().settings().GetString("ads.appKey"));
}

void AdsManager::OnDestroy() {
    // A duplicate destroyed by Awake also ends up here, and it must not unregister the live
    // scheduler.
    if (instance == this) instance = nullptr;
    if (configRequest_) configRequest_->Cancel();
}

void AdsManager::Init() {
    Preferences& prefs = Runtime::Get().preferences();
    currentSession = prefs.GetInt(kSessionKey, 0);
    // The value read belongs to this launch and the value stored to the next: a first launch reads
    // 0 and leaves 1. At the 32-bit maximum the number stays put rather than overflow.
    prefs.SetInt(kSessionKey,
                 currentSession == std::numeric_limits<std::int32_t>::max() ? currentSession : currentSession + 1);
    prefs.Save();

    const std::string platform = Runtime::Get().settings().GetString("platform", "android");
    // On another platform the filter keeps its default, so the android entries of the
    // configuration apply there.
    if (platform == "android" || platform == "ios") platformFilter = platform;

    adsConfigURL = Runtime::Get().settings().GetString("ads.configURL");
    if (!adsConfigURL.empty()) {
        HttpOptions options;
        options.connectTimeoutSeconds = 5;
        options.lowSpeedSeconds = 5;
        options.totalTimeoutSeconds = 15;
        options.maxBytes = 64 * 1024;
        // The time makes the address differ between launches, so a cache keyed on the address does
        // not answer with an old policy. It is appended as a whole query, so the setting must not
        // bring one of its own.
        configRequest_ = Http::Get(adsConfigURL + "?t=" + std::to_string(WholeSeconds(Now())), options);
    }
    startTime = Now();
    endOfGameCount = 0;
}

void AdsManager::Update() {
    if (!configRequest_ || !configRequest_->IsDone()) return;
    // Moving the request out empties the member, so the result is handled once and later frames
    // leave at the test above.
    auto request = std::move(configRequest_);
    if (request->Ok()) {
        SetAdsParameters(request->Text());
    } else {
        Log::Write("ads: no configuration downloaded; keeping the defaults");
        Log::Write(request->Error());
    }
}

// Configuration ------------------------------------------------------------------------------------

std::string AdsManager::SetAdsParameters(const std::string& text) {
    auto fail = [](std::string problem) {
        Log::Write("ads: configuration: " + problem);
        return problem;
    };
    pugi::xml_document document;
    const pugi::xml_parse_result parsed = document.load_buffer(text.data(), text.size());
    if (!parsed)
        return fail(std::string("not XML (") + parsed.description() + " at byte " + std::to_string(parsed.offset) +
                    ")");
    const pugi::xml_node ads = document.find_node(
        [](const pugi::xml_node& n) { return n.type() == pugi::node_element && std::strcmp(n.name(), "ads") == 0; });
    if (!ads) return fail("no ads element");

    // Start and frequency entries are gathered first and applied after the loop, so a bad entry
    // leaves both numbers as they were. Mode, display, delay and enabled are set as they are read
    // and stay changed if a later entry fails.
    std::map<std::int32_t, std::int32_t> starts, frequencies;
    for (const pugi::xml_node& config : ads.children()) {
        if (config.type() != pugi::node_element || std::strcmp(config.name(), "config") != 0) continue;
        const pugi::xml_attribute platform = config.attribute("platform");
        // A config without a platform attribute applies everywhere. All matching configs fill the
        // same two tables.
        if (platform && platformFilter != platform.value()) continue;
        for (const pugi::xml_node& entry : config.children()) {
            if (entry.type() != pugi::node_element) continue;
            const std::string name = entry.name();
            const std::string value = InnerText(entry);
            if (name == "mode") {
                // The match is exact and the text is not trimmed: anything but "time" means
                // game-based. The display and enabled entries are compared the same way.
                mode = value == "time" ? AdsMode::TimeBased : AdsMode::GameBased;
            } else if (name == "display") {
                displayMode = value == "onRestart" ? AdsDisplayMode::OnRestart : AdsDisplayMode::OnEndScreen;
                if (const pugi::xml_attribute delay = entry.attribute("delay")) {
                    if (!ParseSeconds(delay.value(), delayBeforeDisplayingAd))
                        return fail("display delay '" + std::string(delay.value()) + "' is not a number");
                }
            } else if (name == "enabled") {
                isEnabled = value == "true";
            } else if (name == "start" || name == "frequency") {
                // An entry without a session attribute counts for session 0, and so holds from the
                // first launch until a later session has its own entry.
                std::int32_t session = 0, number = 0;
                if (const pugi::xml_attribute s = entry.attribute("session"); s && !ParseInt32(s.value(), session))
                    return fail(name + " session '" + s.value() + "' is not a whole number");
                if (!ParseInt32(value, number)) return fail(name + " '" + value + "' is not a whole number");
                auto& table = name == "start" ? starts : frequencies;
                if (!table.emplace(session, number).second)
                    return fail("two " + name + " entries for session " + std::to_string(session));
            }
        }
    }
    // The entry for the latest session not after this one.
    for (const auto& [session, value] : frequencies)
        if (session <= currentSession) frequency = value;
    // The map runs in ascending order, so the last match wins. With entries for sessions 0 and 3,
    // session 2 takes the first and session 5 the second; with no match the old value stays.
    for (const auto& [session, value] : starts)
        if (session <= currentSession) startThreshold = value;
    return {};
}

// Decisions ----------------------------------------------------------------------------------------

bool AdsManager::GameDue() const {
    // Widened to 64 bits so that the subtraction cannot overflow. With threshold 2 and frequency
    // 4, counts 2, 6 and 10 are due; the count is raised after the check, so these are the third,
    // seventh and eleventh finished games.
    const std::int64_t d = std::int64_t(endOfGameCount) - startThreshold;
    return d >= 0 && Remainder(d, frequency) == 0;
}

bool AdsManager::TimeDue(std::int32_t now) const {
    // The sums are made in double, so large configured numbers do not overflow. The second test is
    // strict: with frequency 60 and the last ad at 1000, 1060 is too early and 1061 is due.
    return startTime + startThreshold <= now && now > lastAdDisplayedTime + frequency;
}

bool AdsManager::ShouldLoadAd() const {
    if (AreAdsRemoved()) return false;
    if (mode == AdsMode::GameBased) return GameDue();
    return TimeDue(WholeSeconds(Now()));
}

void AdsManager::LoadAd() {
    ++loadRequests;
    Log::Write("LoadAd");
    if (!instance && Runtime::Exists()) Create(Runtime::Get().scene());
    // The count does not move during a run, so in game-based mode this gives the answer that the
    // run's end will get, unless a new policy arrives in between.
    if (instance && instance->ShouldLoadAd()) GameServices::LoadAd();
}

void AdsManager::EndOfGame() {
    // This and RestartPressed test opposite display modes, so a run that ends and is then
    // restarted counts once, not twice.
    if (instance && instance->displayMode == AdsDisplayMode::OnEndScreen) instance->DisplayAdsIfNeeded();
}

void AdsManager::RestartPressed() {
    if (instance && instance->displayMode == AdsDisplayMode::OnRestart) instance->DisplayAdsIfNeeded();
}

void AdsManager::DisplayAdsIfNeeded() {
    // Leaving before the count moves means that games finished while ads are off do not bring the
    // next ad nearer.
    if (AreAdsRemoved()) return;
    if (mode == AdsMode::GameBased) {
        if (GameDue()) {
            if (GameServices::IsAdLoaded()) ScheduleShow();
            // No ad to show: the next finished game is due instead.
            else --endOfGameCount;
        }
        ++endOfGameCount;
        return;
    }
    const std::int32_t now = WholeSeconds(Now());
    if (TimeDue(now) && GameServices::IsAdLoaded()) {
        ScheduleShow();
        // The interval runs from this decision, not from the delayed show. Without a loaded ad the
        // time is not touched, so the next call tries again.
        lastAdDisplayedTime = now;
    }
}

void AdsManager::ScheduleShow() {
    // attached_ is tested first, so object() is not called on a scheduler that belongs to no
    // scene. Such a scheduler shows the ad at once, without the delay.
    Scene* scene = attached_ ? object().scene() : nullptr;
    if (!scene) {
        ShowAd();
        return;
    }
    scene->Invoke(&object(), delayBeforeDisplayingAd, [this] { ShowAd(); });
}

void AdsManager::ShowAd() { GameServices::ShowAd(); }

}  // namespace soar
