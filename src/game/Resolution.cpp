// What the window shows of an orb the bolt crossed: its cue, and ground under the orb and
// under every block of its colour that went with it. The rule itself is in Rules.cpp.
#include "app/App.h"
#include "game/FrmGame.h"

namespace korvane {

void FrmGame::BreakOrb(const rules::OrbBurst& orb) {
    app_.sound().play(Cue::Break);
    for (int cell : orb.blocks)
        PaintGround(picSurface1, cell % board::kSize, cell / board::kSize);
    PaintGround(picSurface1, orb.col, orb.row);
}

}  // namespace korvane
