// The title window through the driver, where a check needs stage files made by the test or
// pixels compared with the pictures: the first screen, the flicker's repeatability, the stage
// picker and the way into a game.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "assets/Pictures.h"
#include "core/Layout.h"
#include "core/StageFile.h"
#include "forms/Png.h"
#include "game/FrmGame.h"
#include "scratch_dir.h"
#include "sim/Driver.h"
#include "title/FrmTitle.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;
using assets::Pic;

// A program folder holding stage/0.stg .. stage/(n-1).stg and nothing else.
struct AppDir : testsupport::ScratchDir {
    explicit AppDir(int stages, const StageFile& stage = {}) {
        for (int i = 0; i < stages; ++i)
            write(i, stage);
    }
};

std::string run(Driver& d, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out, err;
    EXPECT_EQ(d.run(in, out, err), 0) << err.str();
    return out.str();
}

forms::Picture readPng(const fs::path& file) {
    std::ifstream in(file, std::ios::binary);
    const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), {}};
    auto picture = forms::decodePng(bytes);
    EXPECT_TRUE(picture.has_value()) << file;
    return picture ? *picture : forms::Picture();
}

// The w by h rectangle at (x, y) of a equals the one at (xs, ys) of b.
bool sameRect(const forms::Picture& a, int x, int y, int w, int h, const forms::Picture& b, int xs,
              int ys) {
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (a.pixel(x + i, y + j) != b.pixel(xs + i, ys + j)) return false;
    return true;
}

TEST(Title, OpensOnTheDarkPictureAndStartsAStageOnTheBoardWithOneLitBulb) {
    StageFile stage;  // an empty board; the lit bulb on the right edge, row 5
    stage.values[StageFile::kBulbSide] = board::kRight;
    stage.values[StageFile::kBulbRow] = 5;
    stage.values[StageFile::kStrikes] = 3;
    AppDir dir(1, stage);
    Driver d(AppOptions{dir.path(), 7});
    const fs::path shot = dir.root() / "t.png";
    EXPECT_EQ(run(d, "state window title\nshot " + shot.string() + "\n"),
              "window=title\ntitle=flicker\n");
    const forms::Picture first = readPng(shot);
    EXPECT_EQ(first.width(), 640);
    EXPECT_EQ(first.height(), 480);
    EXPECT_EQ(first, assets::picture(Pic::Title0));

    // The picture, "B  m o d e", "S t a r t".
    EXPECT_EQ(run(d, "click 320 240\nclick 335 310\nclick 280 290\nstate window GameMode\n"),
              "window=game\nGameMode=1\n");
    FrmGame& g = *d.app().game();
    const forms::Picture& back = g.picSurface1;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x)
            EXPECT_TRUE(sameRect(back, board::cellX(x), board::cellY(y), 30, 30,
                                 assets::picture(Pic::Zimen), 0, 30 * g.GroundTile))
                << "ground at cell (" << x << ", " << y << ")";
    int lit = 0;
    for (int side = 0; side < 4; ++side)
        for (int m = 0; m < 9; ++m) {
            const board::BulbRect b = board::bulb(side, m);
            const auto& sheet = assets::picture(b.vertical ? Pic::Denkyu0 : Pic::Denkyu1);
            const bool wantLit = side == board::kRight && m == 5;
            lit += wantLit;
            EXPECT_TRUE(sameRect(back, b.x, b.y, b.w, b.h, sheet, wantLit ? b.litX : b.unlitX,
                                 wantLit ? b.litY : b.unlitY))
                << "bulb " << m << " on side " << side;
        }
    EXPECT_EQ(lit, 1);
}

// Which of the first twenty flicker ticks are bright, and whether each bright tick showed the
// bright picture and restarted the thunder.
std::vector<int> brightTicks(Driver& d) {
    std::vector<int> bright;
    FrmTitle& t = d.app().title();
    for (int tick = 1; tick <= 20; ++tick) {
        d.wait(150);
        const auto cues = d.platform().takeCues();
        const bool shown = t.picTitle[1]->Visible();
        EXPECT_EQ(cues, shown ? std::vector<std::string>{"Title"} : std::vector<std::string>{})
            << "tick " << tick;
        forms::Picture composed;
        t.compose(composed);
        EXPECT_EQ(composed, assets::picture(shown ? Pic::Title1 : Pic::Title0)) << "tick " << tick;
        if (shown) bright.push_back(tick);
    }
    return bright;
}

TEST(Title, TheFlickerIsTheSameOnEveryRun) {
    AppDir dir(0);
    // Two programs side by side, each with its own fonts and its own generator.
    Driver first(AppOptions{dir.path(), 1});
    Driver second(AppOptions{dir.path(), 99});
    const std::vector<int> a = brightTicks(first);
    EXPECT_EQ(brightTicks(second), a);
    EXPECT_FALSE(a.empty());
    EXPECT_LT(a.size(), 20u);
}

TEST(Title, TheStagePickerWrapsAtBothEnds) {
    const struct {
        int stages;
        const char* presses;  // '<' for "≪", '>' for "≫", 'x' for "E x i t" then "B  m o d e"
        std::vector<int> want;
    } cases[] = {
        {3, "<<>>>x", {2, 1, 2, 0, 1, 1}},
        {1, "<>x", {0, 0, 0}},
        {0, "<>", {0, 0}},  // nothing to wrap round: it keeps 0
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.stages) + " stages");
        AppDir dir(c.stages);
        Driver d(AppOptions{dir.path(), 1});
        EXPECT_EQ(run(d, "click 320 240\nclick 335 310\nstate title StageCount lblStage.Caption\n"),
                  "title=stage\nStageCount=" + std::to_string(c.stages) + "\nlblStage.Caption=0\n");
        std::vector<int> got;
        for (const char* p = c.presses; *p; ++p) {
            run(d, *p == '<'   ? "click 160 215\n"
                   : *p == '>' ? "click 470 215\n"
                               : "click 540 440\nclick 335 310\n");
            const int16_t no = d.app().module().StageNo;
            EXPECT_EQ(d.app().title().lblStage->Caption(), std::to_string(no));
            got.push_back(no);
        }
        EXPECT_EQ(got, c.want);
    }
}

// A press held for 100 ms opens the menu wherever it falls in the flicker, even when a tick
// shows or hides the bright picture between the press and the release: the release belongs to
// the picture that took the press. Start times are swept over six seconds in 10 ms steps.
TEST(Title, EveryPressHeldAcrossTheFlickerOpensTheMenu) {
    AppDir dir(1);
    int changed = 0;  // presses whose release fell on the other picture
    for (int start = 0; start < 6000; start += 10) {
        Driver d(AppOptions{dir.path(), 1});
        FrmTitle& t = d.app().title();
        run(d, "wait " + std::to_string(start) + "\ndown 320 240");
        const bool brightAtPress = t.picTitle[1]->Visible();
        run(d, "wait 100");
        changed += t.picTitle[1]->Visible() != brightAtPress;
        EXPECT_EQ(run(d, "up 320 240\nstate title"), "title=mode\n") << "pressed at " << start;
    }
    EXPECT_GT(changed, 0);  // the sweep does cross the flicker's changes
}

}  // namespace
}  // namespace korvane
