// The sound cues on SDL2_mixer. Each cue owns two reserved channels: a restart fades the
// running instance out over a few milliseconds on one while the new one starts on the
// other, so only one instance is heard and nothing clicks. The device is opened when a
// cue needs it and closed again once nothing has played for a while: SDL's audio thread
// wakes for every buffer even when paused, and a still game should wake nothing.
#include <algorithm>
#include <iostream>

#include "forms/SafeFile.h"
#include "platform/sdl/SdlPlatform.h"

namespace korvane {

namespace {

// SDL_mixer is one library-wide state; the game's thread and the idle closer take turns.
std::recursive_mutex& mixerMutex() {
    static std::recursive_mutex m;
    return m;
}

// The sound read into memory first, as any file the program reads: a link to a device, a FIFO
// or a huge file is refused (with a line on standard error) instead of hanging the start-up
// or filling the memory, and the cue stays silent.
Mix_Chunk* loadSound(const std::string& path) {
    const forms::FileRead file = forms::readFile(path, forms::kSoundLimit);
    if (!file.ok) {
        if (file.exists) std::cerr << "korvane: " << path << ": " << file.error << ", no sound\n";
        return nullptr;
    }
    SDL_RWops* rw = SDL_RWFromConstMem(file.bytes.data(), static_cast<int>(file.bytes.size()));
    return rw ? Mix_LoadWAV_RW(rw, 1) : nullptr;  // the chunk holds its own decoded copy
}

}  // namespace

void SdlPlatform::SdlDeleter::operator()(Mix_Chunk* c) const {
    std::lock_guard lock(mixerMutex());
    Mix_FreeChunk(c);
}

// Runs on the mixer thread over one channel's share of each buffer, before mixing. A
// channel asked to fade ramps down to silence over the fade's length and stays silent
// until the mixer halts it.
void SdlPlatform::fadeEffect(int, void* stream, int len, void* udata) {
    auto* fade = static_cast<Fade*>(udata);
    const int from = fade->frame.load(std::memory_order_acquire);
    if (from < 0) return;
    auto* s = static_cast<Sint16*>(stream);
    const int frames = len / static_cast<int>(sizeof(Sint16)) / fade->channels;
    for (int i = 0; i < frames; ++i) {
        const int at = from + i;
        const float gain = at >= fade->length ? 0.0f : 1.0f - static_cast<float>(at) / fade->length;
        for (int c = 0; c < fade->channels; ++c) {
            Sint16& v = s[i * fade->channels + c];
            v = static_cast<Sint16>(static_cast<float>(v) * gain);
        }
    }
    // A restart on the game's thread may have reset the fade meanwhile; that wins.
    int expected = from;
    fade->frame.compare_exchange_strong(expected, std::min(from + frames, fade->length),
                                        std::memory_order_acq_rel);
}

bool SdlPlatform::openDevice() {
    if (device_open_) return true;
    // The first time SDL may pick rate and channels; afterwards the device must come back
    // exactly as the loaded chunks were converted for, and SDL converts if it has to.
    const int opened = device_rate_ == 0
                           ? Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, AUDIO_S16SYS, 2, kMixFrames)
                           : Mix_OpenAudioDevice(device_rate_, device_format_, device_channels_,
                                                 kMixFrames, nullptr, 0);
    if (opened != 0) return false;
    device_open_ = true;
    Mix_QuerySpec(&device_rate_, &device_format_, &device_channels_);
    Mix_AllocateChannels(std::max(8, channels_used_));
    Mix_ReserveChannels(channels_used_);
    const int fadeFrames = std::max(1, device_rate_ * kFadeMs / 1000);
    for (auto& [alias, cue] : cues_)
        for (Fade& f : cue.fade) {
            f.length = fadeFrames;
            f.channels = device_channels_;
        }
    return true;
}

void SdlPlatform::closeDevice() {
    if (!device_open_) return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();  // the chunks stay loaded for the next opening
    device_open_ = false;
}

bool SdlPlatform::openAudio() {
    // Tried once, when the first cue is opened. No sound device is no reason to stop: every
    // cue just stays silent.
    if (audio_tried_) return audio_open_ && openDevice();
    audio_tried_ = true;
    audio_open_ = openDevice();
    return audio_open_;
}

void SdlPlatform::closeAudio() {
    {
        std::lock_guard lock(mixerMutex());
        idle_quit_ = true;
    }
    idle_wake_.notify_all();
    if (idle_closer_.joinable()) idle_closer_.join();
    std::lock_guard lock(mixerMutex());
    if (!audio_open_) return;
    closeDevice();
    Mix_Quit();
    audio_open_ = false;
}

bool SdlPlatform::audioDeviceOpen() {
    std::lock_guard lock(mixerMutex());
    return device_open_;
}

// Called with the mixer locked after every start: the device closes kIdleClose after the
// last sound has ended.
void SdlPlatform::closeWhenIdle(const Mix_Chunk& played) {
    const int bytesPerFrame =
        device_channels_ * static_cast<int>(SDL_AUDIO_BITSIZE(device_format_) / 8);
    const auto length = std::chrono::milliseconds(bytesPerFrame > 0 && device_rate_ > 0
                                                      ? static_cast<int64_t>(played.alen) * 1000 /
                                                            bytesPerFrame / device_rate_
                                                      : 0);
    const auto deadline = std::chrono::steady_clock::now() + length + kIdleClose;
    if (!idle_deadline_ || *idle_deadline_ < deadline) idle_deadline_ = deadline;
    if (!idle_closer_.joinable()) idle_closer_ = std::thread([this] { idleLoop(); });
    idle_wake_.notify_all();
}

// The idle closer's thread: sleeps until the deadline (or for good while there is none),
// then closes the device if nothing is sounding.
void SdlPlatform::idleLoop() {
    std::unique_lock lock(mixerMutex());
    while (!idle_quit_) {
        if (!idle_deadline_ || !device_open_) {
            idle_deadline_.reset();
            idle_wake_.wait(lock);
            continue;
        }
        const auto deadline = *idle_deadline_;
        idle_wake_.wait_until(lock, deadline);
        if (idle_quit_ || !idle_deadline_ || std::chrono::steady_clock::now() < *idle_deadline_)
            continue;
        if (Mix_Playing(-1) > 0) {
            idle_deadline_ = std::chrono::steady_clock::now() + kIdleClose;
        } else {
            closeDevice();
            idle_deadline_.reset();
        }
    }
}

// ---- sound cues ----

void SdlPlatform::openCue(const std::string& alias, const std::string& path) {
    std::lock_guard lock(mixerMutex());
    openAudio();
    Cue& cue = cues_[alias];
    if (cue.channel < 0) {
        // Each cue has two channels of its own, kept from any channel picked at random.
        cue.channel = channels_used_;
        channels_used_ += 2;
        for (Fade& f : cue.fade) {
            f.length = std::max(1, device_rate_ * kFadeMs / 1000);
            f.channels = std::max(1, device_channels_);
        }
        if (device_open_) {
            if (channels_used_ > Mix_AllocateChannels(-1)) Mix_AllocateChannels(channels_used_);
            Mix_ReserveChannels(channels_used_);
        }
    }
    if (device_open_) {
        Mix_HaltChannel(cue.channel);
        Mix_HaltChannel(cue.channel + 1);
        cue.chunk.reset(loadSound(path));  // null when the file is missing or refused: silent
        if (cue.chunk) closeWhenIdle(*cue.chunk);
    }
}

void SdlPlatform::playCue(const std::string& alias) {
    std::lock_guard lock(mixerMutex());
    auto it = cues_.find(alias);
    if (it == cues_.end() || !it->second.chunk || !openAudio()) return;
    Cue& cue = it->second;
    const int old = cue.live, next = 1 - cue.live;
    // The channel taken over held the instance before last, long faded out (or, when the
    // restarts come in the same instant, never heard at all).
    Mix_HaltChannel(cue.channel + next);
    cue.fade[next].frame.store(-1, std::memory_order_release);
    // Starting again fades out the instance still sounding; the mixer halts it once silent.
    if (Mix_Playing(cue.channel + old)) {
        cue.fade[old].frame.store(0, std::memory_order_release);
        Mix_ExpireChannel(cue.channel + old, 100 + kFadeMs);
    }
    // A channel loses its effects whenever it stops, so the fade is registered on each start.
    Mix_RegisterEffect(cue.channel + next, fadeEffect, nullptr, &cue.fade[next]);
    Mix_PlayChannel(cue.channel + next, cue.chunk.get(), 0);
    cue.live = next;
    closeWhenIdle(*cue.chunk);
}

void SdlPlatform::stopCue(const std::string& alias) {
    std::lock_guard lock(mixerMutex());
    auto it = cues_.find(alias);
    if (!device_open_ || it == cues_.end()) return;
    Mix_HaltChannel(it->second.channel);
    Mix_HaltChannel(it->second.channel + 1);
}

void SdlPlatform::closeCue(const std::string& alias) {
    std::lock_guard lock(mixerMutex());
    auto it = cues_.find(alias);
    if (it == cues_.end()) return;
    if (device_open_) {
        Mix_HaltChannel(it->second.channel);
        Mix_HaltChannel(it->second.channel + 1);
    }
    it->second.chunk.reset();  // the channels stay this cue's if it is opened again
}

}  // namespace korvane
