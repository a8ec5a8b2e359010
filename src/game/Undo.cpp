// Taking back moves in the stage game: each slide, recolour and strike keeps the position
// before it, and Backspace or Ctrl+Z puts the last one back, board, bulbs, strikes and pictures,
// without a sound. A position is kept with its blocks settled, so a take-back waits until the
// board has stopped moving.
#include "app/App.h"
#include "game/FrmGame.h"

namespace korvane {

using namespace board;

stagegame::Position FrmGame::PositionNow() const {
    return {rules::settleAll(board_), {BulbSide, BulbCol, BulbRow}, StrikesLeft};
}

void FrmGame::SaveMove(const stagegame::Position& before) {
    HideHint();
    moves_.push(before);
}

void FrmGame::ClearMoves() {
    moves_.clear();
    pickedUp_.reset();
    undoWaiting_ = 0;
    HideHint();
    plan_.clear();
}

void FrmGame::UndoMove() {
    // Only the stage game keeps moves; a held tile or the open dialog has the board's attention.
    if (module().GameMode != 1 || moves_.empty() || Dragging || Frame1->Visible()) return;
    if (rules::animates(board_)) {
        // The animation timer takes it back once the last block has settled or burst.
        if (undoWaiting_ < static_cast<int>(moves_.size())) ++undoWaiting_;
        return;
    }
    TakeBack();
}

void FrmGame::TakeBack() {
    const std::optional<stagegame::Position> before = moves_.pop();
    if (!before) return;
    HideHint();
    // Nothing is held once the board is put back: the held cell may be empty now.
    Dragging = 0;
    pickedUp_.reset();
    board_ = before->cells;
    BulbSide = static_cast<int16_t>(before->bulb.side);
    BulbCol = static_cast<int16_t>(before->bulb.col);
    BulbRow = static_cast<int16_t>(before->bulb.row);
    StrikesLeft = static_cast<int16_t>(before->strikesLeft);
    BlockCount = static_cast<int16_t>(rules::countBlocks(board_));
    // The lasting picture is the board's cells and the bulb frame; the visible play area is a
    // copy of it, so both come back exactly as they were.
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x) {
            const int c = Board(x, y);
            if (isSettled(c))
                PaintBlock(picSurface1, x, y, c);
            else
                PaintGround(picSurface1, x, y);
        }
    DrawBulbFrame();
    DrawStrikeStrip();
    CopyPlayArea();
    picSurface0->Refresh();
    picScore->Refresh();
}

}  // namespace korvane
