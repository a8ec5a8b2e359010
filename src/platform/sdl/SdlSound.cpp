// The sound cues on SDL2_mixer. Each cue owns two reserved channels: a restart fades the
// running instance out over a few milliseconds on one while the new one starts on the
// other, so only one instance is heard and nothing clicks. The device is opened when a
// cue needs it and closed again once nothing has played for a while, SDL's audio subsystem
// with it: SDL's audio thread wakes for every buffer even when paused, its device watcher
// ten times a second, and a still game should wake nothing.
#include "platform/sdl/SdlSound.h"

#include <dlfcn.h>

#include <algorithm>
#include <iostream>
#include <type_traits>

#include "core/SafeFile.h"

namespace korvane {

namespace {

// A sound is read into memory first, as any file the program reads: a link to a device, a
// FIFO or a huge file is refused (with a line on standard error) instead of hanging the
// start-up or filling the memory, and the cue stays silent.
core::FileRead readSound(const std::string& path) {
    core::FileRead file = core::readFile(path, core::kSoundLimit);
    if (!file.ok && file.exists)
        std::cerr << "korvane: " << path << ": " << file.error << ", no sound\n";
    return file;
}

struct LibraryCloser {
    void operator()(void* library) const { dlclose(library); }
};

}  // namespace

// The library and the functions the cues use, checked against SDL_mixer.h's declarations.
struct SdlSound::Mixer {
    std::unique_ptr<void, LibraryCloser> library;
    decltype(&Mix_OpenAudio) OpenAudio = nullptr;
    decltype(&Mix_OpenAudioDevice) OpenAudioDevice = nullptr;
    decltype(&Mix_QuerySpec) QuerySpec = nullptr;
    decltype(&Mix_CloseAudio) CloseAudio = nullptr;
    decltype(&Mix_Quit) Quit = nullptr;
    decltype(&Mix_AllocateChannels) AllocateChannels = nullptr;
    decltype(&Mix_ReserveChannels) ReserveChannels = nullptr;
    decltype(&Mix_LoadWAV_RW) LoadWAV_RW = nullptr;
    decltype(&Mix_FreeChunk) FreeChunk = nullptr;
    decltype(&Mix_PlayChannelTimed) PlayChannelTimed = nullptr;
    decltype(&Mix_HaltChannel) HaltChannel = nullptr;
    decltype(&Mix_ExpireChannel) ExpireChannel = nullptr;
    decltype(&Mix_Playing) Playing = nullptr;
    decltype(&Mix_RegisterEffect) RegisterEffect = nullptr;

    // Null when the library or one of its functions is missing: the game is then silent.
    static std::unique_ptr<Mixer, MixerDeleter> load() {
        std::unique_ptr<Mixer, MixerDeleter> m(std::make_unique<Mixer>().release());
        // Kept in memory once loaded: the libraries it brings in may leave threads and
        // handlers of their own behind.
        m->library.reset(dlopen("libSDL2_mixer-2.0.so.0", RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE));
        if (!m->library) {
            SDL_SetError("cannot load SDL2_mixer: %s", dlerror());
            return nullptr;
        }
        bool found = true;
        auto get = [&](auto& fn, const char* name) {
            fn = reinterpret_cast<std::remove_reference_t<decltype(fn)>>(
                dlsym(m->library.get(), name));
            found = found && fn != nullptr;
        };
        get(m->OpenAudio, "Mix_OpenAudio");
        get(m->OpenAudioDevice, "Mix_OpenAudioDevice");
        get(m->QuerySpec, "Mix_QuerySpec");
        get(m->CloseAudio, "Mix_CloseAudio");
        get(m->Quit, "Mix_Quit");
        get(m->AllocateChannels, "Mix_AllocateChannels");
        get(m->ReserveChannels, "Mix_ReserveChannels");
        get(m->LoadWAV_RW, "Mix_LoadWAV_RW");
        get(m->FreeChunk, "Mix_FreeChunk");
        get(m->PlayChannelTimed, "Mix_PlayChannelTimed");
        get(m->HaltChannel, "Mix_HaltChannel");
        get(m->ExpireChannel, "Mix_ExpireChannel");
        get(m->Playing, "Mix_Playing");
        get(m->RegisterEffect, "Mix_RegisterEffect");
        if (!found) {
            SDL_SetError("SDL2_mixer lacks a function the game needs");
            return nullptr;
        }
        return m;
    }
};

// SDL_mixer is one library-wide state; the game's thread and the idle closer take turns.
std::recursive_mutex& SdlSound::mixerLock() {
    static std::recursive_mutex m;
    return m;
}

SdlSound::~SdlSound() {
    cues_.clear();  // the chunks go before the device
    closeAudio();
}

void SdlSound::MixerDeleter::operator()(Mixer* m) const {
    std::default_delete<Mixer>()(m);
}

void SdlSound::ChunkDeleter::operator()(Mix_Chunk* c) const {
    std::lock_guard lock(mixerLock());
    mixer->FreeChunk(c);
}

// Runs on the mixer thread over one channel's share of each buffer, before mixing. A
// channel asked to fade ramps down to silence over the fade's length and stays silent
// until the mixer halts it.
void SdlSound::fadeEffect(int, void* stream, int len, void* udata) {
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

bool SdlSound::openDevice() {
    if (device_open_) return true;
    // SDL's audio comes up with the device and goes down with it, so that nothing of it runs
    // while the game is silent. Starting it again costs a few milliseconds.
    if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return false;
    // The first time SDL may pick rate and channels; afterwards the device must come back
    // exactly as the loaded chunks were converted for, and SDL converts if it has to.
    const int opened = device_rate_ == 0
                           ? mixer_->OpenAudio(MIX_DEFAULT_FREQUENCY, AUDIO_S16SYS, 2, kMixFrames)
                           : mixer_->OpenAudioDevice(device_rate_, device_format_, device_channels_,
                                                     kMixFrames, nullptr, 0);
    if (opened != 0) {
        SDL_QuitSubSystem(SDL_INIT_AUDIO);
        return false;
    }
    device_open_ = true;
    mixer_->QuerySpec(&device_rate_, &device_format_, &device_channels_);
    mixer_->AllocateChannels(std::max(8, channels_used_));
    mixer_->ReserveChannels(channels_used_);
    const int fadeFrames = std::max(1, device_rate_ * kFadeMs / 1000);
    for (auto& [alias, cue] : cues_)
        for (Fade& f : cue.fade) {
            f.length = fadeFrames;
            f.channels = device_channels_;
        }
    return true;
}

void SdlSound::closeDevice() {
    if (!device_open_) return;
    mixer_->HaltChannel(-1);
    mixer_->CloseAudio();  // the chunks stay loaded for the next opening
    SDL_QuitSubSystem(SDL_INIT_AUDIO);
    device_open_ = false;
}

bool SdlSound::openAudio() {
    // Tried once, when the first cue is opened. No sound device is no reason to stop: every
    // cue just stays silent.
    if (audio_tried_) return audio_open_ && openDevice();
    audio_tried_ = true;
    mixer_ = Mixer::load();
    audio_open_ = mixer_ && openDevice();
    return audio_open_;
}

void SdlSound::closeAudio() {
    {
        std::lock_guard lock(mixerLock());
        idle_quit_ = true;
    }
    idle_wake_.notify_all();
    if (idle_closer_.joinable()) idle_closer_.join();
    std::lock_guard lock(mixerLock());
    if (!audio_open_) return;
    closeDevice();
    mixer_->Quit();
    audio_open_ = false;
}

bool SdlSound::audioDeviceOpen() {
    std::lock_guard lock(mixerLock());
    return device_open_;
}

// Called with the mixer locked after every opening and every start (with what was started,
// if anything): the device closes kIdleClose after the last sound has ended.
void SdlSound::closeWhenIdle(const Mix_Chunk* played) {
    const int bytesPerFrame =
        device_channels_ * static_cast<int>(SDL_AUDIO_BITSIZE(device_format_) / 8);
    const auto length = std::chrono::milliseconds(played && bytesPerFrame > 0 && device_rate_ > 0
                                                      ? static_cast<int64_t>(played->alen) * 1000 /
                                                            bytesPerFrame / device_rate_
                                                      : 0);
    const auto deadline = std::chrono::steady_clock::now() + length + kIdleClose;
    if (!idle_deadline_ || *idle_deadline_ < deadline) idle_deadline_ = deadline;
    if (!idle_closer_.joinable()) idle_closer_ = std::thread([this] { idleLoop(); });
    idle_wake_.notify_all();
}

// The idle closer's thread: sleeps until the deadline (or for good while there is none),
// then closes the device if nothing is sounding.
void SdlSound::idleLoop() {
    std::unique_lock lock(mixerLock());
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
        if (mixer_->Playing(-1) > 0) {
            idle_deadline_ = std::chrono::steady_clock::now() + kIdleClose;
        } else {
            closeDevice();
            idle_deadline_.reset();
        }
    }
}

// ---- sound cues ----

void SdlSound::reserveChannels(Cue& cue) {
    // Each cue has two channels of its own, kept from any channel picked at random.
    cue.channel = channels_used_;
    channels_used_ += 2;
    for (Fade& f : cue.fade) {
        f.length = std::max(1, device_rate_ * kFadeMs / 1000);
        f.channels = std::max(1, device_channels_);
    }
    if (device_open_) {
        if (channels_used_ > mixer_->AllocateChannels(-1)) mixer_->AllocateChannels(channels_used_);
        mixer_->ReserveChannels(channels_used_);
    }
}

void SdlSound::openCue(const std::string& alias, const std::string& path) {
    std::lock_guard lock(mixerLock());
    openAudio();
    Cue& cue = cues_[alias];
    if (cue.channel < 0) reserveChannels(cue);
    if (device_open_) {
        mixer_->HaltChannel(cue.channel);
        mixer_->HaltChannel(cue.channel + 1);
        // Null when the file is missing or refused: the cue stays silent. The chunk holds its
        // own decoded copy of the bytes.
        const core::FileRead file = readSound(path);
        SDL_RWops* rw =
            file.ok ? SDL_RWFromConstMem(file.bytes.data(), static_cast<int>(file.bytes.size()))
                    : nullptr;
        cue.chunk = {rw ? mixer_->LoadWAV_RW(rw, 1) : nullptr, ChunkDeleter{mixer_.get()}};
        // A cue that did not load still opened the device, and it must close again.
        closeWhenIdle(cue.chunk.get());
    }
}

void SdlSound::playCue(const std::string& alias) {
    std::lock_guard lock(mixerLock());
    auto it = cues_.find(alias);
    if (it == cues_.end() || !it->second.chunk || !openAudio()) return;
    Cue& cue = it->second;
    const int old = cue.live, next = 1 - cue.live;
    // The channel taken over held the instance before last, long faded out (or, when the
    // restarts come in the same instant, never heard at all).
    mixer_->HaltChannel(cue.channel + next);
    cue.fade[next].frame.store(-1, std::memory_order_release);
    // Starting again fades out the instance still sounding; the mixer halts it once silent.
    if (mixer_->Playing(cue.channel + old)) {
        cue.fade[old].frame.store(0, std::memory_order_release);
        mixer_->ExpireChannel(cue.channel + old, 100 + kFadeMs);
    }
    // A channel loses its effects whenever it stops, so the fade is registered on each start.
    mixer_->RegisterEffect(cue.channel + next, fadeEffect, nullptr, &cue.fade[next]);
    mixer_->PlayChannelTimed(cue.channel + next, cue.chunk.get(), 0, -1);
    cue.live = next;
    closeWhenIdle(cue.chunk.get());
}

void SdlSound::stopCue(const std::string& alias) {
    std::lock_guard lock(mixerLock());
    auto it = cues_.find(alias);
    if (!device_open_ || it == cues_.end()) return;
    mixer_->HaltChannel(it->second.channel);
    mixer_->HaltChannel(it->second.channel + 1);
}

void SdlSound::closeCue(const std::string& alias) {
    std::lock_guard lock(mixerLock());
    auto it = cues_.find(alias);
    if (it == cues_.end()) return;
    if (device_open_) {
        mixer_->HaltChannel(it->second.channel);
        mixer_->HaltChannel(it->second.channel + 1);
    }
    it->second.chunk.reset();  // the channels stay this cue's if it is opened again
}

}  // namespace korvane
