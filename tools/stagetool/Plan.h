// A solution written as moves, turned into the pointer events a player would make.
//
//     # a comment, copied into the script
//     slide 3,4 5,4      move the tile at (3,4) to (5,4) the shortest way through empty cells
//     colour 4,4 blue    press the orb at (4,4) until it is blue (red, green or blue)
//     strike             press the lit bulb, then wait for the bursts to end
//
// The recorded script keeps each move as a "#> move" line above its pointer events, so a
// recorded solution can be read back as its own plan. The moves are played on the model of the
// board as they are read: a plan that slides through a block or presses an empty cell is
// reported with its line.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "Solver.h"

namespace korvane::stagetool {

struct Recording {
    std::string script;  // korvane-sim commands, from the stage as it is loaded
    int strikes = 0;
    bool cleared = false;
};

// Plays `plan` (named `name` in messages) on `start`. Returns false with `errors` filled if a
// move cannot be made; a plan that runs to its end but leaves blocks is not an error here:
// `cleared` tells.
bool record(const Position& start, const std::string& name, std::istream& plan, Recording& out,
            std::vector<std::string>& errors);

}  // namespace korvane::stagetool
