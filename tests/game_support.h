// Helpers for the board tests: a program folder with stage files written by the test, a
// driver started into either game, and pixel checks against the picture sheets.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "assets/Pictures.h"
#include "core/StageFile.h"
#include "forms/Picture.h"
#include "game/FrmGame.h"
#include "scratch_dir.h"
#include "sim/Driver.h"
#include "stage_start.h"
#include "title/FrmTitle.h"

namespace korvane::gametest {

namespace fs = std::filesystem;
using assets::Pic;

struct Block {
    int x, y, kind;
};

// A stage: the blocks in the file, the bulb fields and the strikes.
inline StageFile makeStage(std::initializer_list<Block> blocks, int col, int row, int side,
                           int strikes) {
    StageFile s;
    for (const Block& b : blocks)
        s.cell(b.x, b.y) = static_cast<int16_t>(b.kind);
    s.values[StageFile::kBulbCol] = static_cast<int16_t>(col);
    s.values[StageFile::kBulbRow] = static_cast<int16_t>(row);
    s.values[StageFile::kBulbSide] = static_cast<int16_t>(side);
    s.values[StageFile::kStrikes] = static_cast<int16_t>(strikes);
    return s;
}

using AppDir = testsupport::ScratchDir;

// Runs driver lines; a bad line fails the test. Returns what they printed.
inline std::string run(Driver& d, std::initializer_list<std::string> lines) {
    std::ostringstream out;
    for (const auto& line : lines) {
        std::string error;
        EXPECT_TRUE(d.execute(line, out, error)) << line << ": " << error;
    }
    return out.str();
}

inline std::vector<std::string> cues(Driver& d) {
    return d.platform().takeCues();
}

// The program started from the title into the endless game.
inline std::unique_ptr<Driver> startEndless(const AppDir& dir) {
    auto d = std::make_unique<Driver>(AppOptions{dir.path(), 1u});
    FrmTitle& t = d->app().title();
    t.picTitle_Click(0);
    t.Label1_Click(0);
    d->app().settle();
    d->platform().takeCues();
    return d;
}

// The program started from the title into the stage game at stage `stageNo`.
inline std::unique_ptr<Driver> startStage(const AppDir& dir, int stageNo = 0) {
    auto d = std::make_unique<Driver>(AppOptions{dir.path(), 1u});
    testsupport::startStage(*d, stageNo);
    d->platform().takeCues();
    return d;
}

inline FrmGame& game(Driver& d) {
    return *d.app().game();
}

// Centre of cell (x, y) in client pixels.
inline int cx(int x) {
    return 185 + 30 * x + 15;
}
inline int cy(int y) {
    return 105 + 30 * y + 15;
}

// The w by h piece of a picture at (x, y).
inline forms::Picture crop(const forms::Picture& p, int x, int y, int w, int h) {
    forms::Picture out(w, h);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            out.setPixel(i, j, p.pixel(x + i, y + j));
    return out;
}

// True when the w by h rectangle at (x, y) of `p` equals the one at (sx, sy) of `sheet`.
inline ::testing::AssertionResult sameAsSheet(const forms::Picture& p, int x, int y, int w, int h,
                                              Pic sheet, int sx, int sy) {
    const forms::Picture& s = assets::picture(sheet);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            if (p.pixel(x + i, y + j) != s.pixel(sx + i, sy + j))
                return ::testing::AssertionFailure()
                       << "pixel (" << x + i << ", " << y + j << ") differs from sheet (" << sx + i
                       << ", " << sy + j << ")";
    return ::testing::AssertionSuccess();
}

// Paints over `p`, at (x, y), w by h: (p OR mask) AND picture, the two sheet pieces at
// (mx, my) and (px, py). This is how every bolt and burst shows on the visible surface.
inline void overlay(forms::Picture& p, int x, int y, int w, int h, Pic sheet, int mx, int my,
                    int px, int py) {
    const forms::Picture& s = assets::picture(sheet);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            p.setPixel(x + i, y + j,
                       (p.pixel(x + i, y + j) | s.pixel(mx + i, my + j)) & s.pixel(px + i, py + j));
}

// Where the first pixel differs between two pictures of one size, for messages.
inline ::testing::AssertionResult samePicture(const forms::Picture& a, const forms::Picture& b) {
    if (a.width() != b.width() || a.height() != b.height())
        return ::testing::AssertionFailure() << "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return ::testing::AssertionFailure()
                       << "first difference at (" << x << ", " << y << ")";
    return ::testing::AssertionSuccess();
}

// The play area of the visible surface equals the back buffer's, pixel for pixel.
inline ::testing::AssertionResult playAreaShowsBackBuffer(FrmGame& g) {
    return samePicture(crop(g.picSurface0->image(), 140, 60, 360, 360),
                       crop(g.picSurface1, 140, 60, 360, 360));
}

// The sheet tiles for the ground and a settled block.
inline ::testing::AssertionResult showsGround(const forms::Picture& p, const FrmGame& g, int x,
                                              int y) {
    return sameAsSheet(p, 185 + 30 * x, 105 + 30 * y, 30, 30, Pic::Zimen, 0, 30 * g.GroundTile);
}
inline ::testing::AssertionResult showsBlock(const forms::Picture& p, int x, int y, int code) {
    return sameAsSheet(p, 185 + 30 * x, 105 + 30 * y, 30, 30, Pic::Isi, 30 * (code - 1), 0);
}

// Copies the w by h piece at (sx, sy) of a sheet onto (x, y) of `p`.
inline void paste(forms::Picture& p, int x, int y, int w, int h, Pic sheet, int sx, int sy) {
    const forms::Picture& s = assets::picture(sheet);
    for (int j = 0; j < h; ++j)
        for (int i = 0; i < w; ++i)
            p.setPixel(x + i, y + j, s.pixel(sx + i, sy + j));
}

// One bulb of the frame: where it stands and its unlit and lit pieces.
struct BulbPiece {
    int x, y, w, h;
    Pic sheet;
    int unlitX, unlitY, litX, litY;
};
// Bulb m on a side: the column's bulb on the top and bottom, the row's on the right and left.
inline BulbPiece bulbPiece(int side, int m) {
    switch (side) {
        case 0:
            return {185 + 30 * m, 60, 30, 45, Pic::Denkyu0, 0, 0, 0, 45};
        case 1:
            return {455, 105 + 30 * m, 45, 30, Pic::Denkyu1, 0, 0, 0, 30};
        case 2:
            return {185 + 30 * m, 375, 30, 45, Pic::Denkyu0, 30, 0, 30, 45};
        default:
            return {140, 105 + 30 * m, 45, 30, Pic::Denkyu1, 45, 0, 45, 30};
    }
}
inline ::testing::AssertionResult bulbShows(const forms::Picture& p, int side, int m, bool lit) {
    const BulbPiece b = bulbPiece(side, m);
    return sameAsSheet(p, b.x, b.y, b.w, b.h, b.sheet, lit ? b.litX : b.unlitX,
                       lit ? b.litY : b.unlitY);
}
// Every bulb of the frame unlit except the one named (side -1: none).
inline ::testing::AssertionResult onlyLitBulb(const forms::Picture& p, int side, int m) {
    for (int s = 0; s < 4; ++s)
        for (int i = 0; i < 9; ++i) {
            auto r = bulbShows(p, s, i, s == side && i == m);
            if (!r) return r << " (bulb " << i << " of side " << s << ")";
        }
    return ::testing::AssertionSuccess();
}

}  // namespace korvane::gametest
