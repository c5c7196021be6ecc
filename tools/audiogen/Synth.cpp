/*
 * Turns tone descriptions into mono samples. The chained setters on Tone and Clip mostly store
 * parameters, and Repeat and Melody expand into plain tones in the clip's list. Samples are made
 * only in Render, which runs RenderTone on each tone, sums the results at their start times, then
 * applies echo, DC blocker, fades and peak scaling in that order. Each RenderTone call has its own
 * phase, noise register and filter state, so tones don't affect each other until they are summed.
 */
#include "Synth.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace audiogen {

namespace {

constexpr double kPi = 3.14159265358979323846;

// Fields not set here keep Tone's defaults, so a bare Square(0, 0.1) sounds at 440 Hz.
Tone Make(Wave wave, double start, double length) {
    Tone t;
    t.wave = wave;
    t.start = start;
    t.length = length;
    return t;
}

double Frac(double x) { return x - std::floor(x); }

// Band-limited step correction, so square and saw edges don't alias into a fizz at high pitches.
double Blep(double t, double dt) {
    // t is the phase in 0..1 and dt the phase step per sample. Just after the wrap this gives -(1
    // - t/dt)^2, just before it the mirrored positive curve. At phase 0 the square's 1 becomes 0,
    // midway through its jump.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// Interpolates by ratio, so equal times cover equal musical intervals: halfway from 440 to 880 is
// about 622 Hz. Points must be in time order, non-empty and above 0 Hz. Outside the path the
// nearest end point holds.
double PathAt(const std::vector<std::pair<double, double>>& points, double x) {
    if (x <= points.front().first) return points.front().second;
    for (std::size_t i = 1; i < points.size(); ++i) {
        const auto& [t0, f0] = points[i - 1];
        const auto& [t1, f1] = points[i];
        // Two points at the same time make an instant jump: at that time this test fails for the
        // earlier one's segment and the search moves on to the later pitch.
        if (x < t1) {
            const double u = (t1 > t0) ? (x - t0) / (t1 - t0) : 1.0;
            return f0 * std::pow(f1 / f0, u);
        }
    }
    return points.back().second;
}

double GateLevel(const Tone& t, double x) {
    if (t.attack > 0 && x < t.attack) return x / t.attack;
    if (t.decay <= 0) return t.sustain;
    // exp(-3) is about 0.05, so with sustain 0.4 the level at the end of the decay is about 0.43.
    return t.sustain + (1.0 - t.sustain) * std::exp(-3.0 * (x - t.attack) / t.decay);
}

// The release falls from whatever level the gate had reached, so a gate shorter than the attack
// doesn't jump: attack 0.01 cut at 0.005 releases from 0.5.
double EnvelopeAt(const Tone& t, double x) {
    if (x < t.length) return GateLevel(t, x);
    if (t.release <= 0) return 0.0;
    const double fall = 1.0 - (x - t.length) / t.release;
    return fall > 0 ? GateLevel(t, t.length) * fall : 0.0;
}

// Renders one tone from its own start; the caller places the samples.
std::vector<double> RenderTone(const Tone& t) {
    const auto count = static_cast<std::size_t>(std::ceil(t.Span() * kSampleRate));
    std::vector<double> out(count);
    if (t.pitch.empty()) return out;

    const double refHz = t.pitch.front().second;
    double phase = 0.0;
    // A register of 0 would feed itself zeros for good and the noise would freeze, so seed 0
    // becomes 1.
    std::uint16_t lfsr = t.seed ? t.seed : 1;
    double noiseOut = 1.0;
    double lp1 = 0.0, lp2 = 0.0;

    for (std::size_t i = 0; i < count; ++i) {
        const double x = static_cast<double>(i) / kSampleRate;

        double hz = PathAt(t.pitch, x);
        // Snaps the distance from the path's first pitch: with steps of 2, 3.2 semitones rounds to
        // 4. Arpeggio and vibrato come later, so they aren't snapped.
        if (t.quantize > 0) {
            const double semis = 12.0 * std::log2(hz / refHz);
            hz = Transpose(refHz, std::round(semis / t.quantize) * t.quantize);
        }
        if (!t.arp.empty() && t.arpRate > 0) {
            // The sequence starts over when it runs out: three offsets at 30 steps per second give
            // step 3 % 3 = 0 at 0.11 s.
            const auto step = static_cast<std::size_t>(x * t.arpRate) % t.arp.size();
            hz = Transpose(hz, t.arp[step]);
        }
        if (t.vibratoRate > 0 && t.vibratoDepth != 0) {
            const double ramp = t.vibratoDelay > 0 ? std::min(1.0, x / t.vibratoDelay) : 1.0;
            hz = Transpose(hz, t.vibratoDepth * ramp * std::sin(2.0 * kPi * t.vibratoRate * x));
        }

        // The cap keeps Blep's zones before and after an edge from overlapping. It limits only the
        // correction; the phase advances by the full hz below.
        const double dt = std::min(hz / kSampleRate, 0.5);
        double v = 0.0;
        switch (t.wave) {
            case Wave::Square: {
                // The duty sweep spans the gate, then holds its end value through the release.
                const double span = t.length > 0 ? std::min(1.0, x / t.length) : 1.0;
                const double d = std::clamp(t.dutyEnd < 0 ? t.duty : t.duty + (t.dutyEnd - t.duty) * span, 0.01, 0.99);
                // The rising edge is at phase 0 and the falling one at phase d. Frac(phase + 1 -
                // d) is 0 at the falling edge, so the same correction serves there with its sign
                // reversed.
                v = (phase < d ? 1.0 : -1.0) + Blep(phase, dt) - Blep(Frac(phase + 1.0 - d), dt);
                v -= 2.0 * d - 1.0;  // a narrow pulse carries DC, which would thump at the edges
                break;
            }
            // The saw drops from 1 to -1 at the wrap, so the correction is subtracted. The
            // triangle below has no jump and needs none.
            case Wave::Saw: v = 2.0 * phase - 1.0 - Blep(phase, dt); break;
            case Wave::Triangle: v = 4.0 * std::abs(phase - 0.5) - 1.0; break;
            case Wave::Sine: v = std::sin(2.0 * kPi * phase); break;
            case Wave::Noise: v = noiseOut; break;
        }

        if (t.wave == Wave::Noise) {
            phase += hz / kSampleRate;
            // A high clock shifts several times per sample, and only the last bit is heard: 88200
            // Hz gives four shifts. After 16 the surplus whole cycles are dropped by Frac.
            for (int clocks = 0; phase >= 1.0 && clocks < 16; ++clocks) {
                phase -= 1.0;
                const int tap = t.metallic ? 6 : 1;
                const std::uint16_t bit = ((lfsr >> 0) ^ (lfsr >> tap)) & 1u;
                lfsr = static_cast<std::uint16_t>((lfsr >> 1) | (bit << 14));
                noiseOut = (lfsr & 1u) ? 1.0 : -1.0;
            }
            phase = Frac(phase);
        } else {
            phase = Frac(phase + hz / kSampleRate);
        }

        if (t.lowpass > 0) {
            const double u = x / t.Span();
            // The cutoff moves by ratio over gate and release together: 4000 to 1000 passes 2000
            // halfway. An end of 0 keeps it fixed.
            const double cutoff = t.lowpassEnd > 0 ? t.lowpass * std::pow(t.lowpassEnd / t.lowpass, u) : t.lowpass;
            const double a = 1.0 - std::exp(-2.0 * kPi * std::min(cutoff, 0.49 * kSampleRate) / kSampleRate);
            lp1 += a * (v - lp1);
            lp2 += a * (lp1 - lp2);
            v = lp2;
        }

        // The envelope comes after the filter, so the filter's own lag can't carry sound past the
        // release.
        double amp = EnvelopeAt(t, x) * t.gain;
        // Starts at full level and dips to 1 - depth in mid-cycle.
        if (t.tremoloRate > 0) amp *= 1.0 - t.tremoloDepth * (0.5 - 0.5 * std::cos(2.0 * kPi * t.tremoloRate * x));
        out[i] = v * amp;
    }
    return out;
}

}  // namespace

Tone& Tone::At(double startS) {
    start = startS;
    return *this;
}
Tone& Tone::Gate(double lengthS) {
    length = lengthS;
    return *this;
}
Tone& Tone::Pitch(double hz) {
    pitch = {{0.0, hz}};
    return *this;
}
Tone& Tone::Pitch(double from, double to) {
    // The end point uses the gate time as it is now. Through the release PathAt holds `to`.
    pitch = {{0.0, from}, {length, to}};
    return *this;
}
Tone& Tone::Glide(std::initializer_list<std::pair<double, double>> points) {
    pitch.assign(points.begin(), points.end());
    return *this;
}
Tone& Tone::Env(double attackS, double decayS, double sustainLevel, double releaseS) {
    attack = attackS;
    decay = decayS;
    sustain = sustainLevel;
    release = releaseS;
    return *this;
}
Tone& Tone::Duty(double from, double to) {
    duty = from;
    dutyEnd = to;
    return *this;
}
Tone& Tone::Vibrato(double rateHz, double depthSemitones, double delayS) {
    vibratoRate = rateHz;
    vibratoDepth = depthSemitones;
    vibratoDelay = delayS;
    return *this;
}
Tone& Tone::Arp(std::vector<int> semitones, double stepsPerSecond) {
    arp = std::move(semitones);
    arpRate = stepsPerSecond;
    return *this;
}
Tone& Tone::Tremolo(double rateHz, double depth) {
    tremoloRate = rateHz;
    tremoloDepth = depth;
    return *this;
}
Tone& Tone::Lowpass(double fromHz, double toHz) {
    lowpass = fromHz;
    lowpassEnd = toHz;
    return *this;
}
Tone& Tone::Quantize(double semitones) {
    quantize = semitones;
    return *this;
}
Tone& Tone::Gain(double g) {
    gain = g;
    return *this;
}
Tone& Tone::Send(double s) {
    send = s;
    return *this;
}
Tone& Tone::Metallic() {
    metallic = true;
    return *this;
}
Tone& Tone::Seed(std::uint16_t s) {
    seed = s;
    return *this;
}

Tone Square(double start, double length) { return Make(Wave::Square, start, length); }
Tone Triangle(double start, double length) { return Make(Wave::Triangle, start, length); }
Tone Saw(double start, double length) { return Make(Wave::Saw, start, length); }
Tone Sine(double start, double length) { return Make(Wave::Sine, start, length); }
Tone Noise(double start, double length) { return Make(Wave::Noise, start, length); }

double Transpose(double hz, double semitones) { return hz * std::pow(2.0, semitones / 12.0); }

// Letters count from A but octaves start at C, hence the table's order. "Bb5" is 11 - 1 = 10, then
// 6 * 12 + 10 = 82, which is 13 semitones above A4's 69, about 932 Hz.
double NoteHz(std::string_view name) {
    static constexpr int kLetterSemis[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (name.size() < 2 || name[0] < 'A' || name[0] > 'G')
        throw std::invalid_argument("bad note: " + std::string(name));
    int semis = kLetterSemis[name[0] - 'A'];
    std::size_t i = 1;
    if (name[i] == '#') {
        ++semis;
        ++i;
    } else if (name[i] == 'b') {
        --semis;
        ++i;
    }
    // Catches an accidental with no octave after it, such as "C#".
    if (i >= name.size()) throw std::invalid_argument("bad note: " + std::string(name));
    int octave = 0;
    for (; i < name.size(); ++i) {
        if (name[i] < '0' || name[i] > '9') throw std::invalid_argument("bad note: " + std::string(name));
        octave = octave * 10 + (name[i] - '0');
    }
    const int midi = (octave + 1) * 12 + semis;
    return 440.0 * std::pow(2.0, (midi - 69) / 12.0);
}

Clip& Clip::Add(const Tone& tone) {
    tones.push_back(tone);
    return *this;
}

Clip& Clip::Repeat(const Tone& tone, int count, double interval) {
    for (int i = 0; i < count; ++i) {
        Tone copy = tone;
        copy.start += i * interval;
        // Shifting the seed gives each noise copy a different register start, so repeats don't
        // sound identical.
        copy.seed = static_cast<std::uint16_t>(tone.seed + i);
        tones.push_back(copy);
    }
    return *this;
}

// A note is held back until the next note, a rest or the end shows how long it lasts. With start 0
// and step 0.1, "C5 - . E5" gives C5 at 0 for 0.2 s and E5 at 0.3 for 0.1 s. The voice's own start
// and length are replaced, and it needs at least one pitch point.
Clip& Clip::Melody(const Tone& voice, double start, double step, std::string_view notes) {
    double noteHz = 0;
    int noteStep = 0, noteSteps = 0, stepIndex = 0;
    auto flush = [&] {
        if (noteSteps == 0) return;
        Tone t = voice;
        t.start = start + noteStep * step;
        t.length = noteSteps * step;
        // Keep the voice's own glide shape (a scoop, a fall), moved to this note.
        const double scale = noteHz / voice.pitch.front().second;
        // Only the frequencies scale; the times stay, so a scoop takes as long on a short note as
        // on a long one.
        for (auto& point : t.pitch) point.second *= scale;
        tones.push_back(t);
        noteSteps = 0;
    };

    std::size_t pos = 0;
    while (pos < notes.size()) {
        const std::size_t begin = notes.find_first_not_of(" \t\n|", pos);
        if (begin == std::string_view::npos) break;
        const std::size_t end = std::min(notes.find_first_of(" \t\n|", begin), notes.size());
        const std::string_view token = notes.substr(begin, end - begin);
        pos = end;

        if (token == "-") {
            // After a rest there is nothing to hold, so "-" stays silent but still takes its step.
            if (noteSteps > 0) ++noteSteps;
        } else if (token == ".") {
            flush();
        } else {
            flush();
            noteHz = NoteHz(token);
            noteStep = stepIndex;
            noteSteps = 1;
        }
        ++stepIndex;
    }
    flush();
    return *this;
}

Clip& Clip::Echo(double delayS, double feedback, int taps) {
    echoDelay = delayS;
    echoFeedback = feedback;
    echoTaps = taps;
    return *this;
}

Clip& Clip::Peak(double db) {
    peakDb = db;
    return *this;
}

Clip& Clip::Loop() {
    loop = true;
    return *this;
}

std::vector<float> Render(const Clip& clip) {
    const auto n = static_cast<long>(std::lround(clip.length * kSampleRate));
    // Also guards the % n and dry[n - 1] below against an empty clip.
    if (n <= 0) return {};
    std::vector<double> dry(n, 0.0), wet(n, 0.0);

    auto place = [&](long index) -> long {
        // % keeps the sign in C++, so n is added back: with n = 100, index -5 lands on 95.
        if (clip.loop) return ((index % n) + n) % n;
        return (index >= 0 && index < n) ? index : -1;
    };

    for (const Tone& tone : clip.tones) {
        const std::vector<double> samples = RenderTone(tone);
        const long first = std::lround(tone.start * kSampleRate);
        for (std::size_t i = 0; i < samples.size(); ++i) {
            const long at = place(first + static_cast<long>(i));
            if (at < 0) continue;
            dry[at] += samples[i];
            wet[at] += samples[i] * tone.send;
        }
    }

    if (clip.echoTaps > 0 && clip.echoDelay > 0) {
        const long delay = std::lround(clip.echoDelay * kSampleRate);
        std::vector<double> mixed = dry;
        double tapGain = 1.0;
        for (int k = 1; k <= clip.echoTaps; ++k) {
            tapGain *= clip.echoFeedback;
            for (long i = 0; i < n; ++i) {
                // Taps read the untouched send, never the mix, so they don't echo each other.
                // Feedback 0.5 gives gains 0.5, 0.25, 0.125.
                const long from = place(i - k * delay);
                if (from >= 0) mixed[i] += tapGain * wet[from];
            }
        }
        dry.swap(mixed);
    }

    // DC blocker (about 20 Hz): slow noise and narrow pulses drift off centre, which thumps when
    // the clip starts or stops. A loop runs it round twice so the filter has settled at the seam.
    {
        const double r = 1.0 - 2.0 * kPi * 20.0 / kSampleRate;
        // In a loop the sample before the first is the last one.
        double prevIn = clip.loop ? dry[n - 1] : 0.0, prevOut = 0.0;
        std::vector<double> filtered(n);
        for (int pass = clip.loop ? 2 : 1; pass > 0; --pass) {
            for (long i = 0; i < n; ++i) {
                prevOut = dry[i] - prevIn + r * prevOut;
                prevIn = dry[i];
                filtered[i] = prevOut;
            }
        }
        dry.swap(filtered);
    }

    // Fades follow the DC blocker, whose output need not end at zero. The first and last samples
    // are multiplied by 0 when the fades are at least one sample long.
    if (!clip.loop) {
        const long in = std::min(n, std::lround(clip.fadeIn * kSampleRate));
        const long out = std::min(n, std::lround(clip.fadeOut * kSampleRate));
        for (long i = 0; i < in; ++i) dry[i] *= static_cast<double>(i) / in;
        for (long i = 0; i < out; ++i) dry[n - 1 - i] *= static_cast<double>(i) / out;
    }

    double peak = 0.0;
    for (double v : dry) peak = std::max(peak, std::abs(v));
    // Scaling comes last, so tone gains matter only relative to each other. -1.5 dB puts the peak
    // near 0.84; a silent clip keeps scale 1, avoiding a division by zero.
    const double scale = peak > 0 ? std::pow(10.0, clip.peakDb / 20.0) / peak : 1.0;

    std::vector<float> result(n);
    for (long i = 0; i < n; ++i) result[i] = static_cast<float>(dry[i] * scale);
    return result;
}

}  // namespace audiogen
