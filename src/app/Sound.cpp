/*
 * Maps each cue to its platform name and drives the cues' life on the platform through three
 * flags: wanted_ is set by open and cleared by close, holding_ stays set until shown, and open_
 * records whether the platform has the cues. openNow is the one place they open, and open, shown
 * and unmuting all reach it.
 */
#include "app/Sound.h"

namespace korvane {

const char* cueName(Cue cue) {
    switch (cue) {
        case Cue::Raimei:
            return "Raimei";
        case Cue::Break:
            return "Break";
        case Cue::Toru:
            return "Toru";
        case Cue::Oku:
            return "Oku";
        case Cue::Title:
            return "Title";
        case Cue::Load:
            return "Load";
    }
    return "";
}

void Sound::open() {
    wanted_ = true;
    if (!holding_) openNow();
}

void Sound::openNow() {
    // Muted, they open with the first change that turns the sound on.
    if (muted_ || open_ || !wanted_) return;
    for (Cue cue : kAllCues)
        platform_.openCue(cueName(cue), folder_ + "oto/" + cueName(cue) + ".wav");
    open_ = true;
}

void Sound::shown() {
    if (!holding_) return;
    holding_ = false;
    openNow();
}

void Sound::play(Cue cue) {
    if (muted_) return;
    platform_.playCue(cueName(cue));
    if (onPlay) onPlay();
}

void Sound::close() {
    wanted_ = false;
    if (!open_) return;
    for (Cue cue : kAllCues)
        platform_.stopCue(cueName(cue));
    for (Cue cue : kAllCues)
        platform_.closeCue(cueName(cue));
    open_ = false;
}

void Sound::setMuted(bool muted) {
    muted_ = muted;
    // Muting stops the cues but keeps them open. Unmuting opens them only when they are wanted and
    // no longer held.
    if (muted && open_) {
        for (Cue cue : kAllCues)
            platform_.stopCue(cueName(cue));
    } else if (!muted && !holding_) {
        openNow();
    }
}

}  // namespace korvane
