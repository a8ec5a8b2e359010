// The solver against a plain exhaustive search on small boards: the same fewest strikes, the
// same "no solution", and moves that really clear the board.
#include "core/Solver.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <iostream>

#include "core/SolverSlides.h"
#include "core/StageFile.h"

namespace {

using namespace korvane;
using namespace korvane::board;
using solver::Position;

// Every move, nothing remembered, nothing pruned: any tile to any cell it can reach, any
// colour for every orb before a strike.
bool plainClears(const Position& p, int strikes, int slides) {
    if (p.empty()) return true;
    if (strikes == 0) return false;
    std::vector<int> orbs;
    for (int c = 0; c < 81; ++c)
        if (isOrb(p.cells[static_cast<size_t>(c)])) orbs.push_back(c);
    int combos = 1;
    for (size_t i = 0; i < orbs.size(); ++i)
        combos *= 3;
    for (int code = 0; code < combos; ++code) {
        Position q = p;
        for (size_t i = 0, c = static_cast<size_t>(code); i < orbs.size(); ++i, c /= 3)
            q.cells[static_cast<size_t>(orbs[i])] = static_cast<int16_t>(kRedOrb + c % 3);
        if (plainClears(solver::strike(q), strikes - 1, slides)) return true;
    }
    if (slides == 0) return false;
    for (int from = 0; from < 81; ++from) {
        if (!isDraggable(p.cells[static_cast<size_t>(from)])) continue;
        const stagegame::SlideTree tree = stagegame::slideTree(p.cells, from);
        for (int i = 1; i < tree.count; ++i) {
            Position q = p;
            const int to = tree.order[static_cast<size_t>(i)];
            rules::moveTile(q.cells, {from % 9, from / 9}, {to % 9, to / 9});
            if (plainClears(q, strikes, slides - 1)) return true;
        }
    }
    return false;
}

// The moves of a solution played on the board: true if they clear it with `strikes` strikes.
bool replayClears(const Position& start, const std::vector<solver::Move>& moves, int strikes) {
    stagegame::Position p = start.stage(strikes);
    for (const solver::Move& m : moves) {
        if (!stagegame::legal(p, m)) return false;
        p = stagegame::apply(p, m);
    }
    return p.cleared() && p.strikesLeft == 0;
}

// Random boards from a seed: `next(n)` draws 0..n-1, `place` puts a tile on an empty cell of a
// square, if it finds one in a few tries.
struct BoardMaker {
    uint64_t& seed;
    Position p{};
    int next(int n) {
        seed = seed * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<int>((seed >> 33) % static_cast<uint64_t>(n));
    }
    void place(int kind, int x0, int y0, int size) {
        for (int tries = 0; tries < 50; ++tries) {
            const int x = x0 + next(size), y = y0 + next(size);
            if (onBoard(x, y) && p.at(x, y) == 0) {
                p.at(x, y) = static_cast<int16_t>(kind);
                return;
            }
        }
    }
};

// A small board in a 5 by 5 corner: an orb or two with blocks beside them, a block or an elbow
// or two anywhere, and the bulb mostly in line with an orb.
Position smallBoard(uint64_t& seed) {
    BoardMaker m{seed};
    Position& p = m.p;
    auto next = [&m](int n) { return m.next(n); };
    auto place = [&m](int kind, int x0, int y0, int size) { m.place(kind, x0, y0, size); };
    const int orbs = 1 + next(2);
    int ox = 0, oy = 0;
    for (int i = 0; i < orbs; ++i) {
        ox = 1 + next(3), oy = 1 + next(3);
        p.at(ox, oy) = static_cast<int16_t>(kRedOrb + next(3));
        for (int b = next(3); b >= 0; --b)
            place(kRed + next(3), ox - 1, oy - 1, 3);
    }
    if (next(2)) place(kRed + next(3), 0, 0, 5);
    for (int e = next(3); e > 0; --e)
        place(kElbowTopLeft + next(4), 0, 0, 5);
    const bool inLine = next(4) != 0;
    p.side = static_cast<int8_t>(next(2) == 0 ? kTop : kLeft);
    p.col = static_cast<int8_t>(p.side == kTop ? (inLine ? ox : next(5)) : 0);
    p.row = static_cast<int8_t>(p.side == kTop ? 0 : (inLine ? oy : next(5)));
    return p;
}

TEST(Solver, AgreesWithAPlainSearchOnSmallBoards) {
    uint64_t seed = 19;
    int solved = 0, unsolved = 0;
    const auto started = std::chrono::steady_clock::now();
    for (int board = 0; board < 70; ++board) {
        const Position p = smallBoard(seed);
        // Two slides only now and then: the plain search takes its time over them.
        for (int slides = 0; slides <= (board % 20 == 0 ? 2 : 1); ++slides) {
            int fewest = 0;
            for (int n = 1; n <= 2 && fewest == 0; ++n)
                if (plainClears(p, n, slides)) fewest = n;
            solver::Options o;
            o.maxStrikes = 2;
            o.slides = slides;
            o.tableBits = 12;  // small, so that entries are overwritten too
            const solver::Result r = solver::solve(p, o);
            SCOPED_TRACE("board " + std::to_string(board) + ", slides " + std::to_string(slides));
            if (fewest == 0) {
                EXPECT_EQ(r.outcome, solver::Outcome::NoSolution);
                ++unsolved;
            } else {
                ASSERT_EQ(r.outcome, solver::Outcome::Solved);
                EXPECT_EQ(r.strikes, fewest);
                EXPECT_TRUE(replayClears(p, r.moves, r.strikes));
                ++solved;
            }
        }
    }
    std::cerr << solved << " solved, " << unsolved << " not, in "
              << std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count()
              << " s\n";
    // The boards are a fair mix of both answers.
    EXPECT_GT(solved, 15);
    EXPECT_GT(unsolved, 15);
}

// Boards where the slide bound has most to say: two orbs that often share blocks of several
// colours, loose blocks, elbows of every kind, the bulb on any side.
Position crowdedBoard(uint64_t& seed) {
    BoardMaker m{seed};
    Position& p = m.p;
    auto next = [&m](int n) { return m.next(n); };
    auto place = [&m](int kind, int x0, int y0, int size) { m.place(kind, x0, y0, size); };
    const int ox = 1 + next(3), oy = 1 + next(3);
    p.at(ox, oy) = static_cast<int16_t>(kRedOrb + next(3));
    place(kRedOrb + next(3), ox - 1, oy - 1, 3);
    for (int b = 2 + next(3); b > 0; --b)
        place(kRed + next(3), ox - 1, oy - 1, 3);
    if (next(2)) place(kRed + next(3), 0, 0, 6);
    for (int e = 1 + next(3); e > 0; --e)
        place(kElbowTopLeft + next(4), 0, 0, 6);
    p.side = static_cast<int8_t>(next(4));
    const int at = next(2) ? (p.side % 2 ? oy : ox) : next(6);
    p.col = static_cast<int8_t>(p.side == kRight ? 8 : p.side == kLeft ? 0 : at);
    p.row = static_cast<int8_t>(p.side == kBottom ? 8 : p.side == kTop ? 0 : at);
    return p;
}

// The slide bound must never ask for more slides than a real solution uses, or the solver
// would call a solvable position unsolvable: with it and without it the search finds the same
// fewest strikes, or the same "no solution", on boards where it has most to say.
TEST(SlideBound, CutsOnlyWhatHasNoSolution) {
    uint64_t seed = 7;
    int solved = 0, unsolved = 0, cut = 0;
    for (int board = 0; board < 100; ++board) {
        const Position p = crowdedBoard(seed);
        solver::SlideBound bound(p);
        for (int slides = 0; slides <= 2; ++slides) {
            SCOPED_TRACE("board " + std::to_string(board) + ", " + std::to_string(slides) +
                         " slides");
            solver::Options o;
            o.maxStrikes = 3;
            o.slides = slides;
            o.tableBits = 16;
            const solver::Result with = solver::solve(p, o);
            o.slideBound = false;
            const solver::Result without = solver::solve(p, o);
            ASSERT_NE(without.outcome, solver::Outcome::GaveUp);
            EXPECT_EQ(with.outcome, without.outcome);
            EXPECT_EQ(with.strikes, without.strikes);
            if (with.outcome == solver::Outcome::Solved) {
                EXPECT_TRUE(replayClears(p, with.moves, with.strikes));
            }
            for (int strikes = 1; strikes <= 3; ++strikes)
                cut += !bound.fits(p, strikes, slides);
            (with.outcome == solver::Outcome::Solved ? solved : unsolved) += 1;
        }
    }
    std::cerr << solved << " solved, " << unsolved << " not; the bound alone refuted " << cut
              << " of the questions\n";
    EXPECT_GT(solved, 30);
    EXPECT_GT(unsolved, 100);
}

// A search run in slices of a few dozen positions, paused and taken up again hundreds of times,
// is the search in one go: the same answer with the same moves, in every way of searching.
TEST(Session, PausedAndTakenUpAgainIsTheSameSearch) {
    uint64_t seed = 41;
    int runs = 0;
    for (int board = 0; board < 20; ++board) {
        const Position p = crowdedBoard(seed);
        for (int way = 0; way < 3; ++way) {
            SCOPED_TRACE("board " + std::to_string(board) + ", way " + std::to_string(way));
            solver::Options o;
            o.maxStrikes = 3;
            o.slides = 3;
            o.fewestSlides = way == 1;
            o.deepen = way == 2;
            const solver::Result whole = solver::solve(p, o);
            solver::Session session(p, o);
            int slices = 1;
            while (!session.run(1, 1))
                ++slices;
            const solver::Result& sliced = session.result();
            EXPECT_EQ(sliced.outcome, whole.outcome);
            EXPECT_EQ(sliced.strikes, whole.strikes);
            EXPECT_EQ(sliced.provenSlides, whole.provenSlides);
            EXPECT_EQ(sliced.moves, whole.moves);
            runs += slices;
        }
    }
    std::cerr << runs << " runs\n";
    EXPECT_GT(runs, 1000);
}

// Searching one allowance of slides after another gives the plain search's fewest strikes
// wherever both run to the end, with moves that clear the board and use no more slides than
// the plain search's; where more strikes are needed than the relaxed bound says, the deeper
// allowances have work left to do after a first solution is found.
TEST(Solver, DeepeningAgreesWithThePlainSearch) {
    uint64_t seed = 23;
    int solved = 0, beyondBound = 0;
    for (int board = 0; board < 150; ++board) {
        const Position p = crowdedBoard(seed);
        for (int slides = 1; slides <= 3; ++slides) {
            SCOPED_TRACE("board " + std::to_string(board) + ", " + std::to_string(slides) +
                         " slides");
            solver::Options o;
            o.maxStrikes = 3;
            o.slides = slides;
            const solver::Result plain = solver::solve(p, o);
            o.deepen = true;
            const solver::Result deep = solver::solve(p, o);
            ASSERT_NE(plain.outcome, solver::Outcome::GaveUp);
            EXPECT_EQ(deep.outcome, plain.outcome);
            EXPECT_EQ(deep.strikes, plain.strikes);
            EXPECT_EQ(deep.provenSlides, slides);
            if (deep.outcome != solver::Outcome::Solved) continue;
            EXPECT_TRUE(replayClears(p, deep.moves, deep.strikes));
            auto slidesOf = [](const solver::Result& r) {
                return std::count_if(r.moves.begin(), r.moves.end(), [](const solver::Move& m) {
                    return m.kind == solver::Move::Slide;
                });
            };
            EXPECT_LE(slidesOf(deep), slidesOf(plain));
            ++solved;
            beyondBound += deep.strikes > solver::strikeBound(p, 3);
        }
    }
    std::cerr << solved << " solved, " << beyondBound << " with more strikes than the bound\n";
    EXPECT_GT(solved, 60);
    EXPECT_GT(beyondBound, 5);
}

// A stage with more slides allowed than it needs: three orbs walled in by their blocks and three
// elbows, three strikes with three slides, and ruling out two strikes costs a hundred times
// more with every slide beyond four. The plain search spends its budget on that; the deepening
// one keeps the solution found with fewer slides and says how far it is proven.
TEST(Solver, DeepeningKeepsWhatFewerSlidesFoundWhenMoreRunOut) {
    const Position start = Position::of(StageFile::read(KORVANE_SOURCE_DIR "/stage/26.stg"));
    ASSERT_EQ(solver::strikeBound(start, 3), 2);
    struct Case {
        const char* what;
        bool deepen;
        int slides;
        long long afterFound;
        solver::Outcome outcome;
        int strikes, provenSlides;
    };
    const Case cases[] = {
        {"plain, 6 slides", false, 6, -1, solver::Outcome::GaveUp, 0, -1},
        {"deepening, 6 slides", true, 6, -1, solver::Outcome::Found, 3, 4},
        {"deepening, nothing spent after the first solution", true, 6, 0, solver::Outcome::Found, 3,
         3},
        {"deepening, 4 slides: searched to the end", true, 4, -1, solver::Outcome::Solved, 3, 4},
        {"plain, 4 slides", false, 4, -1, solver::Outcome::Solved, 3, 4},
        {"deepening, 2 slides: none", true, 2, -1, solver::Outcome::NoSolution, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        solver::Options o;
        o.maxStrikes = 3;
        o.slides = c.slides;
        o.deepen = c.deepen;
        o.limits.nodes = 100'000;
        o.limits.nodesAfterFound = c.afterFound;
        const solver::Result r = solver::solve(start, o);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(r.strikes, c.strikes);
        EXPECT_EQ(r.provenSlides, c.provenSlides);
        if (c.strikes == 0) continue;
        EXPECT_TRUE(replayClears(start, r.moves, r.strikes));
        EXPECT_LE(
            std::count_if(r.moves.begin(), r.moves.end(),
                          [](const solver::Move& m) { return m.kind == solver::Move::Slide; }),
            r.provenSlides);
    }
}

TEST(Solver, StopsWhenAskedAndWhenTheNodesRunOut) {
    Position p;
    for (int i = 0; i < 81; i += 7)
        p.cells[static_cast<size_t>(i)] = static_cast<int16_t>(kElbowTopLeft + i % 4);
    p.at(4, 4) = kRedOrb;
    p.at(3, 3) = kGreen;
    solver::Options o;
    o.slides = 4;
    o.limits.nodes = 1000;
    EXPECT_EQ(solver::solve(p, o).outcome, solver::Outcome::GaveUp);
    o.limits.nodes = 1'000'000'000;
    int asked = 0;
    o.limits.stop = [&asked] { return ++asked > 2; };
    EXPECT_EQ(solver::solve(p, o).outcome, solver::Outcome::GaveUp);
    EXPECT_EQ(asked, 3);
}

// A board no orb can ever clear is answered before any search, however many slides and
// strikes are allowed; one that a recolour can clear is searched and solved.
TEST(Solver, AnswersAtOnceWhatNoOrbCanClear) {
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> tiles;  // cell, kind
        bool recolour;
        solver::Outcome outcome;
    };
    const int mid = cellIndex(4, 4), below = cellIndex(4, 5);
    const Case cases[] = {
        {"blocks and no orb",
         {{mid, kRed}, {below, kBlue}, {0, kElbowTopLeft}},
         true,
         solver::Outcome::NoSolution},
        {"a green block and only a red orb that cannot be pressed",
         {{mid, kRedOrb}, {below, kGreen}},
         false,
         solver::Outcome::NoSolution},
        {"the same with presses allowed",
         {{mid, kRedOrb}, {below, kGreen}},
         true,
         solver::Outcome::Solved},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Position p;
        for (const auto& [cell, kind] : c.tiles)
            p.cells[static_cast<size_t>(cell)] = static_cast<int16_t>(kind);
        p.side = kTop;
        p.col = 4;
        solver::Options o;
        o.maxStrikes = 6;
        o.slides = 8;
        o.recolour = c.recolour;
        const solver::Result r = solver::solve(p, o);
        EXPECT_EQ(r.outcome, c.outcome);
        EXPECT_EQ(solver::hopeless(p, c.recolour), c.outcome == solver::Outcome::NoSolution);
        if (c.outcome == solver::Outcome::NoSolution) {
            EXPECT_EQ(r.nodes, 0) << "answered without a search";
        }
    }
}

// A stage file may hold any number of orbs; past what the slide bound can follow it bounds
// only what it can, and the search still answers.
TEST(Solver, ABoardFullOfOrbsIsSearchedAll) {
    Position p;
    for (int c = 0; c < 81; ++c)
        p.cells[static_cast<size_t>(c)] = static_cast<int16_t>(c % 9 < 6    ? kRedOrb + c % 3
                                                               : c % 9 == 6 ? kGreen
                                                                            : 0);
    p.at(8, 8) = kElbowTopLeft;
    solver::Options o;
    o.maxStrikes = 2;
    o.slides = 1;
    o.limits.nodes = 20'000;
    // Two bolts with one elbow cross at most 36 cells: 54 orbs cannot all burst.
    EXPECT_NE(solver::solve(p, o).outcome, solver::Outcome::Solved);
}

TEST(Solver, AnEmptyBoardNeedsNothing) {
    const solver::Result r = solver::solve(Position{}, solver::Options{});
    EXPECT_EQ(r.outcome, solver::Outcome::Solved);
    EXPECT_EQ(r.strikes, 0);
    EXPECT_TRUE(r.moves.empty());
}

}  // namespace
