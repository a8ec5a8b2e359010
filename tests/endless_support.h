// Helpers shared by the game-window tests: a scratch program folder, running driver commands
// in-process, reaching controls with the pointer and reading the bulbs of the back buffer.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "assets/Pictures.h"
#include "core/Layout.h"
#include "core/StageFile.h"
#include "forms/Form.h"
#include "game/FrmGame.h"
#include "scratch_dir.h"
#include "sim/Driver.h"
#include "title/FrmTitle.h"

namespace korvane::testing {

using AppDir = testsupport::ScratchDir;

// Runs driver commands, one a line, and returns what they printed; a bad line fails the test.
inline std::string run(Driver& d, const std::string& script) {
    std::istringstream in(script);
    std::ostringstream out;
    std::string line, error;
    while (std::getline(in, line)) {
        if (!d.execute(line, out, error)) {
            ADD_FAILURE() << "driver line '" << line << "': " << error;
            break;
        }
    }
    return out.str();
}

// Advances the clock as the driver's `wait` does, firing each timer as it falls due, but
// without composing the window after every tick (nor at the end, unless `present`): for
// tests that run minutes of play.
inline void fastWait(Driver& d, int64_t ms, bool present = true) {
    App& app = d.app();
    HeadlessPlatform& p = d.platform();
    const int64_t target = p.now() + ms;
    while (app.running()) {
        const int64_t next = app.nextDeadline();
        if (next > target) break;
        p.setNow(std::max(p.now(), next));
        while (app.running() && app.timers().fireNext(p.now())) {
        }
    }
    p.setNow(target);
    if (present) app.settle();
}

// One field of `state`, as printed.
inline std::string state(Driver& d, const std::string& name) {
    std::ostringstream out;
    d.printState(out, {name});
    std::string s = out.str();
    const auto eq = s.find('=');
    if (eq == std::string::npos) return {};
    s = s.substr(eq + 1);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    return s;
}

// A click in the middle of a control, through the driver as the player would.
inline void clickOn(Driver& d, const forms::Control& c, int button = 1) {
    const int x = c.absLeft() + c.Width() / 2, y = c.absTop() + c.Height() / 2;
    run(d, "click " + std::to_string(x) + " " + std::to_string(y) + " " + std::to_string(button));
}
inline void moveOver(Driver& d, const forms::Control& c, int dx = -1, int dy = -1) {
    const int x = c.absLeft() + (dx < 0 ? c.Width() / 2 : dx);
    const int y = c.absTop() + (dy < 0 ? c.Height() / 2 : dy);
    run(d, "move " + std::to_string(x) + " " + std::to_string(y));
}

// From the flickering title to a running game.
inline FrmGame& startEndless(Driver& d) {
    run(d, "click 10 10");
    clickOn(d, *d.app().title().Label1[0]);
    return *d.app().game();
}
inline FrmGame& startStages(Driver& d) {
    run(d, "click 10 10");
    clickOn(d, *d.app().title().Label1[1]);
    clickOn(d, *d.app().title().Label1[3]);
    return *d.app().game();
}

// A stage: blocks by (x, y, kind), the lit bulb and the strikes.
inline StageFile makeStage(std::vector<std::tuple<int, int, int>> blocks, int side, int col,
                           int row, int strikes) {
    StageFile f;
    for (auto [x, y, k] : blocks)
        f.cell(x, y) = static_cast<int16_t>(k);
    f.values[StageFile::kBulbSide] = static_cast<int16_t>(side);
    f.values[StageFile::kBulbCol] = static_cast<int16_t>(col);
    f.values[StageFile::kBulbRow] = static_cast<int16_t>(row);
    f.values[StageFile::kStrikes] = static_cast<int16_t>(strikes);
    return f;
}

// Whether the w by h rectangle at (ax, ay) of a equals the one at (bx, by) of b.
inline bool sameRect(const forms::Picture& a, int ax, int ay, const forms::Picture& b, int bx,
                     int by, int w, int h) {
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (a.pixel(ax + x, ay + y) != b.pixel(bx + x, by + y)) return false;
    return true;
}

inline const forms::Picture& bulbSheet(const board::BulbRect& b) {
    return assets::picture(b.vertical ? assets::Pic::Denkyu0 : assets::Pic::Denkyu1);
}

// The built-in pictures tell a lit bulb from an unlit one (they are black when missing).
inline bool bulbPicturesDiffer() {
    for (int side = 0; side < 4; ++side) {
        const board::BulbRect b = board::bulb(side, 0);
        if (sameRect(bulbSheet(b), b.litX, b.litY, bulbSheet(b), b.unlitX, b.unlitY, b.w, b.h))
            return false;
    }
    return true;
}

// The bulbs that show the lit picture in the back buffer, as (side, index along the side).
inline std::vector<std::pair<int, int>> litBulbs(const FrmGame& g) {
    std::vector<std::pair<int, int>> lit;
    for (int side = 0; side < 4; ++side)
        for (int i = 0; i < board::kSize; ++i) {
            const board::BulbRect b = board::bulb(side, i);
            if (sameRect(g.picSurface1, b.x, b.y, bulbSheet(b), b.litX, b.litY, b.w, b.h))
                lit.emplace_back(side, i);
        }
    return lit;
}

// Cells holding a block that counts in BlockCount: settled or bursting.
inline int countedCells(const FrmGame& g) {
    int n = 0;
    for (int y = 0; y < board::kSize; ++y)
        for (int x = 0; x < board::kSize; ++x)
            if (board::isSettled(g.Board(x, y)) || board::isBursting(g.Board(x, y))) ++n;
    return n;
}

}  // namespace korvane::testing
