// The rules of the board, apart from any drawing, sound or timer: where a bolt runs and what it
// bursts, where a held tile slides, what colour a pressed orb takes, what a tick of the board's
// clock settles and bursts, what a strike scores, where a new block goes and what kind it is, and
// what a level-up does. The game window draws what these functions return; the stage tool
// searches and records with the very same functions.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "core/Board.h"

namespace korvane::rules {

// Board(x, y) is element 9y + x.
using Cells = std::array<int16_t, 81>;

using board::cellIndex;
using board::kSize;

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

// ---- the board's clock ----

// What the game keeps beside the board that a tick reads and changes.
struct Clock {
    int blockCount = 0;      // blocks that have settled and not yet finished bursting
    bool gameOver = false;   // the board has filled up
    bool stageGame = false;  // a cleared board moves on to the next stage
    bool operator==(const Clock&) const = default;
};

// One appearing or bursting cell as the tick visits it.
struct TickStep {
    int cell;                // 9y + x
    int code;                // its code when visited: the frame the tick shows there
    bool ends;               // its last frame: an appearing block settles and is counted, or a
                             // burst ends, the cell empties and is no longer counted
    bool fillsBoard;         // this block settling filled the board: every settled block bursts
    bool showsRanking;       // a burst ended while the endless game is over
    bool clearsStage;        // this burst emptied the stage's board; the tick ends with it
    int fullBegin, fullEnd;  // fillsBoard: the cells it set bursting, a range of fullBursts
};

// Everything one tick does: the cells in visiting order (row by row, left to right).
struct TickResult {
    List<TickStep, 81> steps;
    List<int, 81> fullBursts;  // cells a full board set bursting, as 9y + x, in order
    Cells board{};             // the board afterwards
    Clock clock;               // the count and the flags afterwards
    bool cleared = false;      // the stage was cleared: what follows is the next stage's
};

// One tick of the board's clock: every appearing or bursting block goes one frame on.
TickResult tick(const Cells& board, Clock clock);
// Whether a tick would move any cell on.
bool animates(const Cells& board);
// Blocks a tick counts: settled, and bursting until their last frame.
int countBlocks(const Cells& board);
// Whether the board holds no block at all, settled, appearing or bursting.
bool isClear(const Cells& board);
// The board once every appearing block has settled and every burst has ended, tick by tick,
// as the clock of a game that does not move on to another stage would leave it.
Cells settleAll(const Cells& board);

// ---- score, spawn and level ----

// The score after a strike that burst `breakCount` blocks with its orbs: the cube of the count is
// added, and the score stops at the largest value it can hold.
int32_t scoreAfterStrike(int32_t score, int32_t breakCount);

// The endless game's new block: the free cell found from a drawn (x, y), scanning on in reading
// order and wrapping from (8, 8) to (0, 0), or -1 when no cell is free.
int spawnCell(const Cells& board, int x, int y);
// How many kinds the spawn cycle chooses from at `spawnCount` (0..7), and which one a draw
// 0..spawnChoices - 1 picks: an elbow at 0, an orb at 4, a colour block otherwise.
int spawnChoices(int spawnCount);
int spawnKind(int spawnCount, int draw);

struct Spawn {
    bool placed = false;  // false: no cell was free and nothing changed
    int cell = -1;        // 9y + x
    int kind = 0;
    int nextCount = 0;  // the spawn cycle's next position
};
// One new block on `board`, appearing. `below(n)` draws a whole number from 0 to n - 1: the
// column, the row and, if a cell is free, the kind, in this order.
template <typename Below>
Spawn spawn(Cells& board, int spawnCount, Below&& below) {
    Spawn s;
    const int x = below(kSize);
    const int y = below(kSize);
    s.cell = spawnCell(board, x, y);
    if (s.cell < 0) {
        s.nextCount = spawnCount;
        return s;
    }
    s.placed = true;
    s.kind = spawnKind(spawnCount, below(spawnChoices(spawnCount)));
    board[static_cast<size_t>(s.cell)] = static_cast<int16_t>(board::appearingCode(s.kind));
    s.nextCount = (spawnCount + 1) % 8;
    return s;
}

// A level-up of the endless game: the level one higher and the spawn interval 100 ms shorter,
// neither beyond the last level (51, interval 0), where the level timer stops.
struct LevelUp {
    int level;
    int interval;
    bool stops;
};
LevelUp levelUp(int level, int interval);

}  // namespace korvane::rules
