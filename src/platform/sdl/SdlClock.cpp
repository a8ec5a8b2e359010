#include "platform/sdl/SdlClock.h"

#include <SDL2/SDL.h>

#include <algorithm>

namespace korvane {

SdlClock::SdlClock() : behind_(static_cast<int64_t>(SDL_GetTicks64())) {}

int64_t SdlClock::live() const {
    return std::max(clock_, static_cast<int64_t>(SDL_GetTicks64()) - behind_);
}

int SdlClock::msUntil(int64_t deadline) const {
    constexpr int64_t kLongest = 24 * 60 * 60 * 1000;
    return static_cast<int>(std::clamp<int64_t>(deadline - live(), 0, kLongest));
}

void SdlClock::advance(Input& input) {
    const int64_t now = live();
    const int64_t due = input.nextDeadline();
    if (due > now) {
        clock_ = now;
        return;
    }
    // A late timer fires at its own deadline and the clock stays there: the game loses the time
    // the timer was late by instead of catching up in a burst, and a timer fires at the same
    // instant of the game's clock as in the script driver, which is what makes a recorded
    // session play again tick for tick. Timers due later wait for the next wake-up.
    const int64_t at = std::max(clock_, due);
    behind_ += now - at;
    clock_ = at;
    if (wake_log_) *wake_log_ << at << std::endl;
    input.runTimers(at);
}

}  // namespace korvane
