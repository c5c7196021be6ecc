#pragma once
// The interstitial-ad scheduler.
namespace soar {

class AdsManager {
public:
    /// Lets the ad network prepare an interstitial for the end of the run.
    static void LoadAd();
    static int loadRequests;
};

}  // namespace soar
