// The rules of the board on their own: boards written in the stage tool's text form, the
// traces the strike gives, the turn table, the slide and the recolour, the tick of the board's
// clock, the score, the spawn and the level-up; the stage tool and the game agreeing on every
// strike of every shipped stage's recorded solution; and the game asking the rules at every
// tick of recorded sessions.
#include "core/Rules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "Solver.h"
#include "StageText.h"
#include "core/StageFile.h"
#include "game/FrmGame.h"
#include "sim/Driver.h"
#include "stage_start.h"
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
        testsupport::startStage(d, n);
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

// ---- the board's clock ----

// A board of empty ground with the given (x, y, code) cells.
rules::Cells cellsOf(std::initializer_list<std::array<int, 3>> cells) {
    rules::Cells b{};
    for (const auto& c : cells)
        b[static_cast<size_t>(cellIndex(c[0], c[1]))] = static_cast<int16_t>(c[2]);
    return b;
}

// A tick in one line: each visited cell as x,y:code, with '.' for a last frame, '!' for the
// board filling, '^' for the ranking dialog, '$' for the cleared stage; then the count and flags.
std::string describe(const rules::TickResult& t) {
    std::ostringstream out;
    for (const rules::TickStep& s : t.steps) {
        out << cell(s.cell) << ":" << s.code << (s.ends ? "." : "") << (s.fillsBoard ? "!" : "")
            << (s.showsRanking ? "^" : "") << (s.clearsStage ? "$" : "") << " ";
        if (s.fillsBoard) out << "[" << s.fullEnd - s.fullBegin << " burst] ";
    }
    out << "count " << t.clock.blockCount << (t.clock.gameOver ? " over" : "")
        << (t.cleared ? " cleared" : "");
    return out.str();
}

TEST(Rules, TickSettlesAndBursts) {
    struct Case {
        const char* what;
        rules::Cells before;
        rules::Clock clock;
        std::string steps;
        rules::Cells after;
    };
    const std::vector<Case> cases = {
        {"settled cells and ground are passed over; an appearing block goes a frame on",
         cellsOf({{0, 0, kRed}, {4, 4, 35}}),
         {1, false, false},
         "4,4:35 count 1",
         cellsOf({{0, 0, kRed}, {4, 4, 34}})},
        {"the last frame of an appearance settles the block and counts it",
         cellsOf({{2, 3, 31}, {3, 3, 101}}),
         {0, false, false},
         "2,3:31. 3,3:101. count 2",
         cellsOf({{2, 3, kBlue}, {3, 3, kBlueOrb}})},
        {"a burst goes a frame on; its last frame empties the cell and uncounts it",
         cellsOf({{0, 0, 185}, {8, 8, 111}, {4, 4, kGreen}}),
         {3, false, false},
         "0,0:185 8,8:111. count 2",
         cellsOf({{0, 0, 184}, {4, 4, kGreen}})},
        {"the stage is cleared by the burst that empties it; the tick ends there",
         cellsOf({{1, 1, 121}, {5, 1, 151}, {7, 7, 33}}),
         {2, false, true},
         "1,1:121. 5,1:151.$ count 0 cleared",
         cellsOf({{7, 7, 33}})},
        {"in the endless game an empty board is nothing special",
         cellsOf({{1, 1, 121}, {7, 7, 33}}),
         {1, false, false},
         "1,1:121. 7,7:33 count 0",
         cellsOf({{7, 7, 32}})},
        {"a burst ending in the endless game once it is over brings the ranking dialog",
         cellsOf({{3, 0, 131}, {4, 0, 132}}),
         {2, true, false},
         "3,0:131.^ 4,0:132 count 1 over",
         cellsOf({{4, 0, 131}})},
        {"not in the stage game",
         cellsOf({{3, 0, 131}, {4, 0, kRed}}),
         {2, true, true},
         "3,0:131. count 1 over",
         cellsOf({{4, 0, kRed}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const rules::TickResult t = rules::tick(c.before, c.clock);
        EXPECT_EQ(describe(t), c.steps);
        EXPECT_EQ(t.board, c.after);
        EXPECT_EQ(rules::animates(c.before), !t.steps.empty());
    }
}

// The block that fills the board makes every settled block burst, itself included; cells
// visited later in the same tick already see the board full.
TEST(Rules, TickOnTheBlockThatFillsTheBoard) {
    rules::Cells b{};
    b.fill(kRed);
    b[static_cast<size_t>(cellIndex(2, 0))] = 21;   // settles: the 81st block
    b[static_cast<size_t>(cellIndex(5, 0))] = 113;  // a burst under way keeps its frame
    b[static_cast<size_t>(cellIndex(7, 0))] = 111;  // a burst ending after the board filled
    const rules::TickResult t = rules::tick(b, {80, false, false});
    // The cells after it show their first burst frame in this very tick.
    const std::string d = describe(t);
    EXPECT_TRUE(
        d.starts_with("2,0:21.! [79 burst] 3,0:115 4,0:115 5,0:113 6,0:115 7,0:111.^ "
                      "8,0:115 0,1:115"))
        << d;
    EXPECT_TRUE(d.ends_with("8,8:115 count 80 over")) << d;
    for (int i = 0; i < 81; ++i) {
        const int code = t.board[static_cast<size_t>(i)];
        if (i == cellIndex(2, 0))
            EXPECT_EQ(code, burstCode(kGreen));
        else if (i == cellIndex(5, 0))
            EXPECT_EQ(code, 112);
        else if (i == cellIndex(7, 0))
            EXPECT_EQ(code, 0);
        else
            EXPECT_EQ(code, burstCode(kRed) - (i > cellIndex(2, 0) ? 1 : 0)) << cell(i);
    }
    // In visiting order, the filling block among them.
    EXPECT_EQ(t.fullBursts[0], 0);
    EXPECT_EQ(t.fullBursts[2], cellIndex(2, 0));
}

// settleAll against the clock run tick by tick: boards a strike leaves, boards with blocks
// still appearing, and a board that fills up as its blocks settle.
TEST(Rules, SettleAllIsTheClockRunUntilTheBoardIsStill) {
    auto byTicks = [](rules::Cells b) {
        rules::Clock clock{rules::countBlocks(b), false, false};
        for (int n = 0; rules::animates(b); ++n) {
            const rules::TickResult t = rules::tick(b, clock);
            b = t.board;
            clock = t.clock;
            EXPECT_LT(n, 20) << "the clock never stops";
            if (n >= 20) break;
        }
        return b;
    };
    std::mt19937 rng(5);
    const std::vector<int> codes = {0,   0,   kRed, kGreen, kElbowTopLeft, kBlueOrb, 115,
                                    181, 205, 33,   51};
    for (int round = 0; round < 200; ++round) {
        rules::Cells b{};
        const bool appearing = round % 2 == 1;
        for (int16_t& c : b) {
            c = static_cast<int16_t>(codes[rng() % codes.size()]);
            if (!appearing && isAppearing(c)) c = 0;
        }
        EXPECT_EQ(rules::settleAll(b), byTicks(b)) << "round " << round;
    }
    rules::Cells full{};
    full.fill(25);
    EXPECT_TRUE(rules::isClear(rules::settleAll(full)));
    EXPECT_TRUE(rules::isClear(byTicks(full)));
}

TEST(Rules, StrikeScoreIsTheCubeOfTheBlocksBurstAndSaturates) {
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        int32_t score, count, after;
    };
    for (const Case& c : std::vector<Case>{{0, 0, 0},
                                           {0, 1, 1},
                                           {0, 3, 27},
                                           {27, 8, 539},
                                           {kMax - 27, 3, kMax},
                                           {kMax - 26, 3, kMax},
                                           {kMax, 0, kMax},
                                           {2'000'000'000, 1291, kMax},
                                           {0, 1290, 2'146'689'000}})
        EXPECT_EQ(rules::scoreAfterStrike(c.score, c.count), c.after)
            << c.score << " + " << c.count << " cubed";
}

TEST(Rules, SpawnCellScansOnInReadingOrderAndWraps) {
    rules::Cells b = cellsOf({{4, 4, kRed}, {5, 4, 35}, {6, 4, 125}, {8, 8, kBlue}});
    struct Case {
        int x, y, cell;
    };
    for (const Case& c : std::vector<Case>{
             {0, 0, cellIndex(0, 0)},
             {4, 4, cellIndex(7, 4)},  // settled, appearing and bursting cells are taken
             {8, 8, cellIndex(0, 0)},  // from the last cell round to the first
         })
        EXPECT_EQ(rules::spawnCell(b, c.x, c.y), c.cell) << c.x << "," << c.y;
    rules::Cells full{};
    full.fill(kGreen);
    EXPECT_EQ(rules::spawnCell(full, 3, 3), -1);
    full[static_cast<size_t>(cellIndex(2, 3))] = 0;
    EXPECT_EQ(rules::spawnCell(full, 3, 3), cellIndex(2, 3));
}

TEST(Rules, SpawnChoosesByTheEightStepCycle) {
    for (int count = 0; count < 8; ++count) {
        const int n = rules::spawnChoices(count);
        std::vector<int> kinds;
        for (int draw = 0; draw < n; ++draw)
            kinds.push_back(rules::spawnKind(count, draw));
        const std::vector<int> expected = count == 0   ? std::vector<int>{4, 5, 6, 7}
                                          : count == 4 ? std::vector<int>{8, 9, 10}
                                                       : std::vector<int>{1, 2, 3};
        EXPECT_EQ(kinds, expected) << "spawn count " << count;
    }
    // The draws come in the order column, row, kind; a full board takes no kind draw.
    std::vector<int> asked;
    auto draws = [&](int n) {
        asked.push_back(n);
        return n - 1;
    };
    rules::Cells b{};
    rules::Spawn s = rules::spawn(b, 4, draws);
    EXPECT_EQ(asked, (std::vector<int>{9, 9, 3}));
    EXPECT_TRUE(s.placed);
    EXPECT_EQ(s.cell, cellIndex(8, 8));
    EXPECT_EQ(s.kind, kBlueOrb);
    EXPECT_EQ(s.nextCount, 5);
    EXPECT_EQ(b[80], appearingCode(kBlueOrb));
    asked.clear();
    rules::Cells full{};
    full.fill(kRed);
    s = rules::spawn(full, 7, draws);
    EXPECT_EQ(asked, (std::vector<int>{9, 9}));
    EXPECT_FALSE(s.placed);
    EXPECT_EQ(s.nextCount, 7);
}

TEST(Rules, LevelUp) {
    struct Case {
        int level, interval, nextLevel, nextInterval;
        bool stops;
    };
    for (const Case& c : std::vector<Case>{{1, 5000, 2, 4900, false},
                                           {49, 200, 50, 100, false},
                                           {50, 100, 51, 0, true},
                                           // started again by "No" after the last level-up
                                           {51, 0, 51, 0, true}}) {
        const rules::LevelUp l = rules::levelUp(c.level, c.interval);
        EXPECT_EQ(l.level, c.nextLevel) << "level " << c.level;
        EXPECT_EQ(l.interval, c.nextInterval) << "level " << c.level;
        EXPECT_EQ(l.stops, c.stops) << "level " << c.level;
    }
}

// Watches a game window: every tick of its three board timers and every press on its surface is
// checked against what the rules say the event does (the board, the count, the flags, the
// score, the cues).
class RulesWatch {
  public:
    explicit RulesWatch(Driver& d) : d_(d) {}

    // Hooks the game window if there is a new one.
    void attach() {
        FrmGame* g = d_.app().game();
        if (!g || g == game_) return;
        game_ = g;
        wrap(g->tmrAni->onTimer, [this](const std::function<void()>& inner) { ani(inner); });
        wrap(g->tmrIsiLoad->onTimer, [this](const std::function<void()>& inner) { spawn(inner); });
        wrap(g->tmrLv->onTimer, [this](const std::function<void()>& inner) { level(inner); });
        auto down = g->picSurface0->onMouseDown;
        g->picSurface0->onMouseDown = [this, down](int b, int x, int y) { press(down, b, x, y); };
    }
    int ticks = 0, spawns = 0, levels = 0, strikes = 0, fills = 0, clears = 0;

  private:
    static void wrap(std::function<void()>& handler,
                     std::function<void(const std::function<void()>&)> check) {
        handler = [inner = handler, check] { check(inner); };
    }
    std::vector<std::string> cues() { return d_.platform().takeCues(); }

    void ani(const std::function<void()>& inner) {
        FrmGame& g = *game_;
        Module1& m = d_.app().module();
        const int stage = m.StageNo;
        const rules::TickResult t =
            rules::tick(g.board(), {g.BlockCount, g.GameOver != 0, m.GameMode == 1});
        cues();
        inner();
        ++ticks;
        if (t.cleared) {
            ++clears;
            EXPECT_NE(m.StageNo, stage);
            EXPECT_EQ(cues(), std::vector<std::string>{"Load"});
            return;
        }
        fills += std::any_of(t.steps.begin(), t.steps.end(),
                             [](const rules::TickStep& s) { return s.fillsBoard; });
        EXPECT_EQ(g.board(), t.board) << "tick " << ticks;
        EXPECT_EQ(g.BlockCount, t.clock.blockCount) << "tick " << ticks;
        EXPECT_EQ(g.GameOver != 0, t.clock.gameOver) << "tick " << ticks;
        EXPECT_TRUE(cues().empty());
    }

    void spawn(const std::function<void()>& inner) {
        FrmGame& g = *game_;
        Random rng = d_.app().rng();
        rules::Cells expected = g.board();
        const rules::Spawn s =
            rules::spawn(expected, g.SpawnCount, [&](int n) { return rng.below(n); });
        cues();
        inner();
        ++spawns;
        EXPECT_EQ(g.board(), expected);
        EXPECT_EQ(g.SpawnCount, s.nextCount);
        EXPECT_EQ(d_.app().rng().next(), rng.next()) << "the draws differ";
        EXPECT_EQ(cues(), s.placed ? std::vector<std::string>{"Load"} : std::vector<std::string>{});
    }

    void level(const std::function<void()>& inner) {
        FrmGame& g = *game_;
        Module1& m = d_.app().module();
        const rules::LevelUp l = rules::levelUp(m.Level, g.tmrIsiLoad->Interval());
        inner();
        ++levels;
        EXPECT_EQ(m.Level, l.level);
        EXPECT_EQ(g.tmrIsiLoad->Interval(), l.interval);
        if (l.stops) {
            EXPECT_FALSE(g.tmrLv->Enabled());
        }
    }

    void press(const std::function<void(int, int, int)>& inner, int b, int x, int y) {
        FrmGame& g = *game_;
        Module1& m = d_.app().module();
        const int32_t score = m.Score;
        const rules::Trace t = rules::strike(g.board(), {g.BulbSide, g.BulbCol, g.BulbRow});
        cues();
        inner(b, x, y);
        const std::vector<std::string> played = cues();
        if (played.empty() || played.front() != "Raimei") {
            if (m.GameMode == 0 && !g.Frame1->Visible()) {
                EXPECT_EQ(m.Score, score);
            }
            return;
        }
        ++strikes;
        EXPECT_EQ(g.board(), t.board);
        EXPECT_EQ(played.size(), 1 + t.orbs.size());
        EXPECT_EQ(m.Score, m.GameMode == 0 ? rules::scoreAfterStrike(score, t.breakCount) : score);
    }

    Driver& d_;
    FrmGame* game_ = nullptr;
};

// Runs script lines, watching every game window they open.
void runWatched(Driver& d, RulesWatch& w, std::istream& script) {
    for (std::string line; std::getline(script, line);) {
        if (line.empty() || line[0] == '#') continue;
        std::ostringstream out;
        std::string error;
        ASSERT_TRUE(d.execute(line, out, error)) << line << ": " << error;
        w.attach();
    }
}

// The recorded solutions of the shipped stages, and an endless game played to its full board
// with strikes on the way: the game does at every tick what the rules say.
TEST(Rules, TheGameAsksTheRulesAtEveryTick) {
    int ticks = 0, clears = 0, strikes = 0;
    for (int n = 0; fs::exists(kSource / "stage" / (std::to_string(n) + ".stg")); ++n) {
        SCOPED_TRACE("stage " + std::to_string(n));
        Driver d(AppOptions{kSource.string(), 1});
        RulesWatch w(d);
        testsupport::startStage(d, n);
        w.attach();
        std::ifstream solution(kSource / "tests" / "solutions" / (std::to_string(n) + ".txt"));
        ASSERT_TRUE(solution);
        runWatched(d, w, solution);
        ticks += w.ticks, clears += w.clears, strikes += w.strikes;
    }
    EXPECT_GE(clears, 30);
    EXPECT_GE(strikes, 30);
    EXPECT_GT(ticks, 400);

    // The endless game: for five minutes the lit bulb is pressed every three seconds and a
    // cell of the board now and then; then the board fills up and every block bursts.
    Driver d(AppOptions{kSource.string(), 11});
    RulesWatch w(d);
    std::ostringstream out;
    std::string error;
    ASSERT_TRUE(d.execute("click 10 10", out, error));
    ASSERT_TRUE(d.execute("click 160 110", out, error));
    w.attach();
    std::mt19937 rng(3);
    for (int i = 0; i < 100; ++i) {
        d.wait(2900);
        FrmGame& g = *d.app().game();
        const Rect r = bulbHitRect(g.BulbSide, bulbIndex(g.BulbSide, g.BulbCol, g.BulbRow));
        const int cx = 185 + 30 * static_cast<int>(rng() % 9) + 15;
        const int cy = 105 + 30 * static_cast<int>(rng() % 9) + 15;
        for (const std::string& line :
             {"click " + std::to_string(r.x + r.w / 2) + " " + std::to_string(r.y + r.h / 2),
              "click " + std::to_string(cx) + " " + std::to_string(cy)})
            ASSERT_TRUE(d.execute(line, out, error)) << error;
    }
    d.wait(300'000);
    EXPECT_GT(w.spawns, 50);
    EXPECT_GT(w.levels, 20);
    EXPECT_GT(w.strikes, 90);
    EXPECT_EQ(w.fills, 1);
    EXPECT_NE(d.app().game()->GameOver, 0);
}

}  // namespace
}  // namespace korvane
