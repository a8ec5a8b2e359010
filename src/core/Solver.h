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
#include "core/StageGame.h"

namespace korvane::solver {

// The search's own compact copy of a position between moves: every cell settled and the lit
// bulb, the strikes left counted by the search itself. It becomes the model's position and back
// in one place (Position::of and Position::stage).
struct Position {
    rules::Cells cells{};
    int8_t side = 0, col = 0, row = 0;

    int16_t at(int x, int y) const { return cells[static_cast<size_t>(board::cellIndex(x, y))]; }
    int16_t& at(int x, int y) { return cells[static_cast<size_t>(board::cellIndex(x, y))]; }
    rules::Bulb bulb() const { return {side, col, row}; }
    bool empty() const;
    static Position of(const StageFile& stage);
    static Position of(const stagegame::Position& p);
    // The model's position with `strikesLeft` strikes left.
    stagegame::Position stage(int strikesLeft) const;
};

// Resolves one strike from the lit bulb by the game's rules (stagegame::strikeOut): the board
// once the bursts have ended and the exit bulb. `orbsCrossed`, if given, receives the orbs the
// bolt reaches, in order, as 9y + x.
Position strike(const Position& from, std::vector<int>* orbsCrossed = nullptr);
using stagegame::presses;

// One move of a solution: the model's move.
using Move = stagegame::Move;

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

// Whether `p` can never be cleared, for a reason seen at once: colour blocks with no orb at all,
// or, where orbs cannot be pressed (`recolour` false), with no orb of their colour. `solve`
// answers such a position with NoSolution before any search.
bool hopeless(const Position& p, bool recolour);

// The search a hint makes with `strikesLeft` strikes left: the fewest slides first, up to
// eight, within a fixed budget of work (from the start of every stage a hint takes a few
// thousand positions). The caller adds its own stop; the game's is a quarter of a second.
Options hintOptions(int strikesLeft);

// The fewest strikes that could clear the position if tiles could be lifted anywhere between
// strikes: every elbow placed freely, colour blocks set aside, orbs any colour. No real
// solution needs fewer, so a stage whose allowance equals this bound has no shorter solution.
// Returns 0 when even `maxStrikes` are not enough under these terms.
int strikeBound(const Position& start, int maxStrikes);

}  // namespace korvane::solver
