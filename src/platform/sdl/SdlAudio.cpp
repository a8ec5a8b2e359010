// The sound cues on SDL2_mixer: one reserved channel per cue.
#include <iostream>

#include "forms/SafeFile.h"
#include "platform/sdl/SdlPlatform.h"

namespace korvane {

namespace {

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

bool SdlPlatform::openAudio() {
    // Tried once, when the first cue is opened. No sound device is no reason to stop: every
    // cue just stays silent. A buffer of 2048 frames (46 ms) keeps the mixer's wake-ups few
    // while the game sits idle.
    if (audio_tried_) return audio_open_;
    audio_tried_ = true;
    if (Mix_OpenAudio(MIX_DEFAULT_FREQUENCY, MIX_DEFAULT_FORMAT, 2, 2048) == 0) {
        audio_open_ = true;
        Mix_AllocateChannels(8);
    }
    return audio_open_;
}

void SdlPlatform::closeAudio() {
    if (!audio_open_) return;
    Mix_HaltChannel(-1);
    Mix_CloseAudio();
    Mix_Quit();
    audio_open_ = false;
}

// ---- sound cues ----

void SdlPlatform::openCue(const std::string& alias, const std::string& path) {
    openAudio();
    Cue& cue = cues_[alias];
    if (cue.channel < 0) {
        // Each cue has a channel of its own, kept from any channel picked at random.
        cue.channel = channels_used_++;
        if (audio_open_) {
            if (channels_used_ > Mix_AllocateChannels(-1)) Mix_AllocateChannels(channels_used_);
            Mix_ReserveChannels(channels_used_);
        }
    }
    if (audio_open_) {
        Mix_HaltChannel(cue.channel);
        cue.chunk.reset(loadSound(path));  // null when the file is missing: silent
    }
}

void SdlPlatform::playCue(const std::string& alias) {
    auto it = cues_.find(alias);
    if (!audio_open_ || it == cues_.end() || !it->second.chunk) return;
    // Starting again cuts off the instance still sounding.
    Mix_HaltChannel(it->second.channel);
    Mix_PlayChannel(it->second.channel, it->second.chunk.get(), 0);
}

void SdlPlatform::stopCue(const std::string& alias) {
    auto it = cues_.find(alias);
    if (!audio_open_ || it == cues_.end()) return;
    Mix_HaltChannel(it->second.channel);
}

void SdlPlatform::closeCue(const std::string& alias) {
    auto it = cues_.find(alias);
    if (it == cues_.end()) return;
    if (audio_open_) Mix_HaltChannel(it->second.channel);
    it->second.chunk.reset();  // the channel stays this cue's if it is opened again
}

}  // namespace korvane
