// The endless game: sixteen blocks to start, one more on every spawn tick, a level-up every
// ten seconds that shortens the spawn interval and lays a new ground.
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
    tmrIsiLoad->setAudible(true);  // a new block's cue, the first one too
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
    // A board without a free cell takes no block this time.
    const rules::Spawn s = rules::spawn(board_, SpawnCount, [&](int n) { return rng.below(n); });
    if (!s.placed) return;
    SpawnCount = static_cast<int16_t>(s.nextCount);
    app_.sound().play(Cue::Load);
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
    const rules::LevelUp l = rules::levelUp(m.Level, tmrIsiLoad->Interval());
    tmrIsiLoad->setInterval(l.interval);
    m.Level = static_cast<int16_t>(l.level);
    if (l.stops) tmrLv->setEnabled(false);
}

}  // namespace korvane
