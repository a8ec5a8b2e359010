// The pointer on the visible surface: pause, pick up and slide tiles, recolour orbs, strike.
#include "app/App.h"
#include "game/FrmGame.h"

namespace korvane {

using namespace board;

void FrmGame::picSurface_MouseDown(int Button, int X, int Y) {
    Module1& m = module();
    if (Frame1->Visible()) return;
    if (Button == forms::kRightButton) {
        tmrAni->setEnabled(false);
        tmrIsiLoad->setEnabled(false);
        tmrLv->setEnabled(false);
        Frame1->setVisible(true);
        return;
    }
    if (m.GameMode == 1 && StrikesLeft == 0) return;
    // A take-back waits for the board to be still; until it is done no new move is made, so it
    // takes back the move that was last when it was asked for.
    if (m.GameMode == 1 && undoWaiting_ > 0) return;
    if (!insideBoard(X, Y)) {
        Strike(X, Y);
        return;
    }
    DragCol = static_cast<int16_t>(columnAt(X));
    DragRow = static_cast<int16_t>(rowAt(Y));
    const int c = Board(DragCol, DragRow);
    if (isDraggable(c)) {
        Dragging = -1;
        // A slide is a move once the tile has left its cell.
        if (m.GameMode == 1) pickedUp_ = PositionNow();
        app_.sound().play(Cue::Toru);
        return;
    }
    // The drag follows DragCol and DragRow, which now name a cell without a tile: a tile held
    // with the other button is let go here rather than leaving an orb or a gap to be dragged.
    Dragging = 0;
    if (isOrb(c)) {
        if (m.GameMode == 1) SaveMove(PositionNow());
        const int next = rules::recolour(board_, DragCol, DragRow);
        PaintBlock(picSurface0->image(), DragCol, DragRow, next);
        PaintBlock(picSurface1, DragCol, DragRow, next);
        picSurface0->Refresh();
        return;
    }
    Strike(X, Y);
}

void FrmGame::picSurface_MouseMove(int X, int Y) {
    if (!Dragging || !insideBoard(X, Y)) return;
    // A burst can take the held tile (a strike with the other button, the full board):
    // then there is nothing left to hold.
    if (!isDraggable(Board(DragCol, DragRow))) {
        Dragging = 0;
        return;
    }
    PaintGround(picSurface0->image(), DragCol, DragRow);
    PaintGround(picSurface1, DragCol, DragRow);
    const rules::Cell from{DragCol, DragRow};
    const rules::Cell to = rules::slide(board_, from, {columnAt(X), rowAt(Y)});
    if (pickedUp_ && !(to == from)) {
        SaveMove(*pickedUp_);
        pickedUp_.reset();
    }
    rules::moveTile(board_, from, to);
    DragCol = static_cast<int16_t>(to.col);
    DragRow = static_cast<int16_t>(to.row);
    PaintBlock(picSurface0->image(), DragCol, DragRow, Board(DragCol, DragRow));
    PaintBlock(picSurface1, DragCol, DragRow, Board(DragCol, DragRow));
    picSurface0->Refresh();
}

void FrmGame::picSurface_MouseUp() {
    if (Dragging) app_.sound().play(Cue::Oku);
    Dragging = 0;
    pickedUp_.reset();
}

}  // namespace korvane
