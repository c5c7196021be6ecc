#pragma once
// Sound through OpenAL. Without an audio device every call is a no-op and the game runs silent.
#include <filesystem>
#include <vector>

namespace soar {

class AudioSource;
struct AudioClip;

class Audio {
public:
    explicit Audio(bool wanted);
    ~Audio();
    Audio(const Audio&) = delete;
    Audio& operator=(const Audio&) = delete;

    bool available() const { return context_ != nullptr; }
    /// Reads a WAV file into `clip`; false when it cannot be read (the clip then stays silent).
    bool Load(const std::filesystem::path& file, AudioClip& clip);
    void Release(AudioClip& clip);

    void Play(AudioSource& source);
    void Stop(AudioSource& source);
    bool IsPlaying(const AudioSource& source) const;
    /// Seconds within which the same clip on the same source is not started over.
    static constexpr double kRetriggerGap = 0.15;
    /// The mix: music under the effects, both clear of the limiter at their loudest.
    static constexpr float kMusicGain = 2.f;
    static constexpr float kEffectsGain = 0.5f;
    /// The gain of the bus the clip plays on ("music/…" or an effect).
    static float BusGain(const AudioClip* clip);
    void Refresh(AudioSource& source);
    void Release(AudioSource& source);

private:
    void* device_ = nullptr;
    void* context_ = nullptr;
    bool warnedSources_ = false;
};

}  // namespace soar
