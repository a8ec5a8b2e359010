// The rules of the board, apart from any drawing, sound or timer: where a bolt runs and what it
// bursts, where a held tile slides, what colour a pressed orb takes. The game window draws what
// these functions return; the stage tool searches and records with the very same functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/Board.h"

namespace korvane::rules {

// Board(x, y) is element 9y + x.
using Cells = std::array<int16_t, 81>;

using board::cellIndex;

// A list with its room set aside in advance, so that a strike allocates nothing.
template <typename T, size_t N>
class List {
  public:
    void push_back(const T& v) { items_[n_++] = v; }
    size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    const T& operator[](size_t i) const { return items_[i]; }
    T& operator[](size_t i) { return items_[i]; }
    const T& back() const { return items_[n_ - 1]; }
    const T* begin() const { return items_.data(); }
    const T* end() const { return items_.data() + n_; }

  private:
    std::array<T, N> items_;
    size_t n_ = 0;
};

// The lit bulb: its side, which is also the side the bolt enters by, and the cell in front of
// it (column and row).
struct Bulb {
    int side = 0, col = 0, row = 0;
    bool operator==(const Bulb&) const = default;
};

// One straight run of the bolt.
struct Leg {
    int side;                // the way it travels, named by the side it came in from
    int startCol, startRow;  // its first cell, which may lie just off the board along its way
    int endCol, endRow;      // where it stopped: the turning elbow, or just off the board
    bool turns;              // it stopped at an elbow, which bursts
    bool drawn;              // it covers at least one cell: from its first up to where it stopped
    int orbsBegin, orbsEnd;  // the orbs it crosses, as a range of Trace::orbs
};

// An orb the bolt crossed and the blocks of its colour it took with it.
struct OrbBurst {
    int col, row;
    List<int, 8> blocks;  // cells as 9y + x, in the order they burst
};

// Everything one strike does.
struct Trace {
    List<Leg, 82> legs;       // in order; every elbow ends one, so there are at most 82
    List<OrbBurst, 81> orbs;  // in the order the bolt reaches them
    List<int, 81> bursts;     // every cell that starts to burst, as 9y + x, in order
    bool leaves = false;      // false only for a bolt whose line misses the board
    Bulb exit;                // the lit bulb afterwards
    int32_t breakCount = 0;   // blocks burst by orbs (not the orbs, not the elbows)
    Cells board{};            // the board afterwards, every burst at its first frame
};

// The strike from the lit bulb `lit` on `board`.
Trace strike(const Cells& board, Bulb lit);

// The way the bolt travels, for each side it enters by: the step, the two elbows that turn it
// (in the order they are tested) and the side of the bulb it leaves by.
struct Travel {
    int dx, dy;
    std::array<int, 2> elbows;
    int exitSide;
};
const Travel& travel(int side);
// The side the bolt enters the next cell by after `elbow` turns it, or -1 if it passes.
int turn(int side, int elbow);
// The bulb that lights when a bolt travelling as `side` says runs off the board at (x, y).
Bulb exitBulb(int side, int x, int y);

// A cell a tile can slide into.
constexpr bool isFree(int code) {
    return code == 0;
}

struct Cell {
    int col, row;
    bool operator==(const Cell&) const = default;
};
// Where a tile held at `held` goes when the pointer is over cell `pointer`: at most one step
// towards it across and then one up or down, each into a free cell.
Cell slide(const Cells& board, Cell held, Cell pointer);
// Moves the tile at `from` to `to`, which the slide found free.
void moveTile(Cells& board, Cell from, Cell to);

// Presses the orb at (x, y): it takes the next colour. Returns the new code.
int recolour(Cells& board, int x, int y);

}  // namespace korvane::rules
