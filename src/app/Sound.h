// The program's sound: its six cues, the sound set they are read from, mute, and when the
// audio device may open. The windows name a cue by the enumeration; only this part knows the
// names the platform and the sound files go by.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "platform/Platform.h"

namespace korvane {

// The cues, in the order they are opened, stopped and closed.
enum class Cue { Raimei, Break, Toru, Oku, Title, Load };
inline constexpr std::array<Cue, 6> kAllCues{Cue::Raimei, Cue::Break, Cue::Toru,
                                             Cue::Oku,    Cue::Title, Cue::Load};

// The name the platform knows a cue by; its sound is oto/NAME.wav in the program folder.
const char* cueName(Cue cue);

class Sound {
  public:
    // `folder` is the program folder, with its trailing '/'.
    Sound(Platform& platform, std::string folder, bool muted)
        : platform_(platform), folder_(std::move(folder)), muted_(muted) {}

    // The title wants the cues from its load on, and gives them up at its unload.
    void open();
    void close();
    // A cue from its start, cutting off the one playing; nothing while muted.
    void play(Cue cue);

    // Muted, no cue is opened or played, so the audio device stays closed; a cue that would
    // have started while muted is never heard. Unmuted, the cues open if they are wanted.
    void setMuted(bool muted);
    bool muted() const { return muted_; }

    // Until the first picture is on the screen the cues wait: loading the sounds would only
    // keep it waiting, and nothing in it needs them.
    void holdUntilShown() { holding_ = true; }
    void shown();

    // Told of every cue that plays (not of one muted).
    std::function<void()> onPlay;

  private:
    void openNow();

    Platform& platform_;
    std::string folder_;
    bool muted_;
    bool holding_ = false;  // the first picture is not on the screen yet
    bool wanted_ = false;   // opened and not closed since
    bool open_ = false;     // the cues are open on the platform
};

}  // namespace korvane
