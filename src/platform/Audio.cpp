#include "platform/Audio.h"

#include <AL/al.h>
#include <AL/alc.h>
#ifdef __EMSCRIPTEN__
// Resumes the page's sound at the player's first key, click or touch that the browser allows (web/library.js).
extern "C" void soarloop_start_audio_on_input();
#else
#include <AL/alext.h>
#endif
#include <SDL.h>

#include "platform/Log.h"
#include "platform/Object.h"
#include "platform/Resources.h"
#include "platform/Runtime.h"

namespace soar {

Audio::Audio(bool wanted) {
    if (!wanted) return;
    ALCdevice* device = alcOpenDevice(nullptr);
    if (!device) {
        Log::Write("audio: no audio device; the game runs silent");
        return;
    }
    // The library's own limiter keeps a pile-up of sounds (a take-off among chirping doves) from clipping.
#ifdef __EMSCRIPTEN__
    // Web Audio has no such switch; the browser starts the sound at the player's first input.
    const ALCint* attributes = nullptr;
#else
    const ALCint attributes[] = {ALC_OUTPUT_LIMITER_SOFT, ALC_TRUE, 0};
#endif
    ALCcontext* context = alcCreateContext(device, attributes);
    if (!context || !alcMakeContextCurrent(context)) {
        Log::Write("audio: could not start the audio device; the game runs silent");
        if (context) alcDestroyContext(context);
        alcCloseDevice(device);
        return;
    }
    device_ = device;
    context_ = context;
#ifdef __EMSCRIPTEN__
    soarloop_start_audio_on_input();
#endif
}

Audio::~Audio() {
    if (!context_) return;
    alcMakeContextCurrent(nullptr);
    alcDestroyContext(static_cast<ALCcontext*>(context_));
    alcCloseDevice(static_cast<ALCdevice*>(device_));
}

bool Audio::Load(const std::filesystem::path& file, AudioClip& clip) {
    SDL_AudioSpec wav;
    Uint8* data = nullptr;
    Uint32 length = 0;
    if (!SDL_LoadWAV(file.string().c_str(), &wav, &data, &length)) {
        Log::Write("audio: cannot read " + file.string() + ": " + SDL_GetError());
        return false;
    }
    // Everything becomes signed 16-bit, which OpenAL takes as it is.
    SDL_AudioCVT cvt;
    int channels = wav.channels > 1 ? 2 : 1;
    if (SDL_BuildAudioCVT(&cvt, wav.format, wav.channels, wav.freq, AUDIO_S16SYS, channels, wav.freq) < 0) {
        Log::Write("audio: unsupported format in " + file.string());
        SDL_FreeWAV(data);
        return false;
    }
    std::vector<Uint8> pcm(static_cast<std::size_t>(length) * (cvt.needed ? cvt.len_mult : 1));
    SDL_memcpy(pcm.data(), data, length);
    SDL_FreeWAV(data);
    std::size_t bytes = length;
    if (cvt.needed) {
        cvt.buf = pcm.data();
        cvt.len = static_cast<int>(length);
        SDL_ConvertAudio(&cvt);
        bytes = static_cast<std::size_t>(cvt.len_cvt);
    }
    clip.seconds = static_cast<float>(bytes) / (2.f * channels * wav.freq);
    if (!context_) return true;
    ALuint buffer = 0;
    alGenBuffers(1, &buffer);
    alBufferData(buffer, channels == 2 ? AL_FORMAT_STEREO16 : AL_FORMAT_MONO16, pcm.data(), static_cast<ALsizei>(bytes),
                 wav.freq);
    if (alGetError() != AL_NO_ERROR) {
        Log::Write("audio: cannot upload " + file.string());
        alDeleteBuffers(1, &buffer);
        return false;
    }
    clip.buffer = buffer;
    return true;
}

void Audio::Release(AudioClip& clip) {
    if (context_ && clip.buffer) alDeleteBuffers(1, &clip.buffer);
    clip.buffer = 0;
}

float Audio::BusGain(const AudioClip* clip) {
    bool music = clip && clip->path.rfind("music/", 0) == 0;
    return music ? kMusicGain : kEffectsGain;
}

void Audio::Play(AudioSource& s) {
    if (!s.clip) return;
    // The same clip asked for again on the same source while it has only just started (a whoosh on
    // every quick change of direction) goes on playing instead of starting over. Decided with or
    // without a device, so that a silent run starts what a heard one would.
    double now = Runtime::Exists() ? Runtime::Get().realTime() : 0;
    const bool sounding = context_ ? IsPlaying(s) : now - s.startedAt_ < s.clip->seconds;
    if (s.startedClip_ == s.clip && now - s.startedAt_ < kRetriggerGap && sounding) return;
    s.startedClip_ = s.clip;
    s.startedAt_ = now;
    ++s.starts_;
    if (!context_ || !s.clip->buffer) return;
    if (!s.source_) {
        ALuint id = 0;
        alGenSources(1, &id);
        if (alGetError() != AL_NO_ERROR || !id) {
            if (!warnedSources_) Log::Write("audio: out of sound sources; some sounds are skipped");
            warnedSources_ = true;
            return;
        }
        alSourcei(id, AL_SOURCE_RELATIVE, AL_TRUE);
        alSource3f(id, AL_POSITION, 0, 0, 0);
        s.source_ = id;
    }
    alSourceStop(s.source_);
    alSourcei(s.source_, AL_BUFFER, static_cast<ALint>(s.clip->buffer));
    Refresh(s);
    alSourcePlay(s.source_);
}

void Audio::Refresh(AudioSource& s) {
    if (!context_ || !s.source_) return;
    alSourcef(s.source_, AL_GAIN, (s.volume < 0 ? 0 : s.volume) * BusGain(s.clip));
    alSourcef(s.source_, AL_PITCH, s.pitch <= 0.01f ? 0.01f : s.pitch);
    alSourcei(s.source_, AL_LOOPING, s.loop ? AL_TRUE : AL_FALSE);
}

void Audio::Stop(AudioSource& s) {
    s.startedClip_ = nullptr;
    if (context_ && s.source_) alSourceStop(s.source_);
}

bool Audio::IsPlaying(const AudioSource& s) const {
    if (!context_ || !s.source_) return false;
    ALint state = 0;
    alGetSourcei(s.source_, AL_SOURCE_STATE, &state);
    return state == AL_PLAYING;
}

void Audio::Release(AudioSource& s) {
    if (context_ && s.source_) {
        alSourceStop(s.source_);
        alSourcei(s.source_, AL_BUFFER, 0);
        alDeleteSources(1, &s.source_);
    }
    s.source_ = 0;
}

// The component forwards to the live runtime's audio.

AudioSource::AudioSource(const AudioSource& o) : clip(o.clip), volume(o.volume), pitch(o.pitch), loop(o.loop) {}

AudioSource::~AudioSource() {
    if (source_ && Runtime::Exists()) Runtime::Get().audio().Release(*this);
}

void AudioSource::Play() {
    ++plays_;
    if (Runtime::Exists()) Runtime::Get().audio().Play(*this);
}

void AudioSource::Stop() {
    if (Runtime::Exists()) Runtime::Get().audio().Stop(*this);
}

bool AudioSource::IsPlaying() const { return Runtime::Exists() && Runtime::Get().audio().IsPlaying(*this); }

void AudioSource::Refresh() {
    if (Runtime::Exists()) Runtime::Get().audio().Refresh(*this);
}

}  // namespace soar
