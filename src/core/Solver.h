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
#include <memory>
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
    static Position of(const rules::Cells& cells, rules::Bulb bulb);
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
    // With Options::deepen: once a solution is in hand, the positions and steps the search may
    // still spend on ruling out fewer strikes with more slides (within the limits above); -1:
    // no cap of their own.
    long long nodesAfterFound = -1;
    long long stepsAfterFound = -1;
};

struct Options {
    int maxStrikes = 6;         // the strikes left
    int slides = 1;             // tile moves allowed in the whole solution
    bool fewestSlides = false;  // the fewest slides first, then the fewest strikes with them
    bool anyTarget = true;      // false: colour blocks only slide to a cell beside an orb
    bool recolour = true;       // orbs may be pressed to change colour
    bool elbowsOnly = false;    // only elbows slide
    bool slideBound = true;     // false: without the bound of SolverSlides.h, to check it by
    // The slides from 0 up to `slides`, in one budget: with each further slide only fewer
    // strikes than the best found so far are searched for, and a solution found with fewer
    // slides stands (as Found) when the search with more runs out of its limits.
    bool deepen = false;
    int tableBits =
        22;  // the table of refuted positions grows to at most 2^bits entries of 16 bytes
    // The slide bound's memory of what it worked out grows to at most 2^bits entries of 40
    // bytes. Both double as they fill, moving every entry: the larger they may grow, the
    // longer one such move takes.
    int memoBits = 19;
    Limits limits;
};

enum class Outcome {
    Solved,      // `moves` clear the position with `strikes` strikes, and none clear it with fewer
    NoSolution,  // proven: no solution within the strikes and slides allowed
    GaveUp,      // the limits ran out first
    // Options::deepen only: `moves` clear the position with `strikes` strikes, and none clear it
    // with fewer within `provenSlides` slides; with more slides, fewer strikes were not ruled out
    // before the limits ran out.
    Found,
};

struct Result {
    Outcome outcome = Outcome::GaveUp;
    int strikes = 0;
    std::vector<Move> moves;
    // The slides within which no solution has fewer strikes than `strikes` (Solved, Found) or
    // within which there is none at all (NoSolution, and GaveUp after a deepening search
    // finished some allowances); -1 when nothing was proven.
    int provenSlides = -1;
    long long nodes = 0;    // positions searched
    long long steps = 0;    // steps of the slide bound's walks
    size_t tableBytes = 0;  // memory held by the table of positions already refuted
};

// The fewest strikes (up to options.maxStrikes) that clear `start` with at most
// options.slides slides, and the moves of one such solution. With options.fewestSlides, the
// fewest slides up to options.slides come first: the fewest strikes with the fewest slides
// that clear it at all. With options.deepen, the same fewest strikes as without it, searched one
// slide at a time (see Options::deepen and Outcome::Found).
Result solve(const Position& start, const Options& options);

// `solve` a little at a time, for a caller that must not wait for the whole search (the
// editor's check, between two ticks of its window). Each `run` searches on until the answer is
// known or its share of work is used, and the next goes on where it stood: it goes straight
// back down the moves that led to the position it paused at, passing over the moves tried
// before them at each level (searched to the end), and searches on from there. No pause comes
// on the way back down, so a run gets at least as far as the one before, and further unless
// it pauses again in the relaxed bound's question at that position, whose walks count towards
// the bound's own limit (SolverBound.h). The positions refuted stay in the table. The limits
// of `options` hold for all the runs together, and the answer is the one `solve` gives.
class Session {
  public:
    // A run goes past its share by at most the work between two looks at it, 64 positions or
    // one position's steps (the slide bound's question, up to 20 000 steps, with the looks'
    // own spacing of 4 096 in each of the two bounds' walks), and the way out: a position for
    // each level it stood at (at most 32). Going back down to where the last run paused, a
    // position for each level again, comes on top.
    static constexpr long long kOverNodes = 64 + 2 * 32;
    static constexpr long long kOverSteps = 20'000 + 2 * 4'096;

    Session(const Position& start, const Options& options);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    // Searches on for about `nodes` more positions and `steps` more steps of the two bounds'
    // walks (negative: no share of its own); true once the search is over.
    bool run(long long nodes = -1, long long steps = -1);
    bool done() const;
    // The answer, once done.
    const Result& result() const;
    // The allowance of slides being searched (with Options::fewestSlides or deepen, the
    // allowances go up one by one).
    int slides() const;
    // The work so far: positions searched (those met again after a pause counted again) and
    // steps of the two bounds' walks.
    long long nodes() const;
    long long steps() const;

  private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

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
