// The board's clock: redraws the play area, plays appearing and bursting blocks frame by
// frame, ends the endless game on a full board and moves a cleared stage on.
#include "app/App.h"
#include "assets/Pictures.h"
#include "game/FrmGame.h"
#include "title/FrmTitle.h"

namespace korvane {

using namespace board;
using assets::Pic;
using forms::BitBlt;
using forms::Rop;

void FrmGame::tmrAni_Timer() {
    Module1& m = module();
    CopyPlayArea();
    forms::Picture& surface = picSurface0->image();
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int c = Board(x, y);
            if (c <= 10) continue;
            if (c < 110) {
                const int k = c / 10, f = c % 10;
                m.ApiRet = BitBlt(surface, cellX(x), cellY(y), 30, 30, assets::picture(Pic::Isi),
                                  30 * (k - 1), 30 * (f - 1), Rop::SrcCopy);
                if (f > 1) {
                    Board(x, y) = static_cast<int16_t>(c - 1);
                    continue;
                }
                PaintBlock(picSurface1, x, y, k);
                Board(x, y) = static_cast<int16_t>(k);
                ++BlockCount;
                if (BlockCount >= 81) {
                    tmrIsiLoad->setEnabled(false);
                    tmrLv->setEnabled(false);
                    EndGame();
                }
                continue;
            }
            const int k = (c - 100) / 10, f = c % 10;
            const auto& sheet = assets::picture(Pic::Bakuhatu);
            m.ApiRet = BitBlt(surface, burstX(x), burstY(y), 60, 60, sheet, 0, 60 * (f - 1), Rop::SrcPaint);
            m.ApiRet = BitBlt(surface, burstX(x), burstY(y), 60, 60, sheet, 60 * k, 60 * (f - 1), Rop::SrcAnd);
            if (f > 1) {
                Board(x, y) = static_cast<int16_t>(c - 1);
                continue;
            }
            Board(x, y) = 0;
            --BlockCount;
            if (GameOver && m.GameMode == 0) Frame2->setVisible(true);
            if (BlockCount == 0 && m.GameMode == 1) {
                // Without any stage file there is only stage 0 to go back to.
                m.StageNo = m.StageCount > 0 ? static_cast<int16_t>((m.StageNo + 1) % m.StageCount)
                                             : int16_t{0};
                app_.title().lblStage->setCaption(std::to_string(m.StageNo));
                LoadStage();
                return;
            }
        }
    picSurface0->Refresh();
}

void FrmGame::EndGame() {
    GameOver = -1;
    tmrAni->setInterval(750);
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int c = Board(x, y);
            if (!isSettled(c)) continue;
            PaintGround(picSurface1, x, y);
            Board(x, y) = static_cast<int16_t>(burstCode(c));
        }
    // The held tile, if any, has just burst.
    if (Dragging && !isDraggable(Board(DragCol, DragRow))) Dragging = 0;
}

}  // namespace korvane
