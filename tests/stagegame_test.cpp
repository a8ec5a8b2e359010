// The stage game's model on its own, with no window: every recorded solution played move by
// move (each read from its text, written back the same, legal, applied and taken back), the
// moves the model refuses, the tile table's codes, and the hint's search keeping to its time on
// boards crowded with elbows and orbs.
#include "core/StageGame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "StageText.h"
#include "core/Solver.h"
#include "core/StageFile.h"
#include "core/Tiles.h"

#ifndef KORVANE_SOURCE_DIR
#error "KORVANE_SOURCE_DIR must name the repository root"
#endif

namespace korvane {
namespace {

namespace fs = std::filesystem;
using namespace board;
using stagegame::Move;
using stagegame::Position;

const fs::path kSource = KORVANE_SOURCE_DIR;

// The moves of a recorded solution: its "#> " lines.
std::vector<std::string> recordedMoves(int n) {
    std::ifstream in(kSource / "tests" / "solutions" / (std::to_string(n) + ".txt"));
    std::vector<std::string> moves;
    for (std::string line; std::getline(in, line);)
        if (line.starts_with("#> ")) moves.push_back(line.substr(3));
    return moves;
}

TEST(StageGame, EveryRecordedSolutionPlaysFormatsAndTakesBack) {
    int stages = 0;
    for (int n = 0; fs::exists(kSource / "stage" / (std::to_string(n) + ".stg")); ++n) {
        SCOPED_TRACE("stage " + std::to_string(n));
        const StageFile file =
            StageFile::read((kSource / "stage" / (std::to_string(n) + ".stg")).string());
        const std::vector<std::string> moves = recordedMoves(n);
        ASSERT_FALSE(moves.empty());
        Position p = Position::of(file);
        ASSERT_FALSE(p.cleared());
        std::vector<Position> seen;
        stagegame::History history;
        for (const std::string& text : moves) {
            SCOPED_TRACE(text);
            const stagegame::Parsed parsed = stagegame::parse(p, text);
            ASSERT_TRUE(parsed.move) << parsed.error;
            const Move& m = *parsed.move;
            EXPECT_EQ(stagegame::format(p, m), text);
            EXPECT_TRUE(stagegame::legal(p, m)) << stagegame::refusal(p, m);
            if (m.kind == Move::Slide) {
                // The way the parser gives is one the tile can take, and a way the model accepts.
                ASSERT_GE(m.path.size(), 2u);
                EXPECT_EQ(m.path.front(), m.from);
                EXPECT_EQ(m.path.back(), m.to);
            }
            history.push(p);
            seen.push_back(p);
            const Position next = stagegame::apply(p, m);
            EXPECT_EQ(next.strikesLeft, p.strikesLeft - (m.kind == Move::Strike ? 1 : 0));
            EXPECT_NE(next, p) << "a move changes the position";
            p = next;
        }
        EXPECT_TRUE(p.cleared()) << "the solution clears the stage";
        EXPECT_GE(p.strikesLeft, 0);
        EXPECT_FALSE(stagegame::legal(p, Move::strike(p.bulb))) << "nothing to strike once cleared";
        // Taken back one at a time, the positions come back in the reverse order, to the start.
        for (size_t i = seen.size(); i-- > 0;) {
            const std::optional<Position> before = history.pop();
            ASSERT_TRUE(before);
            EXPECT_EQ(*before, seen[i]);
        }
        EXPECT_FALSE(history.pop());
        EXPECT_EQ(seen.front(), Position::of(file));
        ++stages;
    }
    EXPECT_EQ(stages, 60);
}

// A small board: a red block at (0,0), a red orb at (2,0), an elbow at (4,4), a green block
// boxed in at (8,8) by two blue blocks; the lit bulb at the top of column 2, two strikes.
Position fixture() {
    Position p;
    auto put = [&p](int x, int y, int code) {
        p.cells[static_cast<size_t>(cellIndex(x, y))] = static_cast<int16_t>(code);
    };
    put(0, 0, kRed);
    put(2, 0, kRedOrb);
    put(4, 4, kElbowTopLeft);
    put(8, 8, kGreen);
    put(7, 8, kBlue);
    put(8, 7, kBlue);
    p.bulb = {kTop, 2, 0};
    p.strikesLeft = 2;
    return p;
}

TEST(StageGame, RefusesWhatCannotBeMade) {
    const Position p = fixture();
    Position spent = p;
    spent.strikesLeft = 0;
    Position clear;
    clear.bulb = p.bulb;
    clear.strikesLeft = 1;
    Move through = Move::slide(cellIndex(0, 0), cellIndex(3, 0));
    through.path = {cellIndex(0, 0), cellIndex(1, 0), cellIndex(2, 0), cellIndex(3, 0)};
    Move unlit = Move::strike({kLeft, 0, 3});
    struct Case {
        const char* what;
        Position at;
        Move move;
        const char* refusal;
    };
    const Case cases[] = {
        {"slide from an empty cell", p, Move::slide(cellIndex(1, 1), cellIndex(1, 2)),
         "no block or elbow at 1,1"},
        {"slide an orb", p, Move::slide(cellIndex(2, 0), cellIndex(2, 1)),
         "no block or elbow at 2,0"},
        {"slide onto itself", p, Move::slide(cellIndex(4, 4), cellIndex(4, 4)),
         "no way through empty cells"},
        {"slide a tile boxed in", p, Move::slide(cellIndex(8, 8), cellIndex(6, 6)),
         "no way through empty cells"},
        {"slide onto a tile", p, Move::slide(cellIndex(4, 4), cellIndex(2, 0)),
         "no way through empty cells"},
        {"slide off the board", p, Move::slide(cellIndex(4, 4), 81), "off the board"},
        {"slide along a way through a tile", p, through, "a way through a tile"},
        {"recolour a block", p, Move::recolour(cellIndex(0, 0), 1), "no orb at 0,0"},
        {"recolour empty ground", p, Move::recolour(cellIndex(5, 5), 1), "no orb at 5,5"},
        {"recolour with no press", p, Move::recolour(cellIndex(2, 0), 0), "1 or 2 presses"},
        {"recolour round to itself", p, Move::recolour(cellIndex(2, 0), 3), "1 or 2 presses"},
        {"strike with none left", spent, Move::strike(spent.bulb), "no strikes left"},
        {"strike a bulb not lit", p, unlit, "not lit"},
        {"strike a cleared board", clear, Move::strike(clear.bulb), "already cleared"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_FALSE(stagegame::legal(c.at, c.move));
        EXPECT_NE(stagegame::refusal(c.at, c.move).find(c.refusal), std::string::npos)
            << stagegame::refusal(c.at, c.move);
    }
    // And the moves beside them that can be made.
    for (const Move& m : {Move::slide(cellIndex(4, 4), cellIndex(6, 6)),
                          Move::slide(cellIndex(0, 0), cellIndex(0, 8)),
                          Move::recolour(cellIndex(2, 0), 2), Move::strike(p.bulb)})
        EXPECT_TRUE(stagegame::legal(p, m)) << stagegame::refusal(p, m);
}

TEST(StageGame, ReadsOnlyWellFormedMoves) {
    const Position p = fixture();
    struct Case {
        const char* text;
        const char* error;  // "" when it reads
    };
    const Case cases[] = {
        {"slide 4,4 6,6", ""},
        {"  colour 2,0 blue ", ""},
        {"strike", ""},
        {"", "no move"},
        {"slide 4,4", "write a slide as"},
        {"slide 4,4 9,0", "write a slide as"},
        {"slide 4;4 5,5", "write a slide as"},
        {"slide 4,4 5,5,", "write a slide as"},
        {"slide 1,1 1,2", "no block or elbow at 1,1"},
        {"colour 2,0 purple", "write a colour as"},
        {"colour 2,0", "write a colour as"},
        {"colour 0,0 green", "no orb at 0,0"},
        {"colour 2,0 red", "is red already"},
        {"strike now", "'strike' takes nothing after it"},
        {"jump 1,1", "'jump' is not slide, colour or strike"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const stagegame::Parsed r = stagegame::parse(p, c.text);
        if (*c.error == 0) {
            ASSERT_TRUE(r.move) << r.error;
            EXPECT_TRUE(stagegame::legal(p, *r.move));
        } else {
            EXPECT_FALSE(r.move);
            EXPECT_NE(r.error.find(c.error), std::string::npos) << r.error;
        }
    }
    // The colour named is the one the orb ends with: two presses from red.
    const stagegame::Parsed blue = stagegame::parse(p, "colour 2,0 blue");
    ASSERT_TRUE(blue.move);
    EXPECT_EQ(blue.move->presses, 2);
    EXPECT_EQ(stagegame::apply(p, *blue.move).at(cellIndex(2, 0)), kBlueOrb);
    // A slide's way goes round what is in the way, one cell at a time.
    const stagegame::Parsed slide = stagegame::parse(p, "slide 0,0 3,0");
    ASSERT_TRUE(slide.move);
    EXPECT_EQ(slide.move->path.front(), cellIndex(0, 0));
    EXPECT_EQ(slide.move->path.back(), cellIndex(3, 0));
    for (int c : slide.move->path)
        EXPECT_NE(c, cellIndex(2, 0)) << "the way passes the orb";
}

TEST(StageGame, APlanAnswersFromItsPositionsOnly) {
    const Position p = fixture();
    const std::vector<Move> moves = {Move::recolour(cellIndex(2, 0), 1), Move::strike(p.bulb)};
    stagegame::Plan plan;
    plan.follow(p, moves);
    ASSERT_EQ(plan.steps().size(), 2u);
    ASSERT_TRUE(plan.next(p));
    EXPECT_EQ(*plan.next(p), moves[0]);
    const Position second = stagegame::apply(p, moves[0]);
    ASSERT_TRUE(plan.next(second));
    EXPECT_EQ(plan.next(second)->kind, Move::Strike);
    Position fewer = second;
    --fewer.strikesLeft;
    EXPECT_FALSE(plan.next(fewer)) << "the strikes left are part of the position";
    // A move the model refuses ends the plan there.
    plan.follow(p, {Move::recolour(cellIndex(0, 0), 1), Move::strike(p.bulb)});
    EXPECT_TRUE(plan.steps().empty());
}

TEST(Tiles, EveryCodeKeepsToItsRange) {
    for (const tiles::Kind& k : tiles::kKinds) {
        SCOPED_TRACE(k.code);
        EXPECT_EQ(tiles::codeOfText(k.text), k.code);
        EXPECT_EQ(tiles::textOf(k.code), k.text);
        EXPECT_TRUE(isSettled(k.code));
        for (int f = 1; f <= 5; ++f) {
            const int appearing = appearingCode(k.code) - (5 - f);
            const int bursting = burstCode(k.code) - (5 - f);
            EXPECT_TRUE(isAppearing(appearing) && !isBursting(appearing) && !isSettled(appearing));
            EXPECT_TRUE(isBursting(bursting) && !isAppearing(bursting) && !isSettled(bursting));
            EXPECT_EQ(codeKind(appearing), k.code);
            EXPECT_EQ(codeKind(bursting), k.code);
            EXPECT_EQ(codeFrame(appearing), f);
            EXPECT_EQ(codeFrame(bursting), f);
            EXPECT_TRUE(isValidCode(appearing) && isValidCode(bursting));
        }
        EXPECT_EQ(isOrb(k.code), k.role == tiles::Role::Orb);
        EXPECT_EQ(isElbow(k.code), k.role == tiles::Role::Elbow);
        EXPECT_EQ(isColour(k.code), k.role == tiles::Role::Block);
        EXPECT_EQ(isDraggable(k.code), k.slides);
        if (isColour(k.code)) {
            EXPECT_EQ(tiles::colourOf(orbFor(k.code)), k.colour);
        }
        if (isOrb(k.code)) {
            EXPECT_EQ(tiles::colourOf(nextOrb(k.code)), (k.colour + 1) % 3);
        }
        // An elbow turns the bolt that enters by either of its open edges, and no other.
        for (int side = 0; side < 4; ++side)
            EXPECT_EQ(rules::turn(side, k.code) >= 0, (k.edges & tiles::edge(side)) != 0)
                << "side " << side;
    }
    // Past the last kind there is no code to appear or burst with.
    EXPECT_EQ(appearingCode(tiles::kCount + 1), 0);
    EXPECT_EQ(burstCode(tiles::kCount + 1), 0);
    EXPECT_EQ(burstCode(0), 0);
    EXPECT_EQ(tiles::codeOfText('?'), -1);
    EXPECT_EQ(tiles::codeOfText('.'), 0);
}

// The hint's search on two boards made by hand with twelve elbows, six strikes and many orbs:
// it stops within a quarter second of CPU when asked, as the game asks it.
const char* const kCrowded[] = {
    "bulb top 4\nstrikes 6\n"
    "F.R.7.G.F\n.r.b.g.b.\nB.L.R.J.G\n.g.r.b.r.\n7.G.F.B.L\n.b.g.r.g.\nR.J.B.7.R\n.r.b.g.b.\nL.G.J."
    "R..\n",
    "bulb left 4\nstrikes 6\n"
    "F.R.7.G.F\n.rBbRgBb.\nB.L.R.J.G\n.gRrGbBr.\n7.G.F.B.L\n.bRgBrGg.\nR.J.B.7.R\n.rGbRgBb.\nL.G.J."
    "R..\n",
};

double cpuMillis(std::clock_t since) {
    return 1000.0 * static_cast<double>(std::clock() - since) / CLOCKS_PER_SEC;
}

TEST(HintSearch, KeepsToItsTimeOnCrowdedBoards) {
    for (const char* text : kCrowded) {
        std::istringstream in(text);
        stagetool::TextStage stage;
        std::vector<std::string> errors;
        ASSERT_TRUE(stagetool::parseText("crowded", in, stage, errors));
        const solver::Position start = solver::Position::of(stage.file);
        // A stop that says yes the first time: the search answers at once and asks no more.
        solver::Options o = solver::hintOptions(6);
        int asked = 0;
        o.limits.stop = [&asked] { return ++asked >= 1; };
        std::clock_t begin = std::clock();
        solver::Result r = solver::solve(start, o);
        const double firstYes = cpuMillis(begin);
        EXPECT_EQ(r.outcome, solver::Outcome::GaveUp);
        EXPECT_EQ(asked, 1);
        // The game's stop, on the CPU's clock here: a quarter second, and a little to finish.
        // A busy machine only ever adds to the time a process is charged (a virtual machine's
        // stolen time can land on it), so the least of three runs is the figure judged.
        double spent = 1e9;
        for (int run = 0; run < 3 && spent > 300; ++run) {
            o = solver::hintOptions(6);
            asked = 0;
            begin = std::clock();
            o.limits.stop = [&asked, begin] { return ++asked, cpuMillis(begin) >= 250; };
            r = solver::solve(start, o);
            spent = std::min(spent, cpuMillis(begin));
            EXPECT_GE(asked, 1);
        }
        EXPECT_LE(spent, 300) << asked << " asks";
        std::cout << "crowded board: " << spent << " ms of CPU (" << asked << " asks), " << firstYes
                  << " ms when stopped at once, " << r.nodes << " positions\n";
    }
}

}  // namespace
}  // namespace korvane
