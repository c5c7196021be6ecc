#pragma once
// A recorded run: what a level needs to fly it again exactly. A run is decided by its level seed, its
// bird and the input its physics steps read, so the steps are kept as runs of equal input.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace soar {

/// The input one physics step of the player read. While the bird sleeps on its pad, anything but None
/// means it took off at that step.
enum class StepInput : char { None = 'N', Left = 'L', Right = 'R' };

struct Recording {
    /// The version of this text form; a reader refuses any other.
    static constexpr int kFormat = 1;
    /// A file of a recording is never larger.
    static constexpr std::size_t kMaxBytes = 1 << 20;
    /// More steps than this are no run of ours (about 497 days of play).
    static constexpr long long kMaxSteps = 2'147'483'647;

    struct Span {
        StepInput input = StepInput::None;
        long long steps = 0;
    };

    /// The game's version that flew it, and the digest of the data it flew on (DataDigest).
    std::string version;
    std::string data;
    std::uint64_t seed = 0;
    /// Empty for a normal run; the UTC day (YYYY-MM-DD) of a daily flight.
    std::string dailyDate;
    std::string bird = "doves";
    /// The score the run reached, as its player claims.
    int score = 0;
    /// The steps in order, as runs of equal input.
    std::vector<Span> spans;

    long long steps() const { return steps_; }
    /// One more step.
    void Add(StepInput input);
    /// The text form (see the README); a few bytes per change of input.
    std::string Encode() const;

    /// Whether `text` starts as a recording at all; a file that does not is not one.
    static bool LooksLikeRecording(std::string_view text);
    /// The recording in `text`, or nothing with `error` saying what is damaged.
    static std::optional<Recording> Decode(std::string_view text, std::string& error);

    /// This build's version.
    static std::string GameVersion();
    /// A stable digest (16 hexadecimal digits) of the data a run reads: settings.json and every .xml
    /// under levels/ and .json under templates/, by path and content. Empty with `error` when a file
    /// cannot be read.
    static std::string DataDigest(const std::filesystem::path& dataDir, std::string& error);

private:
    long long steps_ = 0;
};

/// Reads the recorded steps one after another.
class RecordingCursor {
public:
    explicit RecordingCursor(const Recording& recording) : recording_(&recording) {}
    /// The next step's input; None once the recording has ended.
    StepInput Next();
    /// Every recorded step has been read.
    bool ended() const { return read_ >= recording_->steps(); }

private:
    const Recording* recording_;
    std::size_t span_ = 0;
    long long within_ = 0;
    long long read_ = 0;
};

}  // namespace soar
