// Board cells and their codes, apart from where anything is drawn.
#pragma once

#include <array>
#include <cstdint>

#include "core/Tiles.h"

namespace korvane::board {

constexpr int kSize = 9;

// Board(x, y) is element 9y + x of the cells.
constexpr int cellIndex(int x, int y) {
    return kSize * y + x;
}
constexpr bool onBoard(int x, int y) {
    return x >= 0 && x < kSize && y >= 0 && y < kSize;
}

// Kinds of tile, as tiles::kKinds lists them.
constexpr int kRed = tiles::blockOf(0), kGreen = tiles::blockOf(1), kBlue = tiles::blockOf(2);
constexpr int kElbowTopLeft = 4, kElbowTopRight = 5, kElbowRightBottom = 6, kElbowLeftBottom = 7;
constexpr int kRedOrb = tiles::orbOf(0), kGreenOrb = tiles::orbOf(1), kBlueOrb = tiles::orbOf(2);
static_assert(tiles::kind(kElbowTopLeft).edges == (tiles::edge(0) | tiles::edge(3)) &&
                  tiles::kind(kElbowTopRight).edges == (tiles::edge(0) | tiles::edge(1)) &&
                  tiles::kind(kElbowRightBottom).edges == (tiles::edge(1) | tiles::edge(2)) &&
                  tiles::kind(kElbowLeftBottom).edges == (tiles::edge(3) | tiles::edge(2)),
              "the elbows' names say which edges they join");

// Sides of the board, which are also the sides a bolt enters from.
constexpr int kTop = tiles::kSideTop, kRight = tiles::kSideRight, kBottom = tiles::kSideBottom,
              kLeft = tiles::kSideLeft;

// Cell codes: 0 empty, 1..n settled (n kinds), 10k + f appearing, 10n + 10k + f bursting, with
// f the frame, 5 down to 1. The bursting codes start past the last appearing one, however many
// kinds there are (with ten kinds: 11..105 appearing, 111..205 bursting).
constexpr int kBurstBase = 10 * tiles::kCount;
constexpr bool isSettled(int code) {
    return tiles::isKind(code);
}
constexpr bool isAppearing(int code) {
    return code > tiles::kCount && code < kBurstBase + 10;
}
constexpr bool isBursting(int code) {
    return code > kBurstBase + 10;
}
constexpr bool isOrb(int code) {
    return tiles::isOrb(code);
}
// A tile a press can pick up and the pointer slide.
constexpr bool isDraggable(int code) {
    return tiles::slides(code);
}
// A colour block.
constexpr bool isColour(int code) {
    return tiles::isBlock(code);
}
constexpr bool isElbow(int code) {
    return tiles::isElbow(code);
}
// The kind a code stands for, settled, appearing or bursting; 0 for empty ground.
constexpr int codeKind(int code) {
    if (code > kBurstBase + 10) return (code - kBurstBase) / 10;
    if (code > tiles::kCount) return code / 10;
    return code;
}
// The frame, 5 down to 1, of an appearing or bursting block; 0 for any other cell.
constexpr int codeFrame(int code) {
    return code > tiles::kCount ? code % 10 : 0;
}

namespace detail {
struct OrbTables {
    std::array<int8_t, tiles::kCount + 1> orbFor{}, nextOrb{};
    constexpr OrbTables() {
        for (int code = 1; code <= tiles::kCount; ++code) {
            const int c = tiles::colourOf(code);
            if (tiles::isBlock(code))
                orbFor[static_cast<size_t>(code)] = static_cast<int8_t>(tiles::orbOf(c));
            if (tiles::isOrb(code))
                nextOrb[static_cast<size_t>(code)] =
                    static_cast<int8_t>(tiles::orbOf((c + 1) % tiles::kColours));
        }
    }
};
inline constexpr OrbTables kOrbTables;
}  // namespace detail

// The orb that takes a colour block with it (red with the red orb, and so on); 0 for any other
// code, which no orb takes.
constexpr int orbFor(int code) {
    return tiles::isKind(code) ? detail::kOrbTables.orbFor[static_cast<size_t>(code)] : 0;
}
// The colour a pressed orb turns: red to green to blue to red. Any other code stays as it is.
constexpr int nextOrb(int orb) {
    return tiles::isOrb(orb) ? detail::kOrbTables.nextOrb[static_cast<size_t>(orb)] : orb;
}
// The code of a kind appearing, at its first frame; 0 for anything that is not a kind.
constexpr int appearingCode(int kind) {
    return tiles::isKind(kind) ? kind * 10 + 5 : 0;
}
// The code of a settled block starting to burst; 0 for anything that is not settled.
constexpr int burstCode(int settled) {
    return tiles::isKind(settled) ? kBurstBase + settled * 10 + 5 : 0;
}
// A code that can stand in a cell at all.
constexpr bool isValidCode(int code) {
    if (code >= 0 && code <= tiles::kCount) return true;
    const int f = code % 10;
    if (f < 1 || f > 5) return false;
    if (isAppearing(code)) return tiles::isKind(code / 10);
    if (code > kBurstBase + 10) return tiles::isKind((code - kBurstBase) / 10);
    return false;
}
static_assert(appearingCode(tiles::kCount) < burstCode(1) &&
                  !isBursting(appearingCode(tiles::kCount)) && !isAppearing(burstCode(1)) &&
                  codeKind(burstCode(tiles::kCount)) == tiles::kCount,
              "the appearing and bursting codes of every kind keep to their own ranges");

}  // namespace korvane::board
