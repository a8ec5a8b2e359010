// How hard a stage is, as one figure from what the solver finds and how hard it works for it.
//
//     figure = 4 x slides + 2 x strikes + recolours + log2(1 + positions searched)
//
// over the solution with the fewest slides, then the fewest strikes, within the allowance. The
// positions are the solver's (no clock), so the figure is the same on every machine. A slide
// weighs most: it is the move a player has to find among many; a strike is a step to plan
// ahead; a recolour a small one; the solver's work stands for the dead ends round the answer.
#pragma once

#include "core/StageFile.h"

namespace korvane::stagetool {

struct Difficulty {
    bool solved = false;
    int strikes = 0, slides = 0, recolours = 0, moves = 0;
    long long nodes = 0;
    double figure = 0;
};

// Solves with up to `maxSlides` slides and the stage's own allowance.
Difficulty difficulty(const StageFile& stage, int maxSlides);

}  // namespace korvane::stagetool
