// The hint of the stage game: from the start of every stage, following only the hints clears
// it within its allowance, each answer quick; a position with no solution says so, and so does
// a stage file edited by hand into one that cannot be cleared, without the game stalling.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

#include "endless_support.h"
#include "stage_start.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::run;

const fs::path kSource = KORVANE_SOURCE_DIR;

std::string centre(int cell) {
    return std::to_string(board::cellX(cell % 9) + 15) + " " +
           std::to_string(board::cellY(cell / 9) + 15);
}

// The pointer events that make the hinted move.
std::string play(const FrmGame& g) {
    const stagegame::Move& mv = g.hint()->move;
    std::string s;
    switch (mv.kind) {
        case stagegame::Move::Slide:
            s = "down " + centre(mv.path.front()) + "\n";
            for (size_t i = 1; i < mv.path.size(); ++i)
                s += "move " + centre(mv.path[i]) + "\n";
            return s + "up " + centre(mv.path.back()) + "\n";
        case stagegame::Move::Recolour:
            for (int i = 0; i < mv.presses; ++i)
                s += "click " + centre(mv.cell) + "\n";
            return s;
        case stagegame::Move::Strike: {
            const board::Rect r =
                board::bulbHitRect(g.BulbSide, board::bulbIndex(g.BulbSide, g.BulbCol, g.BulbRow));
            return "click " + std::to_string(r.x + r.w / 2) + " " + std::to_string(r.y + r.h / 2) +
                   "\nwait 600\n";
        }
    }
    return s;
}

// Presses H and returns how long the answer took, in milliseconds.
double askHint(Driver& d) {
    const auto t0 = std::chrono::steady_clock::now();
    run(d, "key 104");
    return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count();
}

TEST(Hint, FollowingOnlyTheHintsClearsEveryStage) {
    double slowest = 0;
    int slowestStage = -1;
    std::vector<int> notFound;
    for (int n = 0; fs::exists(kSource / "stage" / (std::to_string(n) + ".stg")); ++n) {
        SCOPED_TRACE("stage " + std::to_string(n));
        Driver d(AppOptions{kSource.string(), 1});
        testsupport::startStage(d, n);
        run(d, "wait 700");
        bool found = true;
        for (int step = 0; step < 60 && d.app().module().StageNo == n; ++step) {
            const double ms = askHint(d);
            if (ms > slowest) slowest = ms, slowestStage = n;
            FrmGame& g = *d.app().game();
            ASSERT_TRUE(g.hint());
            if (g.hint()->text.empty()) {
                // The search ran out of its budget: never a wrong "none" on a solvable stage.
                EXPECT_EQ(g.HintState(), "not found");
                found = false;
                break;
            }
            // The mark changes no cell; the hint names the move as the stage tool does.
            EXPECT_EQ(testing::state(d, "Hint"), g.hint()->text);
            run(d, play(g));
        }
        if (!found) {
            notFound.push_back(n);
            continue;
        }
        EXPECT_NE(d.app().module().StageNo, n) << "the hints did not clear the stage";
    }
    std::cout << "slowest hint: " << slowest << " ms (stage " << slowestStage << "); not found:";
    for (int n : notFound)
        std::cout << " " << n;
    std::cout << "\n";
    EXPECT_TRUE(notFound.empty());
}

TEST(Hint, NoSolutionIsSaidAndTheMarkGoesWithTheNextMove) {
    testing::AppDir dir;
    // A red block with no orb to take it: a stage file made by hand that cannot be cleared.
    dir.writeStage(0, testing::makeStage({{0, 0, 1}, {4, 4, 5}}, 0, 4, 0, 3));
    fs::create_directories(dir.root() / "teach");
    dir.write("teach/0.txt", "A block alone\n");
    Driver d(AppOptions{dir.root().string(), 1});
    testing::startStages(d);
    run(d, "wait 700");
    const std::string boardBefore = run(d, "board");
    EXPECT_LT(askHint(d), 2000);
    EXPECT_EQ(testing::state(d, "Hint"), "none");
    FrmGame& g = *d.app().game();
    EXPECT_TRUE(g.lblHint->Visible());
    EXPECT_NE(g.lblHint->Caption().find("A block alone"), std::string::npos);
    EXPECT_NE(g.lblHint->Caption().find("No solution"), std::string::npos);
    EXPECT_EQ(run(d, "board"), boardBefore);
    // The next move takes the hint away.
    run(d, "click 320 80\nwait 600");
    EXPECT_EQ(testing::state(d, "Hint"), "");
    EXPECT_FALSE(g.lblHint->Visible());
}

TEST(Hint, TheMarkStaysOverTheBoardAndChangesNoCell) {
    Driver d(AppOptions{kSource.string(), 1});
    testing::startStages(d);  // stage 0: a strike clears it
    run(d, "wait 700");
    forms::Picture before(640, 480), shown(640, 480), later(640, 480);
    d.app().visibleForm()->compose(before);
    const std::string cells = run(d, "board");
    askHint(d);
    EXPECT_EQ(testing::state(d, "Hint"), "strike");
    // The stage's teaching line comes with it.
    EXPECT_NE(d.app().game()->lblHint->Caption().find("A bolt through an orb"), std::string::npos);
    d.app().visibleForm()->compose(shown);
    run(d, "wait 1000");
    d.app().visibleForm()->compose(later);
    EXPECT_NE(shown.data(), before.data());
    EXPECT_EQ(later.data(), shown.data()) << "the mark outlasts the ticks";
    EXPECT_EQ(run(d, "board"), cells);
    // Taken back by nothing but a move: Backspace has nothing to undo here, so it stays.
    run(d, "key 8");
    EXPECT_EQ(testing::state(d, "Hint"), "strike");
}

}  // namespace
}  // namespace korvane
