// The script driver itself: what it answers to a malformed line, the fields `state` lists, and
// long waits that cost what their timers cost.
#include "sim/Driver.h"

#include <gtest/gtest.h>

#include <chrono>
#include <sstream>
#include <string>
#include <vector>

#include "scratch_dir.h"

namespace korvane::testing {
namespace {

// BadLine pairs a script line with the exact error text execute must report. The test compares
// whole strings, so rewording any message in Driver breaks it.
struct BadLine {
    const char* line;
    const char* error;
};

// Every case runs on one Driver that never leaves the title window. So "set 0 0 1" and "surface 0
// f" fail only for the missing game window, which shows that argument checks run before the window
// check. Likewise "wait 100000001" fails in the number parser's range, while "wait -5" parses and
// is then turned down by wait's own rule.
TEST(Driver, MalformedLinesSayWhatIsWrong) {
    testsupport::ScratchDir dir;
    Driver d(AppOptions{dir.path(), 1});
    for (const BadLine& c : std::vector<BadLine>{
             {"jump 1", "unknown command 'jump'"},
             {"down 1", "down takes 2 to 3 numbers"},
             {"key", "key takes 1 numbers"},
             {"window 1 2 3", "window takes 2 numbers"},
             {"wait x", "'x' is not a number in range"},
             {"wait 100000001", "'100000001' is not a number in range"},
             {"wait -5", "wait takes a number of milliseconds, 0 or more"},
             {"click 1 2 3", "the button is 1, 2 or 4"},
             {"key 256", "a key code is 0 to 255"},
             {"edit", "edit takes home, end, left, right or delete"},
             {"edit up", "edit takes home, end, left, right or delete"},
             {"close now", "close takes nothing"},
             {"board 1", "board takes nothing"},
             {"state window Nope", "unknown state field 'Nope'"},
             {"state window=title", "unknown state field 'window=title'"},
             {"set 9 0 1", "set takes a column and a row from 0 to 8"},
             {"set 0 0 40000", "a cell code is a 16-bit number"},
             {"set 0 0 1", "set needs a game window"},
             {"shot", "shot takes a file name"},
             {"surface 2 f", "surface takes 0 or 1 and a file name"},
             {"surface 0", "surface takes 0 or 1 and a file name"},
             {"surface 0 f", "surface needs a game window"},
         }) {
        std::ostringstream out;
        std::string error;
        // On failure execute returns false and fills error. Streaming the line into the assertion
        // names the failing case in the report.
        EXPECT_FALSE(d.execute(c.line, out, error)) << c.line;
        EXPECT_EQ(error, c.error) << c.line;
    }
    // Blank lines of every kind of white space, and comments, are skipped.
    for (const char* line : {"", "  \t", "\v", "\f", " \v\t\f\r", "\r", "# note", "\v# note"}) {
        // A fresh stream and error for each line keep one case from seeing what an earlier one
        // wrote.
        std::ostringstream out;
        std::string error;
        // Lines made only of white space, including \v, \f and \r, return true. So do lines
        // starting with '#', even after leading white space as in "\v# note".
        EXPECT_TRUE(d.execute(line, out, error)) << error;
        // Skipped lines must write nothing at all, not even an empty state line.
        EXPECT_EQ(out.str(), "");
    }
}

TEST(Driver, StateListsEveryFieldInOrderAndOnlyTheNamedOnes) {
    testsupport::ScratchDir dir;
    Driver d(AppOptions{dir.path(), 1});
    std::ostringstream all;
    // An empty field list makes printState write every field, one "name=value" line each, in table
    // order.
    d.printState(all, {});
    std::vector<std::string> names;
    std::istringstream in(all.str());
    // The name is the text before the first '='. A line without '=' would keep the whole line,
    // because find gives npos and substr(0, npos) takes everything.
    for (std::string line; std::getline(in, line);)
        names.push_back(line.substr(0, line.find('=')));
    const std::vector<std::string> expected = {"window",
                                               "title",
                                               "GameMode",
                                               "StageNo",
                                               "StageCount",
                                               "Level",
                                               "Score",
                                               "BoltActive",
                                               "BulbSide",
                                               "BulbCol",
                                               "BulbRow",
                                               "StrikesLeft",
                                               "Dragging",
                                               "DragCol",
                                               "DragRow",
                                               "SpawnCount",
                                               "BlockCount",
                                               "BreakCount",
                                               "GroundTile",
                                               "GameOver",
                                               "tmrKirikae.Enabled",
                                               "tmrKirikae.Interval",
                                               "tmrAni.Enabled",
                                               "tmrAni.Interval",
                                               "tmrIsiLoad.Enabled",
                                               "tmrIsiLoad.Interval",
                                               "tmrLv.Enabled",
                                               "tmrLv.Interval",
                                               "tmrScore.Enabled",
                                               "tmrScore.Interval",
                                               "Frame1.Visible",
                                               "Frame2.Visible",
                                               "lblExit(0).Enabled",
                                               "Label1(0).FontBold",
                                               "Label1(1).FontBold",
                                               "Label1(2).FontBold",
                                               "Label1(3).FontBold",
                                               "lblMsg.Caption",
                                               "lblStage.Caption",
                                               "txtName.Text",
                                               "frmTitle.Left",
                                               "frmTitle.Top",
                                               "frmGame.Left",
                                               "frmGame.Top",
                                               "Hint"};
    // Comparing whole vectors checks the count, the spelling and the order of the fields at once.
    EXPECT_EQ(names, expected);
    // Named fields come in the table's order, each once.
    std::ostringstream some;
    std::string error;
    // Score is named twice and window after it, yet the output follows the table, with window
    // first and Score once. Request order and duplicates do not matter.
    ASSERT_TRUE(d.execute("state Score window Score tmrKirikae.Interval", some, error)) << error;
    // On a fresh title the flicker timer's interval is 150 ms, which the next test relies on.
    EXPECT_EQ(some.str(), "window=title\nScore=0\ntmrKirikae.Interval=150\n");
}

TEST(Driver, ADayOnTheTitleTakesSeconds) {
    testsupport::ScratchDir dir;
    Driver d(AppOptions{dir.path(), 1});
    const auto start = std::chrono::steady_clock::now();
    std::ostringstream out;
    std::string error;
    // The tick count follows from the title's 150 ms flicker interval: 86400000 / 150 = 576000.
    ASSERT_TRUE(d.execute("wait 86400000", out, error)) << error;  // 576000 flicker ticks
    const auto took = std::chrono::steady_clock::now() - start;
    // The wait advances a simulated clock instead of sleeping, so the real time spent is only the
    // cost of running each timer tick. Twenty seconds bounds that cost per tick.
    EXPECT_LT(took, std::chrono::seconds(20));
    ASSERT_TRUE(d.execute("state title tmrKirikae.Enabled", out, error)) << error;
    // After a day of ticks the title is still flickering with its timer on, so a long wait neither
    // stops nor changes the title window.
    EXPECT_EQ(out.str(), "title=flicker\ntmrKirikae.Enabled=1\n");
    // platform().now() is the simulated time in milliseconds. It equals the wait exactly because
    // nothing before it advanced the clock.
    EXPECT_EQ(d.platform().now(), 86400000);
}

}  // namespace
}  // namespace korvane::testing
