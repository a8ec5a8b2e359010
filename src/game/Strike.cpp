// The lightning strike: the lit bulb is pressed, the rules trace the bolt, and the window shows
// it leg by leg: the orbs and elbows it bursts, the bulb where it leaves, the bolt itself.
#include "app/App.h"
#include "assets/Pictures.h"
#include "game/FrmGame.h"

namespace korvane {

using namespace board;
using assets::Pic;
using forms::BitBlt;
using forms::Rop;

void FrmGame::Strike(int X, int Y) {
    Module1& m = module();
    BreakCount = 0;
    // Only the lit bulb is live, and only one that stands beside the board.
    const int index = bulbIndex(BulbSide, BulbCol, BulbRow);
    const bool hit = BulbSide >= kTop && BulbSide <= kLeft && index >= 0 && index < kSize &&
                     bulbHitRect(BulbSide, index).contains(X, Y);
    if (hit) {
        if (m.GameMode == 1) SaveMove(PositionNow());
        FireBolt();
    }

    // Closing step, for every press that got this far.
    if (m.GameMode == 0) {
        m.Score = rules::scoreAfterStrike(m.Score, BreakCount);
        tmrScore->setEnabled(true);
    } else {
        picScore->Refresh();
    }
    if (Dragging && !isDraggable(Board(DragCol, DragRow))) Dragging = 0;
}

void FrmGame::FireBolt() {
    Module1& m = module();
    BoltActive = 1;
    if (m.GameMode == 1) {
        --StrikesLeft;
        m.ApiRet = BitBlt(picScore->image(), 45 * StrikesLeft, 0, 45, 45, picScore->image(), 0, 0,
                          Rop::Blackness);
    }
    app_.sound().play(Cue::Raimei);
    // The pressed bulb goes dark; the exit bulb lights at the end, even when it is the same.
    PaintBulb(BulbSide, bulbIndex(BulbSide, BulbCol, BulbRow), false);

    const rules::Trace trace = rules::strike(board_, {BulbSide, BulbCol, BulbRow});
    board_ = trace.board;
    BreakCount = trace.breakCount;
    for (size_t i = 0; i < trace.legs.size(); ++i) {
        const rules::Leg& leg = trace.legs[i];
        for (int o = leg.orbsBegin; o < leg.orbsEnd; ++o)
            BreakOrb(trace.orbs[static_cast<size_t>(o)]);
        if (leg.turns) PaintGround(picSurface1, leg.endCol, leg.endRow);
        if (i + 1 == trace.legs.size() && trace.leaves) {
            const rules::Bulb& e = trace.exit;
            PaintBulb(e.side, bulbIndex(e.side, e.col, e.row), true);
        }
        if (leg.drawn) DrawBolt(leg);
    }
    BulbSide = static_cast<int16_t>(trace.exit.side);
    BulbCol = static_cast<int16_t>(trace.exit.col);
    BulbRow = static_cast<int16_t>(trace.exit.row);
    BoltActive = 0;
}

void FrmGame::PaintBulb(int side, int index, bool lit) {
    const BulbRect b = bulb(side, index);
    module().ApiRet = BitBlt(picSurface1, b.x, b.y, b.w, b.h,
                             assets::picture(b.vertical ? Pic::Denkyu0 : Pic::Denkyu1),
                             lit ? b.litX : b.unlitX, lit ? b.litY : b.unlitY, Rop::SrcCopy);
}

void FrmGame::DrawBolt(const rules::Leg& leg) {
    Module1& m = module();
    // The leg covers its first cell up to, not including, the elbow or edge where it stopped:
    // n cells from `first` along its way.
    const bool vertical = leg.side == kTop || leg.side == kBottom;
    const int s = vertical ? leg.startRow : leg.startCol, e = vertical ? leg.endRow : leg.endCol;
    const int first = e > s ? s : e + 1, n = e > s ? e - s : s - e;
    const int x = vertical ? cellX(leg.startCol) : cellX(first);
    const int y = vertical ? cellY(first) : cellY(leg.startRow);
    const int w = vertical ? kCell : kCell * n, h = vertical ? kCell * n : kCell;
    forms::Picture& surface = picSurface0->image();
    const auto& sheet = assets::picture(vertical ? Pic::Inazuma0 : Pic::Inazuma1);
    m.ApiRet =
        BitBlt(surface, x, y, w, h, sheet, vertical ? 30 : 0, vertical ? 0 : 30, Rop::SrcPaint);
    m.ApiRet = BitBlt(surface, x, y, w, h, sheet, 0, 0, Rop::SrcAnd);
    picSurface0->Refresh();
}

}  // namespace korvane
