// Stages made from a seed: tiles placed at random, kept when the solver finds a solution whose
// strikes equal the relaxed bound (so the allowance is proven minimal) and whose needs match
// the level asked for.
//
// Levels, by what the solution needs (none is ever one strike without a slide):
//   1  no slide, two strikes or more, an orb or two and an elbow in the first bolt's way
//   2  no slide, two strikes or more, two or three orbs, one or two elbows
//   3  exactly one slide (none is not enough)
//   4  exactly two slides, elbows to turn the bolt
//   5  exactly three slides, three or four elbows, two strikes or more
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/Solver.h"
#include "core/StageFile.h"

namespace korvane::generator {

using Action = solver::Move;

constexpr int kMinLevel = 1, kMaxLevel = 5;

struct Generated {
    bool found = false;
    StageFile stage;
    std::vector<Action> solution;
    int slides = 0, recolours = 0, elbows = 0, orbs = 0;
    int attempts = 0;
};

// The same seed and level always give the same stage. `shipped` are stages a new one must not
// nearly copy.
Generated generate(uint64_t seed, int level, const std::vector<StageFile>& shipped);

}  // namespace korvane::generator
