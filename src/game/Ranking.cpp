// The ranking dialog after an endless game: send name and score to the ranking page, or not.
#include "app/App.h"
#include "config/RankingConfig.h"
#include "game/FrmGame.h"

namespace korvane {

void FrmGame::lblRank_Click(int Index) {
    if (Index == 0) SendRanking();
    Frame2->setVisible(false);
    lblExit[0]->setEnabled(false);
    Frame1->setVisible(true);
}

void FrmGame::lblRank_MouseMove(int Index) {
    lblRank[static_cast<size_t>(Index)]->setFontBold(true);
}

void FrmGame::Frame2_MouseMove() {
    for (forms::Label* l : lblRank)
        l->setFontBold(false);
}

void FrmGame::SendRanking() {
    const RankingConfig config = RankingConfig::load(app_.GetAppPath() + "ranking.cfg");
    // Without a ranking address there is nowhere to send to: the game goes on as after "No".
    if (config.address.empty()) return;
    app_.platform().openUrl(rankingRequest(config, module().Score, txtName->Text()));
}

}  // namespace korvane
