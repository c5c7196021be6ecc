#pragma once
// Fakes of the phone's services and a headless game with the shipped settings, for the services' tests.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "TestSupport.h"
#include "platform/InputScript.h"
#include "platform/Settings.h"
#include "services/GameServices.h"
#include "services/Services.h"

namespace soar::test {

/// An ad network whose interstitial is ready when the test says so; events are raised by the test.
class FakeAdNetwork : public AdNetwork {
public:
    struct Calls {
        int init = 0, validate = 0, load = 0, showInterstitial = 0, showRewarded = 0;
        std::string appKey;
        Listener listener;
        bool ready = true;
    };
    explicit FakeAdNetwork(Calls& calls) : calls_(calls) {}
    void Init(const std::string& appKey, Listener listener) override {
        ++calls_.init;
        calls_.appKey = appKey;
        calls_.listener = std::move(listener);
    }
    void ValidateIntegration() override { ++calls_.validate; }
    void LoadInterstitial() override { ++calls_.load; }
    bool IsInterstitialReady() const override { return calls_.ready; }
    void ShowInterstitial() override { ++calls_.showInterstitial; }
    void ShowRewardedVideo() override { ++calls_.showRewarded; }

private:
    Calls& calls_;
};

/// A headless game on the shipped settings and sprites, with every service as at launch.
class ServicesGame : public HeadlessGame {
public:
    explicit ServicesGame(std::function<void(Scene&)> build = {}) : HeadlessGame({}, true) {
        Services::Reset();
        EXPECT_TRUE(runtime->settings().LoadFile(std::string(SOARLOOP_DATA_DIR) + "/settings.json", true));
        if (build) build(scene());
    }
    ~ServicesGame() { Services::Reset(); }

    /// Frames of 1/60 s.
    void Frames(int n) {
        for (int i = 0; i < n; ++i) runtime->Frame(1.0 / 60.0);
    }
    /// Applies script lines (FRAME given as +N: N frames from now) over the next frames.
    void Script(const std::string& lines) {
        std::string text;
        std::size_t start = 0;
        while (start < lines.size()) {
            std::size_t end = lines.find('\n', start);
            if (end == std::string::npos) end = lines.size();
            std::string line = lines.substr(start, end - start);
            if (!line.empty() && line[0] == '+') {
                const std::size_t space = line.find(' ');
                line =
                    std::to_string(runtime->frameCount() + std::stol(line.substr(1, space - 1))) + line.substr(space);
            }
            text += line + "\n";
            start = end + 1;
        }
        std::string error;
        auto script = InputScript::Parse(text, error);
        ASSERT_TRUE(script) << error;
        runtime->SetInputScript(std::move(*script));
    }
};

}  // namespace soar::test
