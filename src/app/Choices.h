// What a player may choose for a whole session, from the command line or the environment.
#pragma once

namespace korvane {

struct Choices {
    bool symbols = false;    // the block sheets with a small shape on every colour
    bool mute = false;       // no cue is opened or played; the audio device stays closed
    bool calmTitle = false;  // the title's flash only a dim change
};

}  // namespace korvane
