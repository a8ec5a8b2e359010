// Taking moves back in the stage game: after every move of every recorded solution, Backspace
// (or Ctrl+Z) brings back the board, the strikes, the lit bulb and the window's picture exactly
// as they were before it, without a sound; it waits for the board to be still, does nothing in
// the endless game and has nothing to take back after a Reset.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "endless_support.h"
#include "stage_start.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using testing::run;
using testsupport::startStage;

const fs::path kSource = KORVANE_SOURCE_DIR;

// What the player sees and what the game holds, as the driver reports them.
struct Seen {
    std::string board, state;
    std::vector<uint32_t> pixels;
    bool operator==(const Seen&) const = default;
};

void PrintTo(const Seen& s, std::ostream* out) {
    *out << "\n" << s.board << s.state;
}

Seen seen(Driver& d) {
    Seen s;
    s.board = run(d, "board");
    s.state = run(d, "state StrikesLeft BulbSide BulbCol BulbRow BlockCount Dragging");
    forms::Picture image(640, 480);
    d.app().visibleForm()->compose(image);
    s.pixels = image.data();
    return s;
}

// A recorded solution as its moves: the lines of each, from its "#> " line to the next.
std::vector<std::string> movesOf(int n) {
    std::ifstream in(kSource / "tests" / "solutions" / (std::to_string(n) + ".txt"));
    std::vector<std::string> moves{""};
    for (std::string line; std::getline(in, line);) {
        if (line.starts_with("#> ")) moves.emplace_back();
        moves.back() += line + "\n";
    }
    return moves;  // the first is the wait for the stage's blocks to settle
}

TEST(Undo, EveryMoveOfEveryRecordedSolutionIsTakenBackExactly) {
    int undone = 0, strikes = 0;
    for (int n = 0; fs::exists(kSource / "stage" / (std::to_string(n) + ".stg")); ++n) {
        SCOPED_TRACE("stage " + std::to_string(n));
        Driver d(AppOptions{kSource.string(), 1});
        startStage(d, n);
        const std::vector<std::string> moves = movesOf(n);
        ASSERT_GT(moves.size(), 1u);
        run(d, moves[0]);
        for (size_t i = 1; i < moves.size(); ++i) {
            SCOPED_TRACE(moves[i].substr(0, moves[i].find('\n')));
            const Seen before = seen(d);
            run(d, moves[i]);
            // The last strike clears the stage, and the next one starts with nothing to undo.
            if (i + 1 == moves.size()) break;
            EXPECT_NE(seen(d), before);
            d.platform().takeCues();
            // Each press on an orb is a recolour of its own, and is taken back on its own.
            int takeBacks = 1;
            if (moves[i].starts_with("#> colour")) {
                takeBacks = 0;
                for (size_t at = moves[i].find("\nclick "); at != std::string::npos;
                     at = moves[i].find("\nclick ", at + 1))
                    ++takeBacks;
            }
            for (int k = 0; k < takeBacks; ++k)
                run(d, (i + k) % 2 ? "key 8" : "key 26");
            EXPECT_EQ(seen(d), before);
            EXPECT_TRUE(d.platform().takeCues().empty()) << "a take-back is silent";
            ++undone;
            strikes += moves[i].starts_with("#> strike");
            // Play the move again, so the solution goes on.
            run(d, moves[i]);
        }
        EXPECT_NE(d.app().module().StageNo, n) << "the solution still clears the stage";
    }
    EXPECT_GT(undone, 60);
    EXPECT_GT(strikes, 10);
}

// Back to the start, move by move, from the middle of a solution; then nothing more to undo.
TEST(Undo, TakesBackEveryMoveToTheStartAndNoFurther) {
    Driver d(AppOptions{kSource.string(), 1});
    startStage(d, 23);
    const std::vector<std::string> moves = movesOf(23);
    run(d, moves[0]);
    std::vector<Seen> history{seen(d)};
    for (size_t i = 1; i + 1 < moves.size(); ++i) {
        run(d, moves[i]);
        history.push_back(seen(d));
    }
    history.pop_back();
    while (!history.empty()) {
        run(d, "key 8");
        EXPECT_EQ(seen(d), history.back()) << history.size();
        history.pop_back();
    }
    const Seen start = seen(d);
    run(d, "key 8\nkey 26");
    EXPECT_EQ(seen(d), start);
}

TEST(Undo, WaitsUntilTheBoardIsStill) {
    Driver d(AppOptions{kSource.string(), 1});
    startStage(d, 13);
    const std::vector<std::string> moves = movesOf(13);
    run(d, moves[0]);
    const Seen before = seen(d);
    // The first move is a strike: press the bulb, and Backspace while its blocks burst.
    std::istringstream lines(moves[1]);
    std::string press;
    while (std::getline(lines, press) && (press.empty() || press[0] == '#')) {
    }
    run(d, press + "\nwait 100\nkey 8");
    EXPECT_NE(seen(d).board, before.board) << "nothing is taken back while blocks burst";
    run(d, "wait 600");
    EXPECT_EQ(seen(d), before);
}

// Backspace while the blocks of a strike burst, then a slide before they settle: the strike is
// taken back once the board is still, and nothing else; the slide asked for meanwhile is not
// made, and no tile is left held.
TEST(Undo, ATakeBackWaitingTakesBackOnlyWhatWasAskedFor) {
    Driver d(AppOptions{kSource.string(), 1});
    startStage(d, 13);
    const std::vector<std::string> moves = movesOf(13);
    run(d, moves[0]);
    const Seen before = seen(d);
    std::istringstream lines(moves[1]);
    std::string press;
    while (std::getline(lines, press) && (press.empty() || press[0] == '#')) {
    }
    auto centre = [](int x, int y) {
        return std::to_string(board::cellX(x) + 15) + " " + std::to_string(board::cellY(y) + 15);
    };
    // The elbow at (0,8) is free to slide right.
    run(d, press + "\nwait 100\nkey 8\ndown " + centre(0, 8) + "\nmove " + centre(1, 8) + "\nup " +
               centre(1, 8));
    run(d, "wait 600");
    EXPECT_EQ(seen(d), before);
    // Nothing more was kept to take back.
    run(d, "key 8\nwait 100");
    EXPECT_EQ(seen(d), before);
    // Once the take-back is done the slide can be made.
    run(d, "down " + centre(0, 8) + "\nmove " + centre(1, 8) + "\nup " + centre(1, 8));
    EXPECT_NE(seen(d).board, before.board);
}

TEST(Undo, NothingInTheEndlessGameNorAfterAReset) {
    Driver d(AppOptions{kSource.string(), 3});
    run(d, "click 10 10\nclick 160 110\nwait 700");
    // The lit top bulb over column 4: a strike, then Backspace.
    run(d, "click 305 80\nwait 700");
    const Seen endless = seen(d);
    run(d, "key 8\nkey 26");
    EXPECT_EQ(seen(d), endless);

    Driver s(AppOptions{kSource.string(), 1});
    startStage(s, 2);
    const std::vector<std::string> moves = movesOf(2);
    run(s, moves[0] + moves[1]);
    FrmGame& g = *s.app().game();
    // Reset from the exit dialog: the stage from its start, with nothing to take back.
    g.picSurface_MouseDown(forms::kRightButton, 10, 10);
    g.lblExit_Click(2);
    s.app().settle();
    run(s, "wait 700");
    const Seen reset = seen(s);
    run(s, "key 8");
    EXPECT_EQ(seen(s), reset);
}

}  // namespace
}  // namespace korvane
