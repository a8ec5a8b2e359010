// The stage of the day in the game: D on the stage menu plays the stage of the platform's UTC
// date, with the stage's own strikes, and comes back to the stage menu.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>

#include "app/Keep.h"
#include "core/Daily.h"
#include "core/Layout.h"
#include "endless_support.h"
#include "scratch_dir.h"
#include "sim/Driver.h"

namespace korvane::testing {
namespace {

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

// Cleared, the day's stage is remembered in the keep file and the stage menu says so; the date
// is a date or the whole kept text is refused.
TEST(DailyInGame, ClearingTheStageOfTheDayIsKept) {
    testsupport::ScratchDir dir;
    const std::string keep = dir.path() + "/kept";
    const char* date = "2026-12-13";
    {
        Driver d(AppOptions{dir.path(), 1}, false, keep);
        run(d, std::string("date ") + date + "\nclick 320 240\nclick 335 310\nkey 68\nwait 700\n");
        // The generator's own solution, played with the pointer.
        const daily::Stage day = daily::stageOf(*daily::dayNumber(date));
        auto point = [](const char* what, int cell) {
            return std::string(what) + " " + std::to_string(board::cellX(cell % 9) + 15) + " " +
                   std::to_string(board::cellY(cell / 9) + 15) + "\n";
        };
        for (const generator::Action& a : day.generated.solution) {
            std::string lines;
            if (a.kind == generator::Action::Slide) {
                lines = point("down", a.from);
                for (int cell : a.path)
                    lines += point("move", cell);
                lines += point("up", a.to);
            } else if (a.kind == generator::Action::Recolour) {
                for (int i = 0; i < a.presses; ++i)
                    lines += point("click", a.cell);
            } else {
                const board::Rect b = board::bulbHitRect(a.side, a.index);
                lines = "click " + std::to_string(b.x + b.w / 2) + " " +
                        std::to_string(b.y + b.h / 2) + "\n";
            }
            run(d, lines + "wait 3000\n");
        }
        EXPECT_EQ(run(d, "state window title lblMsg.Caption\n"),
                  "window=title\ntitle=stage\nlblMsg.Caption=今日のステージをクリアしました。\n");
    }
    std::ifstream in(keep);
    const std::string text{std::istreambuf_iterator<char>(in), {}};
    EXPECT_NE(text.find("daily=2026-12-13\n"), std::string::npos) << text;
    const std::optional<Kept> back = parseKept(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->dailyCleared, date);
    for (const char* bad : {"daily=2026-02-30\n", "daily=\n", "daily=today\n"})
        EXPECT_FALSE(parseKept(std::string("stage=0\n") + bad)) << bad;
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
