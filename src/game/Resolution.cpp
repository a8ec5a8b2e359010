// What a bolt does to an orb: the orb bursts with its same-coloured neighbours, no further.
#include "app/App.h"
#include "game/FrmGame.h"

namespace korvane {

void FrmGame::BreakOrb(int x, int y) {
    app_.playCue("Break");
    // The row above left to right, then left and right, then the row below.
    static constexpr int kOffsets[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                           {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    for (const auto& d : kOffsets) {
        const int nx = x + d[0], ny = y + d[1];
        if (board::onBoard(nx, ny)) BreakNeighbour(nx, ny, Board(x, y));
    }
    PaintGround(picSurface1, x, y);
    Board(x, y) = static_cast<int16_t>(board::burstCode(Board(x, y)));
}

void FrmGame::BreakNeighbour(int x, int y, int orbCode) {
    if (Board(x, y) + 7 != orbCode) return;
    ++BreakCount;
    Board(x, y) = static_cast<int16_t>(board::burstCode(Board(x, y)));
    PaintGround(picSurface1, x, y);
}

}  // namespace korvane
