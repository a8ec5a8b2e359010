// The exit dialog and the keys of the game window.
#include "app/App.h"
#include "game/FrmGame.h"

namespace korvane {

void FrmGame::lblExit_Click(int Index) {
    Module1& m = module();
    switch (Index) {
        case 0:  // "No": back to the game, each timer with a full interval
            Frame1->setVisible(false);
            tmrAni->setEnabled(true);
            if (m.GameMode == 0) {
                tmrIsiLoad->setEnabled(true);
                tmrLv->setEnabled(true);
            }
            break;
        case 1:  // "Yes": leave
            app_.unload(*this);
            break;
        case 2:  // "Reset": the game or the stage from the start
            Frame1->setVisible(false);
            lblExit[0]->setEnabled(true);
            if (m.GameMode == 0)
                StartEndless();
            else
                LoadStage();
            break;
        default:
            break;
    }
}

void FrmGame::lblExit_MouseMove(int Index) {
    lblExit[static_cast<size_t>(Index)]->setFontBold(true);
}

void FrmGame::Frame1_MouseMove() {
    for (forms::Label* l : lblExit)
        l->setFontBold(false);
}

void FrmGame::Form_KeyPress(int KeyAscii) {
    Module1& m = module();
    if (KeyAscii == 27) {
        app_.unload(*this);
        return;
    }
    // Backspace or Ctrl+Z takes back the last move of the stage game; the name box keeps
    // Backspace for itself.
    if ((KeyAscii == 8 || KeyAscii == 26) && !focused()) {
        UndoMove();
        return;
    }
    if (KeyAscii == 'h' || KeyAscii == 'H') {
        ShowHint();
        return;
    }
    if (KeyAscii != 13) return;
    if (m.GameMode == 0) {
        if (GameOver == 0) StartEndless();
        return;
    }
    // A stage of no number has no stage before it.
    if (m.PlayedStage) return;
    // One stage back, from the first to the last.
    app_.StepStage(-1);
    LoadStage();
}

}  // namespace korvane
