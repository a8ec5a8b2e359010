// The sound cues on SDL2_mixer: the mixer library (loaded by name with the first cue), the
// cues and their channels, and the idle closer that shuts the sound device, and SDL's audio
// with it, once nothing has played for a while.
#pragma once

#include <SDL2/SDL.h>
#include <SDL2/SDL_mixer.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

namespace korvane {

class SdlSound {
  public:
    SdlSound() = default;
    // The chunks go before the device, the idle closer before the mixer.
    ~SdlSound();
    SdlSound(const SdlSound&) = delete;
    SdlSound& operator=(const SdlSound&) = delete;

    // One instance each; play always starts from the beginning and cuts off a running
    // instance. Failures leave the cue silent.
    void openCue(const std::string& alias, const std::string& path);
    void playCue(const std::string& alias);
    void stopCue(const std::string& alias);
    void closeCue(const std::string& alias);

    bool audioOpen() const { return audio_open_; }
    // Whether the sound device is open right now: it closes, and SDL's audio with it, once
    // nothing has played for kIdleClose, so a still game has no audio thread waking up.
    bool audioDeviceOpen();

    // Frames per mixer buffer, the delay between a cue's start and its first sound: 1024
    // frames is 23 ms at 44.1 kHz. 512 underran under PulseAudio on a busy two-core machine.
    static constexpr int kMixFrames = 1024;
    // How long a restarted cue's running instance takes to fade out.
    static constexpr int kFadeMs = 4;
    static constexpr std::chrono::milliseconds kIdleClose{1500};

  private:
    // SDL2_mixer's functions, from the library loaded when the first cue is opened: what it
    // brings in (synthesisers, sound servers, sound file readers) would only hold up the
    // first picture.
    struct Mixer;
    struct MixerDeleter {
        void operator()(Mixer* m) const;
    };
    struct ChunkDeleter {
        ChunkDeleter() noexcept : mixer(nullptr) {}
        explicit ChunkDeleter(const Mixer* m) noexcept : mixer(m) {}
        const Mixer* mixer;
        void operator()(Mix_Chunk* c) const;
    };
    // The fade of one channel, read by the mixer thread: the frame reached in the fade,
    // or -1 while the channel plays at full level.
    struct Fade {
        std::atomic<int> frame{-1};
        int length = 1;    // frames
        int channels = 2;  // interleaved samples per frame
    };
    // Each cue owns two neighbouring channels: a restart fades out the instance on the
    // live one and starts afresh on the other.
    struct Cue {
        int channel = -1;  // the first of the two
        int live = 0;      // 0 or 1: which of the two holds the latest start
        Fade fade[2];
        std::unique_ptr<Mix_Chunk, ChunkDeleter> chunk;
    };

    bool openAudio();
    void closeAudio();
    bool openDevice();
    void closeDevice();
    // Gives a new cue its two channels.
    void reserveChannels(Cue& cue);
    void closeWhenIdle(const Mix_Chunk* played);
    void idleLoop();
    static void fadeEffect(int channel, void* stream, int len, void* fade);
    static std::recursive_mutex& mixerLock();

    // audio_open_ says sound works at all (the first device opened); the device itself is
    // opened again on demand after the idle closer shut it, and SDL's audio subsystem lives
    // exactly as long as the device is open: its device watcher wakes ten times a second.
    // Every mixer call is made under the mixer's lock, which the idle closer's thread takes
    // too.
    std::unique_ptr<Mixer, MixerDeleter> mixer_;
    bool audio_tried_ = false;
    bool audio_open_ = false;
    bool device_open_ = false;
    int device_rate_ = 0;
    Uint16 device_format_ = 0;
    int device_channels_ = 0;
    std::map<std::string, Cue> cues_;
    int channels_used_ = 0;

    std::condition_variable_any idle_wake_;
    std::optional<std::chrono::steady_clock::time_point> idle_deadline_;
    bool idle_quit_ = false;
    std::thread idle_closer_;
};

}  // namespace korvane
