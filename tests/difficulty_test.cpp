// The stages grow harder: the difficulty figure of stages 30 to 59 rises with their number, none
// of them falls to one strike without a slide, and the generator's levels hold what they promise.
#include "Difficulty.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iostream>
#include <numeric>
#include <string>
#include <vector>

#include "core/Generate.h"
#include "core/Solver.h"

#ifndef KORVANE_SOURCE_DIR
#error "KORVANE_SOURCE_DIR must name the repository root"
#endif

namespace {

using namespace korvane;

const std::string kSource = KORVANE_SOURCE_DIR;

// Reads stage n from the stage folder of the source tree, for example 42 gives stage/42.stg.
StageFile shipped(int n) {
    return StageFile::read(kSource + "/stage/" + std::to_string(n) + ".stg");
}

// Counts the lines starting with "#> slide" in the recorded solution of stage n. If the file
// cannot be opened, getline fails at once and the count is 0.
int recordedSlides(int n) {
    std::ifstream solution(kSource + "/tests/solutions/" + std::to_string(n) + ".txt");
    int slides = 0;
    for (std::string line; std::getline(solution, line);)
        slides += line.starts_with("#> slide");
    return slides;
}

// Ranks from 1, ties sharing the mean of their places.
std::vector<double> ranks(const std::vector<double>& v) {
    std::vector<size_t> order(v.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(), [&v](size_t a, size_t b) { return v[a] < v[b]; });
    std::vector<double> r(v.size());
    // Walks the sorted order one run of equal values at a time. For {5,1,5,2} the order is
    // 1,3,0,2, so indices 1 and 3 get ranks 1 and 2, and the tied pair at places 2 and 3 both get
    // (2+3)/2+1 = 3.5.
    for (size_t i = 0; i < order.size();) {
        size_t j = i;
        while (j + 1 < order.size() && v[order[j + 1]] == v[order[i]])
            ++j;
        for (size_t k = i; k <= j; ++k)
            r[order[k]] = (static_cast<double>(i + j) / 2) + 1;
        i = j + 1;
    }
    return r;
}

double spearman(const std::vector<double>& x, const std::vector<double>& y) {
    const std::vector<double> a = ranks(x), b = ranks(y);
    // Pearson correlation of the ranks. Averaging tied places keeps the ranks summing to n(n+1)/2,
    // so their mean is (n+1)/2 either way. If either input is all one value, saa or sbb is zero
    // and the result is NaN.
    const double n = static_cast<double>(a.size()), mean = (n + 1) / 2;
    double sab = 0, saa = 0, sbb = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        sab += (a[i] - mean) * (b[i] - mean);
        saa += (a[i] - mean) * (a[i] - mean);
        sbb += (b[i] - mean) * (b[i] - mean);
    }
    return sab / std::sqrt(saa * sbb);
}

TEST(Difficulty, RankCorrelationHelper) {
    EXPECT_DOUBLE_EQ(spearman({1, 2, 3, 4}, {10, 20, 30, 40}), 1.0);
    EXPECT_DOUBLE_EQ(spearman({1, 2, 3, 4}, {4, 3, 2, 1}), -1.0);
    EXPECT_EQ(ranks({5, 1, 5, 2}), (std::vector<double>{3.5, 1, 3.5, 2}));
}

TEST(Difficulty, RisesOverTheGeneratedStages) {
    std::vector<double> numbers, figures;
    for (int n = 30; n < 60; ++n) {
        // The recorded slide count is passed in, and the next check requires the solver to need
        // exactly that many, so the figure is not computed against a longer path than necessary.
        const stagetool::Difficulty d = stagetool::difficulty(shipped(n), recordedSlides(n));
        ASSERT_TRUE(d.solved) << "stage " << n;
        EXPECT_EQ(d.slides, recordedSlides(n)) << "stage " << n << ": a shorter way exists";
        numbers.push_back(n);
        figures.push_back(d.figure);
    }
    const double rho = spearman(numbers, figures);
    std::cout << "rank correlation of difficulty and stage number over 30-59: " << rho << "\n";
    EXPECT_GE(rho, 0.7);
}

TEST(Difficulty, NoGeneratedStageFallsToOneStrikeWithoutASlide) {
    // A solver run allowed one strike and no slides must find nothing for every stage checked
    // here.
    auto oneStrike = [](const StageFile& s) {
        solver::Options o;
        o.maxStrikes = 1;
        o.slides = 0;
        return solver::solve(solver::Position::of(s), o).outcome;
    };
    for (int n = 30; n < 60; ++n)
        EXPECT_EQ(oneStrike(shipped(n)), solver::Outcome::NoSolution) << "stage " << n;
    // Freshly generated stages are checked too, over every level and seeds 1 to 20. Seeds that
    // produce no stage are skipped.
    for (int level = generator::kMinLevel; level <= generator::kMaxLevel; ++level)
        for (uint64_t seed = 1; seed <= 20; ++seed) {
            const generator::Generated g = generator::generate(seed, level, {});
            if (g.found) {
                EXPECT_EQ(oneStrike(g.stage), solver::Outcome::NoSolution)
                    << "seed " << seed << " level " << level;
            }
        }
}

TEST(Difficulty, LevelTwoGivesAStageForNearlyEverySeed) {
    int found = 0;
    for (uint64_t seed = 1; seed <= 100; ++seed)
        found += generator::generate(seed, 2, {}).found;
    // At least 95 of the 100 seeds must give a stage at level 2.
    EXPECT_GE(found, 95);
}

}  // namespace
