// The game's clock on the real machine: it starts at 0, stands still while the program
// handles an event, and falls behind SDL's clock by the time timers were late.
#pragma once

#include <cstdint>
#include <ostream>

#include "platform/Input.h"

namespace korvane {

class SdlClock {
  public:
    SdlClock();

    // The game's clock, as the program reads it.
    int64_t now() const { return clock_; }
    // Where the game's clock would stand if it moved on now.
    int64_t live() const;
    // How long to sleep for the next deadline, in milliseconds (at most a day).
    int msUntil(int64_t deadline) const;
    // Moves the clock on to now, or to the deadline of a late timer, and fires the timers
    // due by then.
    void advance(Input& input);
    // Each wake-up that runs timers writes the game's clock on a line of `log` (none: null):
    // how a still screen is checked to sleep.
    void logWakeUps(std::ostream* log) { wake_log_ = log; }

  private:
    // clock = SDL ticks - behind
    int64_t clock_ = 0;
    int64_t behind_ = 0;
    std::ostream* wake_log_ = nullptr;
};

}  // namespace korvane
