// The ten score digits, redrawn once per request by a one-shot timer, and the digits the
// stage number is drawn with.
#include "app/App.h"
#include "assets/Pictures.h"
#include "game/FrmGame.h"

namespace korvane {

void FrmGame::tmrScore_Timer() {
    DrawDigits(picScore->image(), 0, 0, module().Score, 10);
    picScore->Refresh();
    tmrScore->setEnabled(false);
}

void FrmGame::DrawDigits(forms::Picture& target, int x, int y, int32_t value, int digits) {
    Module1& m = module();
    int32_t d = 1;
    for (int n = 1; n < digits || value / d >= 10; ++n)
        d *= 10;
    for (int i = 0; d >= 1; ++i, d /= 10) {
        m.ApiRet = forms::BitBlt(target, x + 25 * i, y, 25, 40, assets::picture(assets::Pic::Suzi),
                                 25 * (value / d), 0, forms::Rop::SrcCopy);
        value %= d;
    }
}

}  // namespace korvane
