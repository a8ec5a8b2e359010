// The stage of the day in the game: D on the stage menu plays the stage of the platform's UTC
// date, with the stage's own strikes, and comes back to the stage menu.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "core/Daily.h"
#include "scratch_dir.h"
#include "sim/Driver.h"

namespace korvane::testing {
namespace {

std::string run(Driver& d, const std::string& script) {
    std::istringstream lines(script);
    std::ostringstream out;
    std::string line, error;
    while (std::getline(lines, line))
        EXPECT_TRUE(d.execute(line, out, error)) << line << ": " << error;
    return out.str();
}

std::string boardText(const StageFile& s) {
    std::string text;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            text += std::to_string(s.cell(x, y)) + (x < 8 ? " " : "\n");
    return text;
}

TEST(DailyInGame, DOnTheStageMenuPlaysTheStageOfTheDay) {
    testsupport::ScratchDir dir;
    for (const char* date : {"2026-12-13", "2027-03-01"}) {
        SCOPED_TRACE(date);
        Driver d(AppOptions{dir.path(), 1});
        const StageFile stage = daily::stageOf(*daily::dayNumber(date)).generated.stage;
        // D does nothing on the flickering title or the mode menu.
        EXPECT_EQ(run(d, std::string("date ") + date +
                             "\nkey 68\nclick 320 240\nkey 100\nstate window title\n"),
                  "window=title\ntitle=mode\n");
        EXPECT_EQ(run(d, "click 335 310\nkey 68\nwait 700\nstate window GameMode StrikesLeft\n"),
                  "window=game\nGameMode=1\nStrikesLeft=" +
                      std::to_string(stage.values[StageFile::kStrikes]) + "\n");
        EXPECT_EQ(run(d, "board\n"), boardText(stage));
        // Enter steps back no stage; Esc goes back to the stage menu.
        EXPECT_EQ(run(d, "key 13\nwait 700\nboard\nkey 27\nstate window title\n"),
                  boardText(stage) + "window=title\ntitle=stage\n");
    }
}

TEST(DailyInGame, TheDriversDateIsADate) {
    testsupport::ScratchDir dir;
    Driver d(AppOptions{dir.path(), 1});
    for (const char* line : {"date", "date 2026-13-01", "date tomorrow", "date 2026-12-13 x"}) {
        std::ostringstream out;
        std::string error;
        EXPECT_FALSE(d.execute(line, out, error)) << line;
        EXPECT_EQ(error, "date takes a date YYYY-MM-DD") << line;
    }
}

}  // namespace
}  // namespace korvane::testing
