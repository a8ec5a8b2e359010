// What the game remembers from one run to the next: the stage reached, the choices the player
// made in play (sound, symbols, the calm title) and the last day whose stage was cleared. The
// platform keeps it as a short text (a file on the desktop, the page's storage in the browser);
// where it cannot, or what it gives back is not that text, the game starts as new.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "platform/Platform.h"

namespace korvane {

struct Kept {
    int stage = 0;              // the furthest stage reached by clearing the one before
    std::optional<bool> sound;  // on or off; nothing while the player never chose
    std::optional<bool> symbols;
    std::optional<bool> calmTitle;
    std::string dailyCleared;  // the UTC date of the last stage of the day cleared, YYYY-MM-DD
    bool operator==(const Kept&) const = default;
};

// The text form: `name=value` lines (stage=N, sound=on|off, symbols=on|off, calm=on|off,
// daily=YYYY-MM-DD).
std::string formatKept(const Kept& kept);
// Nothing if the text is not that form throughout: a corrupt text keeps nothing at all.
std::optional<Kept> parseKept(std::string_view text);

class Keep {
  public:
    explicit Keep(Platform& platform) : platform_(platform) {}

    // Reads what the platform kept; nothing kept (or nothing readable) is a new start.
    void load();
    const Kept& kept() const { return kept_; }

    // The player's doing in play, kept at once when it changes what is kept.
    void stageReached(int stage);
    void choseSound(bool on);
    void choseSymbols(bool on);
    void choseCalmTitle(bool on);
    // The stage of the day of `date` (YYYY-MM-DD) cleared.
    void clearedDaily(const std::string& date);

  private:
    void change(const Kept& next);

    Platform& platform_;
    Kept kept_;
};

}  // namespace korvane
