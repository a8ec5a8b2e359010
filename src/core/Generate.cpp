#include "core/Generate.h"

#include <algorithm>

#include "core/SplitMix.h"

namespace korvane::generator {

using namespace board;
using solver::Position;
using solver::strike;
using solver::strikeBound;

namespace {

// splitmix64: the same numbers on every machine and library.
class Random {
  public:
    explicit Random(uint64_t seed) : mix_(seed) {}
    uint64_t next() { return mix_.next(); }
    // A whole number from 0 to n - 1 (n small, so the bias is far below anything that shows).
    int below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }
    int between(int lo, int hi) { return lo + below(hi - lo + 1); }

  private:
    core::SplitMix64 mix_;
};

struct Shape {
    int orbsLo, orbsHi, elbowsLo, elbowsHi, slides, strikesLo;
};
// What each level places and asks for.
constexpr Shape kShapes[kMaxLevel + 1] = {
    {},
    {1, 2, 0, 0, 0, 2},
    {2, 3, 0, 1, 0, 2},
    {2, 3, 0, 2, 1, 1},
    {2, 3, 2, 3, 2, 1},
    {2, 3, 3, 4, 3, 2},
};

// A random cell that is empty, or -1 after many tries.
int emptyCell(Random& rng, const Position& p, int margin) {
    for (int tries = 0; tries < 100; ++tries) {
        const int x = rng.between(margin, 8 - margin), y = rng.between(margin, 8 - margin);
        if (p.at(x, y) == 0) return cellIndex(x, y);
    }
    return -1;
}

// Orbs with blocks round them, elbows and a few loose blocks, and a lit bulb.
Position candidate(Random& rng, const Shape& s) {
    Position p;
    const int orbs = rng.between(s.orbsLo, s.orbsHi);
    for (int i = 0; i < orbs; ++i) {
        const int at = emptyCell(rng, p, 1);
        if (at < 0) break;
        const int colour = rng.between(kRed, kBlue);
        p.cells[static_cast<size_t>(at)] = static_cast<int16_t>(kRedOrb + rng.below(3));
        for (int b = rng.between(2, 5); b > 0; --b) {
            const int x = at % 9 + rng.between(-1, 1), y = at / 9 + rng.between(-1, 1);
            if (onBoard(x, y) && p.at(x, y) == 0)
                p.at(x, y) =
                    static_cast<int16_t>(rng.below(4) == 0 ? rng.between(kRed, kBlue) : colour);
        }
    }
    for (int e = rng.between(s.elbowsLo, s.elbowsHi); e > 0; --e)
        if (const int at = emptyCell(rng, p, 0); at >= 0)
            p.cells[static_cast<size_t>(at)] = static_cast<int16_t>(rng.between(4, 7));
    for (int b = s.slides > 0 ? rng.below(s.slides + 1) : 0; b > 0; --b)
        if (const int at = emptyCell(rng, p, 0); at >= 0)
            p.cells[static_cast<size_t>(at)] = static_cast<int16_t>(rng.between(kRed, kBlue));
    p.side = static_cast<int8_t>(rng.below(4));
    const int index = rng.below(9);
    const bool across = p.side == kTop || p.side == kBottom;
    p.col = static_cast<int8_t>(across ? index : (p.side == kRight ? 8 : 0));
    p.row = static_cast<int8_t>(across ? (p.side == kBottom ? 8 : 0) : index);
    if (s.slides == 0) {
        // Without slides a stage of two strikes needs the first bolt turned: an elbow on its line.
        const int step = rng.below(9);
        const int x = across ? p.col : (p.side == kLeft ? step : 8 - step);
        const int y = across ? (p.side == kTop ? step : 8 - step) : p.row;
        if (p.at(x, y) == 0) p.at(x, y) = static_cast<int16_t>(rng.between(4, 7));
    }
    return p;
}

// Two stages with most of their tiles alike.
bool nearCopy(const Position& p, const StageFile& s) {
    int tiles = 0, same = 0;
    for (size_t i = 0; i < 81; ++i) {
        if (p.cells[i] == 0 && s.values[i] == 0) continue;
        ++tiles;
        same += p.cells[i] == s.values[i];
    }
    return tiles > 0 && same * 10 >= tiles * 7;
}

solver::Result solveWith(const Position& p, int strikes, int slides) {
    solver::Options o;
    o.maxStrikes = strikes;
    o.slides = slides;
    o.tableBits = 18;
    o.limits.nodes = 150'000;
    return solver::solve(p, o);
}

// Keeps the candidate if the level's needs are met; fills `out`.
bool fits(const Position& p, const Shape& s, Generated& out) {
    const int bound = strikeBound(p, 6);
    if (bound < s.strikesLo) return false;
    // Trivial: a strike straight away clears it.
    if (strike(p).empty()) return false;
    const solver::Result r = solveWith(p, bound, s.slides);
    if (r.outcome != solver::Outcome::Solved || r.strikes != bound) return false;
    out.slides = static_cast<int>(std::count_if(
        r.moves.begin(), r.moves.end(), [](const Action& a) { return a.kind == Action::Slide; }));
    // The level's slides are needed: one fewer is proven not enough.
    if (s.slides > 0 && (out.slides < s.slides ||
                         solveWith(p, bound, s.slides - 1).outcome != solver::Outcome::NoSolution))
        return false;
    out.recolours =
        static_cast<int>(std::count_if(r.moves.begin(), r.moves.end(),
                                       [](const Action& a) { return a.kind == Action::Recolour; }));
    out.elbows = static_cast<int>(std::count_if(p.cells.begin(), p.cells.end(), isElbow));
    out.orbs = static_cast<int>(std::count_if(p.cells.begin(), p.cells.end(), isOrb));
    out.solution = r.moves;
    out.stage = StageFile{};
    for (size_t i = 0; i < 81; ++i)
        out.stage.values[i] = p.cells[i];
    out.stage.values[StageFile::kBulbSide] = p.side;
    out.stage.values[StageFile::kBulbCol] = p.col;
    out.stage.values[StageFile::kBulbRow] = p.row;
    out.stage.values[StageFile::kStrikes] = static_cast<int16_t>(bound);
    return true;
}

}  // namespace

Generated generate(uint64_t seed, int level, const std::vector<StageFile>& shipped) {
    Generated out;
    if (level < kMinLevel || level > kMaxLevel) return out;
    const Shape& s = kShapes[level];
    Random rng(seed * 16 + static_cast<uint64_t>(level));
    for (out.attempts = 1; out.attempts <= 2000; ++out.attempts) {
        const Position p = candidate(rng, s);
        if (std::any_of(shipped.begin(), shipped.end(),
                        [&p](const StageFile& f) { return nearCopy(p, f); }))
            continue;
        if (fits(p, s, out)) {
            out.found = true;
            return out;
        }
    }
    return out;
}

}  // namespace korvane::generator
