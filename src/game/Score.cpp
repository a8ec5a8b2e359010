// The ten score digits, redrawn once per request by a one-shot timer.
#include "app/App.h"
#include "assets/Pictures.h"
#include "game/FrmGame.h"

namespace korvane {

void FrmGame::tmrScore_Timer() {
    Module1& m = module();
    int32_t s = m.Score;
    int32_t d = 1000000000;
    for (int i = 0; i < 10; ++i) {
        const int digit = s / d;
        m.ApiRet =
            forms::BitBlt(picScore->image(), 25 * i, 0, 25, 40, assets::picture(assets::Pic::Suzi),
                          25 * digit, 0, forms::Rop::SrcCopy);
        s %= d;
        d /= 10;
    }
    picScore->Refresh();
    tmrScore->setEnabled(false);
}

}  // namespace korvane
