#include "services/Services.h"

#include "platform/Runtime.h"
#include "platform/Settings.h"
#include "services/LocalServices.h"

namespace soar {

void ResetFacadeState();  // GameServices.cpp

namespace {

struct Registry {
    std::unique_ptr<AdNetwork> ads;
    std::unique_ptr<GamesService> games;
    std::unique_ptr<ShareSheet> share;
    std::unique_ptr<ExitDialog> exitDialog;
    std::unique_ptr<UrlOpener> urls;
};

// The function-local static is built on the first call, so an install made during static
// initialisation elsewhere does not depend on the order of files.
Registry& The() {
    static Registry registry;
    return registry;
}

template <class Interface, class Local>
Interface& Chosen(std::unique_ptr<Interface>& slot) {
    if (!slot) slot = std::make_unique<Local>();
    return *slot;
}

}  // namespace

AdNetwork& Services::ads() { return Chosen<AdNetwork, LocalAdNetwork>(The().ads); }
GamesService& Services::games() { return Chosen<GamesService, LocalGamesService>(The().games); }
ShareSheet& Services::share() { return Chosen<ShareSheet, LocalShareSheet>(The().share); }
ExitDialog& Services::exitDialog() { return Chosen<ExitDialog, LocalExitDialog>(The().exitDialog); }
UrlOpener& Services::urls() { return Chosen<UrlOpener, LocalUrlOpener>(The().urls); }

void Services::Install(std::unique_ptr<AdNetwork> service) { The().ads = std::move(service); }
void Services::Install(std::unique_ptr<GamesService> service) { The().games = std::move(service); }
void Services::Install(std::unique_ptr<ShareSheet> service) { The().share = std::move(service); }
void Services::Install(std::unique_ptr<ExitDialog> service) { The().exitDialog = std::move(service); }
void Services::Install(std::unique_ptr<UrlOpener> service) { The().urls = std::move(service); }

void Services::Reset() {
    The() = Registry{};
    ResetFacadeState();
}

std::string CurrentPlatform() {
    // Runtime::Get() is reached only when a runtime exists, so this also answers before start-up.
    if (!Runtime::Exists()) return "android";
    return Runtime::Get().settings().GetString("platform", "android");
}

const char* AdEventName(AdEvent event) {
    switch (event) {
        case AdEvent::InitCompleted: return "InitCompleted";
        case AdEvent::InterstitialReady: return "InterstitialReady";
        case AdEvent::InterstitialLoadFailed: return "InterstitialLoadFailed";
        case AdEvent::InterstitialOpened: return "InterstitialOpened";
        case AdEvent::InterstitialClicked: return "InterstitialClicked";
        case AdEvent::InterstitialShowSucceeded: return "InterstitialShowSucceeded";
        case AdEvent::InterstitialShowFailed: return "InterstitialShowFailed";
        case AdEvent::InterstitialClosed: return "InterstitialClosed";
        case AdEvent::RewardedAvailable: return "RewardedAvailable";
        case AdEvent::RewardedUnavailable: return "RewardedUnavailable";
        case AdEvent::RewardedOpened: return "RewardedOpened";
        case AdEvent::RewardedClicked: return "RewardedClicked";
        case AdEvent::RewardedRewarded: return "RewardedRewarded";
        case AdEvent::RewardedClosed: return "RewardedClosed";
        case AdEvent::RewardedShowFailed: return "RewardedShowFailed";
    }
    // Reached only by a value outside the enumeration. Without a default case, compilers can warn
    // about an enumerator that has no name here.
    return "?";
}

}  // namespace soar
