// The game's six sound cues, each synthesised from noise, oscillators,
// filters and envelopes.
#pragma once

#include <cstdint>
#include <span>
#include <vector>

namespace soundgen {

inline constexpr std::uint32_t kSampleRate = 44100;

struct CueRecipe {
    const char* fileName;
    std::vector<std::int16_t> (*make)();
};

// Every cue the game plays, in a fixed order.
std::span<const CueRecipe> allCues();

// A lightning strike overhead: sharp crack, then a deep rolling rumble.
std::vector<std::int16_t> makeRaimei();
// The title screen's flash: a softer, more distant, longer roll.
std::vector<std::int16_t> makeTitle();
// An orb bursting: crisp crack with a glassy, sparkly scatter.
std::vector<std::int16_t> makeBreak();
// Picking up a tile: a light high tick.
std::vector<std::int16_t> makeToru();
// Putting a tile down: a soft low wooden knock.
std::vector<std::int16_t> makeOku();
// A stage loading or a block appearing: a rising shimmer.
std::vector<std::int16_t> makeLoad();

}  // namespace soundgen
