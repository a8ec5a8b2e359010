// The stage tool's side of the search: the game's solver (core/Solver.h) and a solution written
// out as moves or as korvane-sim commands.
#pragma once

#include <string>
#include <vector>

#include "core/Solver.h"

namespace korvane::stagetool {

using solver::Position;
using solver::presses;
using solver::strike;
using solver::strikeBound;
using Action = solver::Move;

// A plan in the form `record` reads: slide X,Y X,Y / colour X,Y COLOUR / strike.
std::string describe(const Position& start, const std::vector<Action>& plan);
// A plan as korvane-sim commands, from the stage once its blocks have settled.
std::string script(const std::vector<Action>& plan);

}  // namespace korvane::stagetool
