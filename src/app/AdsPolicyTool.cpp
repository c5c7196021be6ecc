// The operator's view of an ad configuration file: what the scheduler makes of it.
#include "app/AdsPolicyTool.h"

#include <charconv>
#include <fstream>
#include <iostream>
#include <nlohmann/json.hpp>
#include <sstream>

#include "platform/Log.h"
#include "services/AdsManager.h"

namespace soar {

namespace {

const char* kAdsPolicyUsage = "usage: soarloop ads-policy FILE [--session N] [--platform NAME] [--json]\n";

}  // namespace

// Returns 0 for help or an accepted configuration, 1 for a file that cannot be read or that the
// scheduler reports an error on, and 2 for a bad command line. Arguments are handled left to
// right, so --help after a bad option is never reached.
int AdsPolicyMain(const std::vector<std::string>& args) {
    std::string file, platform = "android";
    std::int32_t session = 0;
    bool json = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--help" || a == "-h") {
            std::cout << kAdsPolicyUsage;
            return 0;
        }
        if (a == "--json") {
            json = true;
        } else if (a == "--session" || a == "--platform") {
            if (i + 1 >= args.size()) {
                std::cerr << "soarloop ads-policy: " << a << " needs a value\n" << kAdsPolicyUsage;
                return 2;
            }
            // Stepping i here keeps the loop from reading the value as an argument of its own.
            // Whatever follows is taken, even text that starts with a dash.
            const std::string& v = args[++i];
            if (a == "--platform") {
                platform = v;
                continue;
            }
            // The parse must reach the end of the text, so "3x" is refused, as are an empty value
            // and a number too large for 32 bits. A negative number passes.
            auto [end, ec] = std::from_chars(v.data(), v.data() + v.size(), session);
            if (ec != std::errc() || end != v.data() + v.size()) {
                std::cerr << "soarloop ads-policy: --session needs a whole number, not '" << v << "'\n";
                return 2;
            }
        } else if (!a.empty() && a[0] == '-') {
            std::cerr << "soarloop ads-policy: unknown option '" << a << "'\n" << kAdsPolicyUsage;
            return 2;
        } else if (file.empty()) {
            file = a;
        } else {
            std::cerr << "soarloop ads-policy: one file only\n" << kAdsPolicyUsage;
            return 2;
        }
    }
    if (file.empty()) {
        std::cerr << kAdsPolicyUsage;
        return 2;
    }
    std::ifstream in(file, std::ios::binary);
    if (!in) {
        std::cerr << "soarloop ads-policy: cannot read " << file << "\n";
        return 1;
    }
    std::ostringstream text;
    text << in.rdbuf();

    // The scheduler's own rules, as a launch with this session and platform would apply them.
    AdsManager policy;
    policy.currentSession = session;
    // Any other name is not an error: the filter then keeps the value AdsManager starts with.
    if (platform == "android" || platform == "ios") policy.platformFilter = platform;
    // Log lines would mix with the report; the problem comes back as the returned text and is
    // printed below.
    Log::SetQuiet(true);
    const std::string error = policy.SetAdsParameters(text.str());
    Log::SetQuiet(false);

    // Everything that is not TimeBased prints as GameBased, so a new mode needs a case here; the
    // display line below works the same way.
    const char* mode = policy.mode == AdsManager::AdsMode::TimeBased ? "TimeBased" : "GameBased";
    const char* display = policy.displayMode == AdsManager::AdsDisplayMode::OnRestart ? "OnRestart" : "OnEndScreen";
    if (json) {
        // The values are reported even when there is an error, so the operator sees what the
        // scheduler is left with. Without an error the field is null, not an empty text.
        nlohmann::json out = {{"mode", mode},
                              {"display", display},
                              {"delay", policy.delayBeforeDisplayingAd},
                              {"enabled", policy.isEnabled},
                              {"frequency", policy.frequency},
                              {"start", policy.startThreshold},
                              {"error", error.empty() ? nlohmann::json(nullptr) : nlohmann::json(error)}};
        // An error text may hold bytes that are not valid UTF-8; with the default handler dump
        // would throw on them, here they are replaced.
        std::cout << out.dump(2, ' ', false, nlohmann::json::error_handler_t::replace) << "\n";
    } else {
        std::cout << "mode       " << mode << "\n"
                  << "display    " << display << "\n"
                  << "delay      " << policy.delayBeforeDisplayingAd << " s\n"
                  << "enabled    " << (policy.isEnabled ? "true" : "false") << "\n"
                  << "frequency  " << policy.frequency << "\n"
                  << "start      " << policy.startThreshold << "\n";
        if (!error.empty()) std::cout << "error      " << error << "\n";
    }
    return error.empty() ? 0 : 1;
}

}  // namespace soar
