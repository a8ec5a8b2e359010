// A search for the fewest strikes that clear a position of the stage game, on the game's own
// rules: the strike with its bursts, the slide of a tile, the recolouring of an orb.
//
// The search lets every burst play out before the next move, which never costs a player
// anything: a bursting cell lets the bolt through just as an empty one does, and it stops a
// sliding tile until it is empty.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "core/Rules.h"
#include "core/StageFile.h"

namespace korvane::solver {

// A position between moves: every cell settled (kinds 0..10) and the lit bulb.
struct Position {
    rules::Cells cells{};
    int8_t side = 0, col = 0, row = 0;

    int16_t at(int x, int y) const { return cells[static_cast<size_t>(board::cellIndex(x, y))]; }
    int16_t& at(int x, int y) { return cells[static_cast<size_t>(board::cellIndex(x, y))]; }
    rules::Bulb bulb() const { return {side, col, row}; }
    bool empty() const;
    static Position of(const StageFile& stage);
};

// Resolves one strike from the lit bulb by the game's rules: the board once the bursts have
// ended and the exit bulb. `orbsCrossed`, if given, receives the orbs the bolt reaches, in
// order, as 9y + x.
Position strike(const Position& from, std::vector<int>* orbsCrossed = nullptr);
// How many presses turn the orb `from` into the orb `to`.
int presses(int from, int to);

// Every cell a tile at `from` can slide to through empty cells, nearest first (`from` itself
// leads), and the way to each.
struct SlideTree {
    std::vector<int> order;        // cells as 9y + x, in the order they are reached
    std::array<int, 81> parent{};  // the cell each was reached from; -1 for `from`, -2 if never
    // The cells a tile passes from `from` to `to`, both included; empty if `to` is out of reach.
    std::vector<int> pathTo(int to) const;
};
SlideTree slideTree(const Position& p, int from);

// One move of a solution. Cells are 9y + x.
struct Move {
    enum Kind { Slide, Recolour, Strike } kind = Strike;
    int from = 0, to = 0;     // Slide: the tile's cell and where it ends
    std::vector<int> path;    // Slide: the cells it passes, `from` and `to` included
    int cell = 0;             // Recolour: the orb
    int presses = 0;          // Recolour: how many presses (1 or 2)
    int side = 0, index = 0;  // Strike: the lit bulb pressed (its side and its index on it)
};

// How much searching one call may do; whichever runs out first ends it with GaveUp. The core
// reads no clock: a caller that wants a time limit (or to cancel from elsewhere) passes `stop`,
// which the search asks every few thousand positions.
struct Limits {
    long long nodes = 20'000'000;
    long long steps = 50'000'000;  // steps of the slide bound's walks (SolverSlides.h)
    std::function<bool()> stop;
};

struct Options {
    int maxStrikes = 6;         // the strikes left
    int slides = 1;             // tile moves allowed in the whole solution
    bool fewestSlides = false;  // the fewest slides first, then the fewest strikes with them
    bool anyTarget = true;      // false: colour blocks only slide to a cell beside an orb
    bool recolour = true;       // orbs may be pressed to change colour
    bool elbowsOnly = false;    // only elbows slide
    bool slideBound = true;     // false: without the bound of SolverSlides.h, to check it by
    int tableBits =
        22;  // the table of refuted positions grows to at most 2^bits entries of 16 bytes
    Limits limits;
};

enum class Outcome {
    Solved,      // `moves` clear the position with `strikes` strikes, and none clear it with fewer
    NoSolution,  // proven: no solution within the strikes and slides allowed
    GaveUp,      // the limits ran out first
};

struct Result {
    Outcome outcome = Outcome::GaveUp;
    int strikes = 0;
    std::vector<Move> moves;
    long long nodes = 0;    // positions searched
    long long steps = 0;    // steps of the slide bound's walks
    size_t tableBytes = 0;  // memory held by the table of positions already refuted
};

// The fewest strikes (up to options.maxStrikes) that clear `start` with at most
// options.slides slides, and the moves of one such solution. With options.fewestSlides, the
// fewest slides up to options.slides come first: the fewest strikes with the fewest slides
// that clear it at all.
Result solve(const Position& start, const Options& options);

// The fewest strikes that could clear the position if tiles could be lifted anywhere between
// strikes: every elbow placed freely, colour blocks set aside, orbs any colour. No real
// solution needs fewer, so a stage whose allowance equals this bound has no shorter solution.
// Returns 0 when even `maxStrikes` are not enough under these terms.
int strikeBound(const Position& start, int maxStrikes);

}  // namespace korvane::solver
