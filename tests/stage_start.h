// The program taken from the title into the stage game at stage `n`, by the presses a player
// makes: the title, the stage game's label, the stage picked, the start.
#pragma once

#include "sim/Driver.h"
#include "title/FrmTitle.h"

namespace korvane::testsupport {

inline void startStage(Driver& d, int n) {
    FrmTitle& title = d.app().title();
    title.picTitle_Click(0);
    title.Label1_Click(1);
    d.app().module().StageNo = static_cast<int16_t>(n);
    title.Label1_Click(3);
    d.app().settle();
}

}  // namespace korvane::testsupport
