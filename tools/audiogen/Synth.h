#pragma once

#include <cstdint>
#include <initializer_list>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace audiogen {

constexpr int kSampleRate = 22050;

enum class Wave { Square, Triangle, Saw, Sine, Noise };

/// One voice of a clip: an oscillator with its own pitch path, envelope and modulation.
/// Built by chaining, e.g. Square(0, 0.1).Pitch(440, 880).Env(0.002, 0.05, 0.4, 0.03).
struct Tone {
    Wave wave = Wave::Square;
    /// Seconds from the clip's start.
    double start = 0;
    /// Gate time in seconds; the release rings on after it.
    double length = 0.1;
    /// (seconds from the tone's start, Hz) points, glided between exponentially.
    /// For noise this is the shift-register clock: low is rumble, high is hiss.
    std::vector<std::pair<double, double>> pitch{{0.0, 440.0}};
    /// Snaps the pitch path to steps of this many semitones (0 = smooth), for stair-step sweeps.
    double quantize = 0;
    /// Square only: share of the cycle spent high, 0..1; dutyEnd < 0 keeps it fixed.
    double duty = 0.5, dutyEnd = -1;
    /// Attack and release are linear, decay falls exponentially to within 5% of sustain.
    double attack = 0.003, decay = 0, sustain = 1, release = 0.02;
    /// Hz, semitones, and seconds over which the vibrato fades in.
    double vibratoRate = 0, vibratoDepth = 0, vibratoDelay = 0;
    /// Semitone offsets stepped through at arpRate steps per second.
    std::vector<int> arp;
    double arpRate = 0;
    /// Amplitude wobble: Hz and depth 0..1 (1 dips to silence).
    double tremoloRate = 0, tremoloDepth = 0;
    /// Two-pole low-pass cutoff in Hz, swept over the tone; 0 leaves it open.
    double lowpass = 0, lowpassEnd = 0;
    double gain = 1;
    /// Share of this tone fed into the clip's echo.
    double send = 0;
    /// Noise only: the short register loop, a pitched metallic rattle.
    bool metallic = false;
    std::uint16_t seed = 1;

    /// Moves the tone to start `startS` seconds into the clip.
    Tone& At(double startS);
    /// Sets the gate time; call before Pitch(from, to), which glides across it.
    Tone& Gate(double lengthS);
    Tone& Pitch(double hz);
    /// Glides from `from` to `to` across the gate time.
    Tone& Pitch(double from, double to);
    Tone& Glide(std::initializer_list<std::pair<double, double>> points);
    Tone& Env(double attackS, double decayS, double sustainLevel, double releaseS);
    Tone& Duty(double from, double to = -1);
    Tone& Vibrato(double rateHz, double depthSemitones, double delayS = 0);
    Tone& Arp(std::vector<int> semitones, double stepsPerSecond);
    Tone& Tremolo(double rateHz, double depth);
    Tone& Lowpass(double fromHz, double toHz = 0);
    Tone& Quantize(double semitones);
    Tone& Gain(double g);
    Tone& Send(double s);
    Tone& Metallic();
    Tone& Seed(std::uint16_t s);

    /// Seconds until the release has died away.
    double Span() const { return length + release; }
};

Tone Square(double start, double length);
Tone Triangle(double start, double length);
Tone Saw(double start, double length);
Tone Sine(double start, double length);
Tone Noise(double start, double length);

/// Hz of a note name such as "A4", "F#3" or "Bb5" (A4 = 440).
double NoteHz(std::string_view name);
/// `hz` moved by a number of semitones.
double Transpose(double hz, double semitones);

struct Clip {
    /// Resource path, also the output file's path without ".wav".
    std::string path;
    /// Seconds; for a loop, exactly one period.
    double length = 0.5;
    std::vector<Tone> tones;
    /// The rendered clip is scaled so its loudest sample sits here.
    double peakDb = -1.5;
    /// Seamless loop: anything ringing past the end wraps onto the start, and no fades are applied.
    bool loop = false;
    double fadeIn = 0.002, fadeOut = 0.015;
    /// Echo taps of the tones' send: each `echoDelay` seconds later, `echoFeedback` times quieter.
    double echoDelay = 0, echoFeedback = 0;
    int echoTaps = 0;

    Clip(std::string resourcePath, double lengthS) : path(std::move(resourcePath)), length(lengthS) {}

    Clip& Add(const Tone& tone);
    /// Copies `tone` `count` times, `interval` seconds apart.
    Clip& Repeat(const Tone& tone, int count, double interval);
    /// One copy of `voice` per note, `step` seconds per token from `start`.
    /// Tokens: a note name ("C5", "F#4"), "-" holds the previous note one step longer,
    /// "." rests; "|" separates like a space (bar lines for the reader).
    Clip& Melody(const Tone& voice, double start, double step, std::string_view notes);
    Clip& Echo(double delayS, double feedback, int taps);
    Clip& Peak(double db);
    Clip& Loop();
};

/// The clip as samples in -1..1, normalised to its peak.
std::vector<float> Render(const Clip& clip);

}  // namespace audiogen
