// Stages made from a seed: tiles placed at random, kept when the solver finds a solution whose
// strikes equal the relaxed bound (so the allowance is proven minimal) and whose needs match
// the level asked for.
//
// Levels, by what the solution needs:
//   1  one strike, no slide, an orb or two
//   2  no slide; two strikes, or a recolour, with an elbow on the way
//   3  exactly one slide (none is not enough)
//   4  exactly two slides, elbows to turn the bolt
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
