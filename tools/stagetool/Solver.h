// A model of the stage game for checking designs: the strike with its bursts, and a search
// for the fewest strikes that clear a stage.
//
// The model lets every burst play out before the next move, which never costs a player
// anything: a bursting cell lets the bolt through just as an empty one does, and it stops a
// sliding tile until it is empty.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "core/Rules.h"
#include "core/StageFile.h"

namespace korvane::stagetool {

struct Position {
    rules::Cells cells{};  // settled kinds 0..10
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

struct Action {
    enum Kind { Slide, Recolour, Strike } kind;
    std::vector<int> path;  // Slide: the cells the tile passes, from its own to the target
    int cell = 0;           // Recolour: the orb; the number of presses is `presses`
    int presses = 0;
    int side = 0, index = 0;  // Strike: the lit bulb pressed
};

struct SolveOptions {
    int maxStrikes = 6;
    int slides = 1;           // tile moves allowed in the whole solution
    bool anyTarget = false;   // colour blocks may go anywhere, not just beside an orb
    bool recolour = true;     // orbs may be pressed to change colour
    bool elbowsOnly = false;  // only elbows slide
    long long nodeLimit = 20'000'000;
};

struct SolveResult {
    bool found = false;
    bool gaveUp = false;  // the node limit was reached before the search ended
    int strikes = 0;
    std::vector<Action> plan;
};

SolveResult solve(const Position& start, const SolveOptions& options);

// The fewest strikes that could clear the stage if tiles could be lifted anywhere between
// strikes: every elbow placed freely, colour blocks set aside, orbs any colour. No real
// solution needs fewer, so a stage whose allowance equals this bound has no shorter solution.
// Returns 0 when even `maxStrikes` are not enough under these terms.
int strikeBound(const Position& start, int maxStrikes);

// A plan in the form `record` reads: slide X,Y X,Y / colour X,Y COLOUR / strike.
std::string describe(const Position& start, const std::vector<Action>& plan);
// A plan as korvane-sim commands, from the stage once its blocks have settled.
std::string script(const std::vector<Action>& plan);

}  // namespace korvane::stagetool
