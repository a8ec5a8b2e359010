// A stage's teaching line, the one the hint shows under the board, read from a solution: how
// many slides and strikes it takes, and what its first move asks of the player.
#pragma once

#include <string>
#include <vector>

#include "Solver.h"

namespace korvane::stagetool {

std::string teachingLine(const Position& start, const std::vector<Action>& solution);

}  // namespace korvane::stagetool
