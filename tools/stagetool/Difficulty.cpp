/*
 * Scores a stage by solving it with the game's solver, asking for the fewest slides, then
 * weighting the solution's moves and the nodes searched into one figure.
 */
#include "Difficulty.h"

#include <algorithm>
#include <cmath>

#include "core/Solver.h"

namespace korvane::stagetool {

Difficulty difficulty(const StageFile& stage, int maxSlides) {
    solver::Options o;
    // Clamping keeps a stored allowance outside 1..6 from giving the solver an unusable bound.
    o.maxStrikes = std::clamp<int>(stage.values[StageFile::kStrikes], 1, 6);
    o.slides = maxSlides;
    o.fewestSlides = true;
    const solver::Result r = solver::solve(solver::Position::of(stage), o);
    Difficulty d;
    d.nodes = r.nodes;
    // An unsolved stage keeps only the node count; its figure stays 0.
    if (r.outcome != solver::Outcome::Solved) return d;
    d.solved = true;
    d.strikes = r.strikes;
    d.moves = static_cast<int>(r.moves.size());
    for (const solver::Move& m : r.moves) {
        d.slides += m.kind == solver::Move::Slide;
        d.recolours += m.kind == solver::Move::Recolour;
    }
    // E.g. 1 slide, 2 strikes, 3 recolours and 1023 nodes give 4 + 4 + 3 + log2(1024) = 21.
    d.figure = 4.0 * d.slides + 2.0 * d.strikes + d.recolours +
               std::log2(1.0 + static_cast<double>(r.nodes));
    return d;
}

}  // namespace korvane::stagetool
