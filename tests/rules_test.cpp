// The rules of the board on their own: boards written in the stage tool's text form, the
// traces the strike gives, the turn table, the slide and the recolour; and the stage tool and
// the game agreeing on every strike of every shipped stage's recorded solution.
#include "core/Rules.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "Solver.h"
#include "StageText.h"
#include "game/FrmGame.h"
#include "core/StageFile.h"
#include "sim/Driver.h"
#include "title/FrmTitle.h"

namespace korvane {
namespace {

using namespace board;
namespace fs = std::filesystem;

const fs::path kSource = KORVANE_SOURCE_DIR;

// Nine rows of the stage tool's cells ('.', r g b, R G B, J L F 7) as a board.
rules::Cells boardOf(const std::vector<std::string>& rows) {
    std::string text = "# case\nbulb top 0\nstrikes 1\n";
    for (const std::string& r : rows)
        text += r + "\n";
    std::istringstream in(text);
    stagetool::TextStage stage;
    std::vector<std::string> errors;
    EXPECT_TRUE(stagetool::parseText("case", in, stage, errors)) << errors.front();
    rules::Cells cells{};
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = stage.file.values[i];
    return cells;
}

std::string cell(int i) {
    return std::to_string(i % 9) + "," + std::to_string(i / 9);
}

// A trace in one line: legs as side:start>end (* drawn), the bursts in order, each orb with
// the blocks it took, the exit bulb and the break count.
std::string describe(const rules::Trace& t) {
    std::ostringstream out;
    out << "legs";
    for (const rules::Leg& l : t.legs)
        out << " " << l.side << ":" << l.startCol << "," << l.startRow << ">" << l.endCol << ","
            << l.endRow << (l.drawn ? "*" : "");
    out << " | bursts";
    for (int b : t.bursts)
        out << " " << cell(b);
    out << " | orbs";
    for (const rules::OrbBurst& o : t.orbs) {
        out << " " << o.col << "," << o.row << "[";
        for (size_t i = 0; i < o.blocks.size(); ++i)
            out << (i ? " " : "") << cell(o.blocks[i]);
        out << "]";
    }
    if (t.leaves)
        out << " | exit " << t.exit.side << " " << t.exit.col << "," << t.exit.row;
    else
        out << " | stays";
    out << " | count " << t.breakCount;
    return out.str();
}

// Nothing on the paths of the cases that use it (a stage needs a block).
const std::vector<std::string> kEmpty = {".........", ".........", ".........",
                                         ".........", ".........", ".........",
                                         ".........", ".........", "b........"};

struct StrikeCase {
    const char* what;
    std::vector<std::string> rows;
    rules::Bulb lit;
    std::string trace;
};

TEST(Rules, StrikeTraces) {
    const std::vector<StrikeCase> cases = {
        {"straight down and out at the bottom",
         kEmpty,
         {kTop, 4, 0},
         "legs 0:4,0>4,9* | bursts | orbs | exit 2 4,8 | count 0"},
        {"straight up and out at the top",
         kEmpty,
         {kBottom, 2, 8},
         "legs 2:2,8>2,-1* | bursts | orbs | exit 0 2,0 | count 0"},
        {"straight left and out on the left",
         kEmpty,
         {kRight, 8, 5},
         "legs 1:8,5>-1,5* | bursts | orbs | exit 3 0,5 | count 0"},
        {"straight right and out on the right",
         kEmpty,
         {kLeft, 0, 7},
         "legs 3:0,7>9,7* | bursts | orbs | exit 1 8,7 | count 0"},
        {"an elbow at the edge turns the bolt straight off the board",
         {".........", ".........", ".........", "J........", ".........", ".........", ".........",
          ".........", "........."},
         {kTop, 0, 0},
         "legs 0:0,0>0,3* 1:-1,3>-1,3 | bursts 0,3 | orbs | exit 3 0,3 | count 0"},
        {"two elbows and an orb with one block of its colour",
         {".........", ".........", "....L..7.", ".........", ".........", "......rR.", ".........",
          ".........", "........."},
         {kTop, 4, 0},
         "legs 0:4,0>4,2* 3:5,2>7,2* 0:7,3>7,9* | bursts 4,2 7,2 6,5 7,5 | orbs 7,5[6,5] | "
         "exit 2 7,8 | count 1"},
        {"three elbows from the right out at the top",
         {".........", "..F...J..", ".........", ".........", ".........", ".........", "..L......",
          ".........", "........."},
         {kRight, 8, 6},
         "legs 1:8,6>2,6* 2:2,5>2,1* 3:3,1>6,1* 2:6,0>6,-1* | bursts 2,6 2,1 6,1 | orbs | "
         "exit 0 6,0 | count 0"},
        {"up, an elbow left, a green orb with both green blocks",
         {".........", ".........", ".........", ".........", "g........", ".G.7.....", "..g......",
          ".........", "........."},
         {kBottom, 3, 8},
         "legs 2:3,8>3,5* 1:2,5>-1,5* | bursts 3,5 0,4 2,6 1,5 | orbs 1,5[0,4 2,6] | "
         "exit 3 0,5 | count 2"},
        {"elbows entered by a closed edge let the bolt through",
         {"....F....", "....7....", ".........", ".........", ".........", ".........", ".........",
          ".........", "........."},
         {kTop, 4, 0},
         "legs 0:4,0>4,9* | bursts | orbs | exit 2 4,8 | count 0"},
        {"a loop crosses the orb twice; it bursts the first time only",
         {".........", ".........", ".........", ".........", "..F.R....", "...r.....", "..L.J....",
          ".........", "........."},
         {kTop, 4, 0},
         "legs 0:4,0>4,6* 1:3,6>2,6* 2:2,5>2,4* 3:3,4>9,4* | bursts 3,5 4,4 4,6 2,6 2,4 | "
         "orbs 4,4[3,5] | exit 1 8,4 | count 1"},
        {"an orb in the corner sees three neighbours, its colour only",
         {"Rrr......", "rg.......", ".........", ".........", ".........", ".........", ".........",
          ".........", "........."},
         {kTop, 0, 0},
         "legs 0:0,0>0,9* | bursts 1,0 0,1 0,0 | orbs 0,0[1,0 0,1] | exit 2 0,8 | count 2"},
        {"two orbs share blocks: the first takes them, each counted once; no chain",
         {".........", ".........", ".........", "....RG...", "...r.r...", "....R....", "...r.....",
          ".........", "........."},
         {kTop, 4, 0},
         "legs 0:4,0>4,9* | bursts 3,4 5,4 4,3 3,6 4,5 | orbs 4,3[3,4 5,4] 4,5[3,6] | "
         "exit 2 4,8 | count 3"},
        {"a start beyond the board along the way leaves at once",
         kEmpty,
         {kTop, 3, 9},
         "legs 0:3,9>3,9 | bursts | orbs | exit 2 3,8 | count 0"},
        {"a line beside the board goes nowhere",
         kEmpty,
         {kTop, 9, 0},
         "legs | bursts | orbs | stays | count 0"},
    };
    for (const StrikeCase& c : cases) {
        SCOPED_TRACE(c.what);
        const rules::Cells before = boardOf(c.rows);
        const rules::Trace t = rules::strike(before, c.lit);
        EXPECT_EQ(describe(t), c.trace);
        // The board afterwards: every burst at its first frame, every other cell as it was.
        for (size_t i = 0; i < before.size(); ++i) {
            const bool burst =
                std::find(t.bursts.begin(), t.bursts.end(), static_cast<int>(i)) != t.bursts.end();
            EXPECT_EQ(t.board[i], burst ? burstCode(before[i]) : before[i]) << cell(int(i));
        }
    }
}

// Each way of travel against each elbow: the eight turns, and every other pairing passes.
TEST(Rules, TurnTable) {
    struct Turn {
        int side, elbow, next;
    };
    const std::vector<Turn> turns = {
        {kTop, kElbowTopLeft, kRight},       {kTop, kElbowTopRight, kLeft},
        {kRight, kElbowTopRight, kBottom},   {kRight, kElbowRightBottom, kTop},
        {kBottom, kElbowRightBottom, kLeft}, {kBottom, kElbowLeftBottom, kRight},
        {kLeft, kElbowLeftBottom, kTop},     {kLeft, kElbowTopLeft, kBottom},
    };
    for (int side = kTop; side <= kLeft; ++side)
        for (int code = 0; code <= kBlueOrb; ++code) {
            int expected = -1;
            for (const Turn& t : turns)
                if (t.side == side && t.elbow == code) expected = t.next;
            EXPECT_EQ(rules::turn(side, code), expected) << "side " << side << " code " << code;
        }
}

TEST(Rules, SlideTakesOneStepAcrossAndOneUpOrDownIntoFreeCells) {
    const rules::Cells board =
        boardOf({".........", ".........", ".........", "....r....", "...rr.g..", "....b....",
                 ".........", ".........", "........."});
    struct Case {
        rules::Cell held, pointer, to;
    };
    for (const Case& c : std::vector<Case>{
             {{4, 4}, {8, 8}, {5, 5}},  // a diagonal step: one across, then one down
             {{3, 4}, {8, 8}, {3, 5}},  // across is taken, down is free
             {{4, 4}, {4, 0}, {4, 4}},  // up is taken
             {{4, 4}, {0, 4}, {4, 4}},  // left is taken
             {{4, 3}, {8, 0}, {5, 2}},  // one step each way, however far the pointer is
             {{4, 3}, {4, 3}, {4, 3}},  // the pointer over the tile
             {{6, 4}, {8, 4}, {7, 4}},
         }) {
        EXPECT_EQ(rules::slide(board, c.held, c.pointer), c.to)
            << c.held.col << "," << c.held.row << " towards " << c.pointer.col << ","
            << c.pointer.row;
    }
    rules::Cells moved = board;
    rules::moveTile(moved, {6, 4}, {7, 4});
    EXPECT_EQ(moved[rules::cellIndex(7, 4)], kGreen);
    EXPECT_EQ(moved[rules::cellIndex(6, 4)], 0);
}

TEST(Rules, OrbsTurnRedGreenBlueRed) {
    rules::Cells board{};
    board[0] = kRedOrb;
    EXPECT_EQ(rules::recolour(board, 0, 0), kGreenOrb);
    EXPECT_EQ(rules::recolour(board, 0, 0), kBlueOrb);
    EXPECT_EQ(rules::recolour(board, 0, 0), kRedOrb);
    EXPECT_EQ(board[0], kRedOrb);
    for (int colour : {kRed, kGreen, kBlue})
        EXPECT_EQ(orbFor(colour), kRedOrb + colour - kRed);
}

// The board the game holds, as the stage tool models it (settled cells only).
stagetool::Position positionOf(const FrmGame& g) {
    stagetool::Position p;
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            EXPECT_TRUE(g.Board(x, y) == 0 || isSettled(g.Board(x, y)));
            p.at(x, y) = g.Board(x, y);
        }
    p.side = static_cast<int8_t>(g.BulbSide);
    p.col = static_cast<int8_t>(g.BulbCol);
    p.row = static_cast<int8_t>(g.BulbRow);
    return p;
}

bool samePosition(const stagetool::Position& a, const stagetool::Position& b) {
    return a.cells == b.cells && a.bulb() == b.bulb();
}

// Every strike of every recorded solution: the game, played through the driver, does to the
// board exactly what the stage tool's model of the same position says.
TEST(Rules, TheStageToolAndTheGameAgreeOnEveryRecordedStrike) {
    int strikes = 0;
    for (int n = 0; fs::exists(kSource / "stage" / (std::to_string(n) + ".stg")); ++n) {
        SCOPED_TRACE("stage " + std::to_string(n));
        Driver d(AppOptions{kSource.string(), 1});
        FrmTitle& title = d.app().title();
        title.picTitle_Click(0);
        title.Label1_Click(1);
        d.app().module().StageNo = static_cast<int16_t>(n);
        title.Label1_Click(3);
        d.app().settle();
        std::ifstream solution(kSource / "tests" / "solutions" / (std::to_string(n) + ".txt"));
        ASSERT_TRUE(solution);
        stagetool::Position expected;
        bool striking = false;
        for (std::string line; std::getline(solution, line);) {
            if (line.starts_with("#> ")) {
                FrmGame& g = *d.app().game();
                // The last strike's bursts have played out as the model said.
                if (striking) {
                    EXPECT_TRUE(samePosition(positionOf(g), expected)) << line;
                }
                striking = line == "#> strike";
                if (!striking) continue;
                const stagetool::Position before = positionOf(g);
                expected = stagetool::strike(before);
                const rules::Trace trace = rules::strike(before.cells, before.bulb());
                d.platform().takeCues();
                std::getline(solution, line);  // the press on the lit bulb
                std::ostringstream out;
                std::string error;
                ASSERT_TRUE(d.execute(line, out, error)) << error;
                // Right after the press: the bursts at their first frame, the count, the cues.
                EXPECT_TRUE(std::equal(trace.board.begin(), trace.board.end(), &g.Board(0, 0)));
                EXPECT_EQ(g.BreakCount, trace.breakCount);
                EXPECT_EQ(d.platform().takeCues().size(), 1 + trace.orbs.size());
                EXPECT_EQ((rules::Bulb{g.BulbSide, g.BulbCol, g.BulbRow}), trace.exit);
                ++strikes;
                continue;
            }
            if (line.empty() || line[0] == '#') continue;
            std::ostringstream out;
            std::string error;
            ASSERT_TRUE(d.execute(line, out, error)) << line << ": " << error;
        }
        // The last strike cleared the stage: the next one is on.
        EXPECT_NE(d.app().module().StageNo, n);
    }
    EXPECT_GE(strikes, 30);
}

}  // namespace
}  // namespace korvane
