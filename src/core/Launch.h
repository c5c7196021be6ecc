#pragma once
// What start-up hands down to the behaviours of one launch. Start-up fills it before the first
// scene; the behaviours read it and never see the command line.
#include <ostream>
#include <string>

namespace soar {

struct Recording;

/// A recorded run flown again in place of the player's input, and what the flight came to.
struct Replay {
    const Recording* recording = nullptr;
    /// Physics steps of the run (take-off wait and flight, up to the crash) that may be flown.
    long long maxSteps = 0;
    /// Ends the launch as soon as the run's end is known; otherwise the end panel is shown a while.
    bool quitAtEnd = false;

    enum class End { Flying, Ended, OverCap };
    End end = End::Flying;
    /// The bird crashed before the recording's last step: it holds input after the crash.
    bool crashedEarly = false;
    /// The score when the end panel came.
    int score = 0;
    /// The last step flown before the crash; -1 until it comes.
    long long crashStep = -1;
};

struct Launch {
    /// A bot flies the bird.
    bool autoplay = false;
    /// Where the flight trace goes: one stream for the whole launch, across restarts; null for none.
    std::ostream* trace = nullptr;
    /// Flies a recording instead of the player; null for play.
    Replay* replay = nullptr;
    /// The digest of the data this launch flies on (Recording::DataDigest), written into its recordings.
    std::string dataDigest;
    /// The day of the daily flight asked for on the command line; empty for none.
    std::string dailyDate;

    /// This launch's.
    static Launch instance;
};

}  // namespace soar
