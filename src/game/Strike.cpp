// The lightning strike: the lit bulb is pressed, the bolt runs leg by leg, turns in elbows,
// bursts the orbs on its way and lights the bulb where it leaves the board.
#include <limits>

#include "app/App.h"
#include "assets/Pictures.h"
#include "game/FrmGame.h"

namespace korvane {

using namespace board;
using assets::Pic;
using forms::BitBlt;
using forms::Rop;

namespace {

// Travelling down, left, up, right for sides 0..3.
struct Direction {
    int dx, dy;
    int elbows[2];    // the kinds that turn the bolt, in the order they are tested
    int turnSide[2];  // the side the bolt enters the next cell from after each
    int exitValue;    // running coordinate just beyond the board
    int exitSide;     // the side whose bulb lights when the bolt leaves
};
constexpr Direction kDirections[4] = {
    {0, 1, {kElbowTopLeft, kElbowTopRight}, {kRight, kLeft}, 9, kBottom},
    {-1, 0, {kElbowTopRight, kElbowRightBottom}, {kBottom, kTop}, -1, kLeft},
    {0, -1, {kElbowRightBottom, kElbowLeftBottom}, {kLeft, kRight}, -1, kTop},
    {1, 0, {kElbowLeftBottom, kElbowTopLeft}, {kTop, kBottom}, 9, kRight},
};

// The step to the next leg's first cell for each new side: the bolt moves the way it now travels.
constexpr int stepX(int side) {
    return kDirections[side].dx;
}
constexpr int stepY(int side) {
    return kDirections[side].dy;
}

}  // namespace

void FrmGame::Strike(int X, int Y) {
    Module1& m = module();
    BreakCount = 0;

    // Only the lit bulb is live: the middle 20 pixels across it, and the 40 away from the board.
    bool hit = false;
    const bool colOk = BulbCol >= 0 && BulbCol < kSize, rowOk = BulbRow >= 0 && BulbRow < kSize;
    switch (BulbSide) {
        case kTop:
            hit = colOk && X >= 190 + 30 * BulbCol && X < 210 + 30 * BulbCol && Y >= 60 && Y < 100;
            break;
        case kRight:
            hit = rowOk && X >= 460 && X < 500 && Y >= 110 + 30 * BulbRow && Y < 130 + 30 * BulbRow;
            break;
        case kBottom:
            hit = colOk && X >= 190 + 30 * BulbCol && X < 210 + 30 * BulbCol && Y >= 380 && Y < 420;
            break;
        case kLeft:
            hit = rowOk && X >= 140 && X < 180 && Y >= 110 + 30 * BulbRow && Y < 130 + 30 * BulbRow;
            break;
        default:
            break;
    }

    if (hit) {
        BoltActive = 1;
        if (m.GameMode == 1) {
            --StrikesLeft;
            m.ApiRet = BitBlt(picScore->image(), 45 * StrikesLeft, 0, 45, 45, picScore->image(), 0,
                              0, Rop::Blackness);
        }
        app_.playCue("Raimei");
        // The pressed bulb goes dark; the exit bulb lights at the end, even when it is the same.
        {
            const int idx = (BulbSide == kTop || BulbSide == kBottom) ? BulbCol : BulbRow;
            const BulbRect b = bulb(BulbSide, idx);
            m.ApiRet = BitBlt(picSurface1, b.x, b.y, b.w, b.h,
                              assets::picture(b.vertical ? Pic::Denkyu0 : Pic::Denkyu1), b.unlitX,
                              b.unlitY, Rop::SrcCopy);
        }
        while (BoltActive > 0)
            RunLeg();
    }

    // Closing step, for every press that got this far.
    if (m.GameMode == 0) {
        // Points are the cube of the blocks burst; the score stops at the largest it can hold.
        const int64_t points = static_cast<int64_t>(BreakCount) * BreakCount * BreakCount;
        const int64_t total = static_cast<int64_t>(m.Score) + points;
        m.Score =
            static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
        tmrScore->setEnabled(true);
    } else {
        picScore->Refresh();
    }
    if (Dragging && !isDraggable(Board(DragCol, DragRow))) Dragging = 0;
}

void FrmGame::RunLeg() {
    Module1& m = module();
    const int side = BulbSide;
    const Direction& dir = kDirections[side];
    const bool vertical = dir.dx == 0;
    int16_t& running = vertical ? BulbRow : BulbCol;
    const int fixed = vertical ? BulbCol : BulbRow;
    const int s = running;
    int e = s;

    // Leaving the board: the bolt stops and the bulb it leaves by becomes the lit one.
    auto leave = [&] {
        BoltActive = 0;
        BulbSide = static_cast<int16_t>(dir.exitSide);
        running = static_cast<int16_t>(dir.exitValue == 9 ? 8 : 0);
        const BulbRect b = bulb(BulbSide, fixed);
        m.ApiRet = BitBlt(picSurface1, b.x, b.y, b.w, b.h,
                          assets::picture(b.vertical ? Pic::Denkyu0 : Pic::Denkyu1), b.litX, b.litY,
                          Rop::SrcCopy);
    };

    // A bolt whose fixed line is off the board goes nowhere; one starting off the board along
    // its way leaves at once.
    if (fixed < 0 || fixed >= kSize) {
        BoltActive = 0;
        return;
    }
    if (s < 0 || s >= kSize) {
        leave();
        return;
    }

    while (true) {
        if (running == dir.exitValue) {
            e = running;
            leave();
            break;
        }
        const int code = Board(BulbCol, BulbRow);
        int turn = -1;
        if (code == dir.elbows[0])
            turn = 0;
        else if (code == dir.elbows[1])
            turn = 1;
        if (turn >= 0) {
            e = running;
            PaintGround(picSurface1, BulbCol, BulbRow);
            Board(BulbCol, BulbRow) = static_cast<int16_t>(burstCode(code));
            const int next = dir.turnSide[turn];
            BulbSide = static_cast<int16_t>(next);
            BulbCol = static_cast<int16_t>(BulbCol + stepX(next));
            BulbRow = static_cast<int16_t>(BulbRow + stepY(next));
            break;
        }
        if (isOrb(code)) BreakOrb(BulbCol, BulbRow);
        running = static_cast<int16_t>(running + (vertical ? dir.dy : dir.dx));
    }

    if (e == s) return;
    // The leg covers its first cell up to, not including, the elbow or edge where it stopped.
    int x, y, w, h;
    switch (side) {
        case kTop:
            x = cellX(fixed), y = cellY(s), w = 30, h = 30 * (e - s);
            break;
        case kBottom:
            x = cellX(fixed), y = cellY(e + 1), w = 30, h = 30 * (s - e);
            break;
        case kRight:
            x = cellX(e + 1), y = cellY(fixed), w = 30 * (s - e), h = 30;
            break;
        default:
            x = cellX(s), y = cellY(fixed), w = 30 * (e - s), h = 30;
            break;
    }
    forms::Picture& surface = picSurface0->image();
    if (vertical) {
        const auto& sheet = assets::picture(Pic::Inazuma0);
        m.ApiRet = BitBlt(surface, x, y, w, h, sheet, 30, 0, Rop::SrcPaint);
        m.ApiRet = BitBlt(surface, x, y, w, h, sheet, 0, 0, Rop::SrcAnd);
    } else {
        const auto& sheet = assets::picture(Pic::Inazuma1);
        m.ApiRet = BitBlt(surface, x, y, w, h, sheet, 0, 30, Rop::SrcPaint);
        m.ApiRet = BitBlt(surface, x, y, w, h, sheet, 0, 0, Rop::SrcAnd);
    }
    picSurface0->Refresh();
}

}  // namespace korvane
