// Writes the game's sound effects and music as WAV files.
//   audiogen OUTDIR            every clip, at OUTDIR/<resource path>.wav
//   audiogen OUTDIR NAME...    only the named clips (e.g. sfx/hit music/background)
//   audiogen --list            the resource paths it knows
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "Recipes.h"
#include "Synth.h"
#include "Wav.h"

namespace {

// log10(0) is minus infinity, so silence prints as -120.
double Db(double v) { return v > 0 ? 20.0 * std::log10(v) : -120.0; }

// Renders one recipe, writes it and prints its levels. Only a failed write returns false; the
// ringing warning doesn't stop the clip.
bool Write(const audiogen::Recipe& recipe, const std::filesystem::path& outDir) {
    const audiogen::Clip clip = recipe.make();
    if (!clip.loop) {
        for (const auto& tone : clip.tones) {
            // With length 0.5 and fade-out 0.015 tones may ring until 0.485. The 1e-9 lets one
            // that ends exactly there pass despite rounding. Loops are exempt because their tails
            // wrap.
            if (tone.start + tone.Span() > clip.length - clip.fadeOut + 1e-9) {
                std::fprintf(stderr, "warning: %s: a tone rings on to %.3f s, into the clip's fade-out\n",
                             clip.path.c_str(), tone.start + tone.Span());
                break;
            }
        }
    }
    const std::vector<float> samples = audiogen::Render(clip);
    const std::filesystem::path file = outDir / (std::string(recipe.path) + ".wav");
    std::error_code ec;
    // The error is not reported here; if the folder is missing, WriteWav fails and that is
    // reported.
    std::filesystem::create_directories(file.parent_path(), ec);
    if (!audiogen::WriteWav(file, samples, audiogen::kSampleRate)) {
        std::fprintf(stderr, "cannot write %s\n", file.string().c_str());
        return false;
    }
    double peak = 0, sum = 0;
    for (float s : samples) {
        peak = std::max(peak, static_cast<double>(std::abs(s)));
        sum += static_cast<double>(s) * s;
    }
    const double rms = samples.empty() ? 0 : std::sqrt(sum / samples.size());
    std::printf("%-24s %7.3f s  peak %6.1f dBFS  rms %6.1f dBFS%s\n", std::string(recipe.path).c_str(),
                static_cast<double>(samples.size()) / audiogen::kSampleRate, Db(peak), Db(rms),
                clip.loop ? "  loop" : "");
    return true;
}

}  // namespace

int main(int argc, char** argv) {
    const auto& recipes = audiogen::Recipes();
    if (argc >= 2 && std::string(argv[1]) == "--list") {
        for (const auto& r : recipes) std::printf("%s\n", std::string(r.path).c_str());
        return 0;
    }
    if (argc < 2) {
        std::fprintf(stderr, "usage: audiogen OUTDIR [NAME...] | audiogen --list\n");
        return 2;
    }
    const std::filesystem::path outDir = argv[1];

    // These point into the vector behind Recipes(), so `recipes` must stay a reference to it and
    // the vector unchanged until the last Write.
    std::vector<const audiogen::Recipe*> chosen;
    if (argc == 2) {
        for (const auto& r : recipes) chosen.push_back(&r);
    } else {
        for (int i = 2; i < argc; ++i) {
            const std::string name = argv[i];
            const auto it = std::find_if(recipes.begin(), recipes.end(), [&](const auto& r) { return r.path == name; });
            if (it == recipes.end()) {
                std::fprintf(stderr, "unknown clip: %s (see --list)\n", name.c_str());
                // All names are looked up before anything is rendered, so one unknown name means
                // no files are written.
                return 1;
            }
            chosen.push_back(&*it);
        }
    }

    bool ok = true;
    // Write stands left of &&, so the remaining clips are still made after one fails, and the
    // failure is kept for the exit code.
    for (const auto* r : chosen) ok = Write(*r, outDir) && ok;
    return ok ? 0 : 1;
}
