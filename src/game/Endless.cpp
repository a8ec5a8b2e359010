// The endless game: sixteen blocks to start, one more on every spawn tick, a level-up every
// ten seconds that shortens the spawn interval and lays a new ground.
#include <algorithm>

#include "app/App.h"
#include "game/FrmGame.h"

namespace korvane {

using namespace board;

void FrmGame::StartEndless() {
    Module1& m = module();
    GameOver = 0;
    tmrAni->setEnabled(false);
    tmrAni->setInterval(100);
    tmrIsiLoad->setEnabled(false);
    tmrIsiLoad->setInterval(5000);
    tmrLv->setEnabled(false);
    m.Level = 1;
    m.Score = 0;
    BlockCount = 0;
    Dragging = 0;
    BulbSide = 0;
    BoltActive = 0;
    BulbCol = 4;
    BulbRow = 0;
    SpawnCount = 0;
    board_.fill(0);
    ChangeGround();
    DrawBulbFrame();
    tmrScore_Timer();
    for (int i = 0; i < 16; ++i)
        SpawnBlock();
    CopyPlayArea();
    picSurface0->Refresh();
    picScore->setVisible(true);
    tmrAni->setEnabled(true);
    tmrIsiLoad->setEnabled(true);
    tmrLv->setEnabled(true);
}

void FrmGame::SpawnBlock() {
    Random& rng = app_.rng();
    int x = rng.below(9);
    int y = rng.below(9);
    // Scan on in reading order for a free cell, wrapping from (8, 8) to (0, 0); a board
    // without one takes no block this time.
    int tried = 0;
    while (!rules::isFree(Board(x, y))) {
        if (++tried >= kSize * kSize) return;
        if (++x > 8) {
            x = 0;
            if (++y > 8) y = 0;
        }
    }
    int kind;
    if (SpawnCount == 0)
        kind = kElbowTopLeft + rng.below(4);
    else if (SpawnCount == 4)
        kind = kRedOrb + rng.below(3);
    else
        kind = kRed + rng.below(3);
    Board(x, y) = static_cast<int16_t>(appearingCode(kind));
    SpawnCount = static_cast<int16_t>((SpawnCount + 1) % 8);
    app_.playCue("Load");
}

void FrmGame::ChangeGround() {
    GroundTile = static_cast<int16_t>(app_.rng().below(6));
    for (int y = 0; y < kSize; ++y)
        for (int x = 0; x < kSize; ++x)
            if (!isSettled(Board(x, y))) PaintGround(picSurface1, x, y);
}

void FrmGame::tmrIsiLoad_Timer() {
    SpawnBlock();
}

void FrmGame::tmrLv_Timer() {
    Module1& m = module();
    ChangeGround();
    // A level timer started again after the last level-up (by "No") cannot push the interval
    // below zero or the level past 51.
    tmrIsiLoad->setInterval(std::max(0, tmrIsiLoad->Interval() - 100));
    m.Level = static_cast<int16_t>(std::min(51, m.Level + 1));
    if (m.Level > 50) tmrLv->setEnabled(false);
}

}  // namespace korvane
