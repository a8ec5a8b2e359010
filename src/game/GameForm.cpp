// The game window's creation, load and unload, and the drawing helpers the other parts share.
#include "app/App.h"
#include "assets/BuildForm.h"
#include "assets/Pictures.h"
#include "game/FrmGame.h"

namespace korvane {

using assets::Pic;
using forms::BitBlt;
using forms::Rop;

FrmGame::FrmGame(App& app) : Form(app.text(), app.timers(), "frmGame"), app_(app) {
    setCaption(assets::kCaption);
    auto built = assets::buildForm(*this, assets::gameControls(), assets::gameTimers());
    picSurface0 = built.get<forms::PictureBox>("picSurface(0)");
    picScore = built.get<forms::PictureBox>("picScore");
    Frame1 = built.get<forms::Frame>("Frame1");
    Label1 = built.get<forms::Label>("Label1");
    lblHint = built.get<forms::Label>("lblHint");
    Frame2 = built.get<forms::Frame>("Frame2");
    Label2 = built.get<forms::Label>("Label2");
    Label3 = built.get<forms::Label>("Label3");
    txtName = built.get<forms::TextBox>("txtName");
    for (int i = 0; i < 3; ++i)
        lblExit[static_cast<size_t>(i)] =
            built.get<forms::Label>("lblExit(" + std::to_string(i) + ")");
    for (int i = 0; i < 2; ++i)
        lblRank[static_cast<size_t>(i)] =
            built.get<forms::Label>("lblRank(" + std::to_string(i) + ")");
    tmrAni = built.timer("tmrAni");
    tmrIsiLoad = built.timer("tmrIsiLoad");
    tmrLv = built.timer("tmrLv");
    tmrScore = built.timer("tmrScore");

    tmrAni->onTimer = [this] { tmrAni_Timer(); };
    tmrAni->wouldAct = [this] { return tmrAni_WouldAct(); };
    tmrIsiLoad->onTimer = [this] { tmrIsiLoad_Timer(); };
    tmrLv->onTimer = [this] { tmrLv_Timer(); };
    tmrScore->onTimer = [this] { tmrScore_Timer(); };
    picSurface0->onMouseDown = [this](int b, int x, int y) { picSurface_MouseDown(b, x, y); };
    picSurface0->onMouseMove = [this](int, int x, int y) { picSurface_MouseMove(x, y); };
    picSurface0->onMouseUp = [this](int, int, int) { picSurface_MouseUp(); };
    for (int i = 0; i < 3; ++i) {
        lblExit[static_cast<size_t>(i)]->onClick = [this, i] { lblExit_Click(i); };
        lblExit[static_cast<size_t>(i)]->onMouseMove = [this, i](int, int, int) {
            lblExit_MouseMove(i);
        };
    }
    Frame1->onMouseMove = [this](int, int, int) { Frame1_MouseMove(); };
    for (int i = 0; i < 2; ++i) {
        lblRank[static_cast<size_t>(i)]->onClick = [this, i] { lblRank_Click(i); };
        lblRank[static_cast<size_t>(i)]->onMouseMove = [this, i](int, int, int) {
            lblRank_MouseMove(i);
        };
    }
    Frame2->onMouseMove = [this](int, int, int) { Frame2_MouseMove(); };
    onKeyPress = [this](int key) { Form_KeyPress(key); };
    onLoad = [this] { Form_Load(); };
    onUnload = [this] { Form_Unload(); };
}

FrmGame::~FrmGame() = default;

Module1& FrmGame::module() {
    return app_.module();
}

void FrmGame::Form_Unload() {
    for (forms::Timer* t : {tmrAni, tmrIsiLoad, tmrLv, tmrScore})
        t->setEnabled(false);
    app_.onSymbolsChanged = nullptr;
}

void FrmGame::Form_Load() {
    Module1& m = module();
    app_.rng().seed(app_.seedValue());
    // S switches the sheets while the board is up: the settled blocks are drawn again at once.
    app_.onSymbolsChanged = [this] { RepaintBlocks(); };
    app_.PlaceForm(*this);
    picSurface0->Move(0, 0);
    picSurface0->Resize(640, 480);
    // The back buffer is a second surface of the same size, never shown.
    picSurface1 =
        forms::Picture(picSurface0->Width(), picSurface0->Height(), picSurface0->BackColor());
    const forms::Picture& suzi = assets::picture(Pic::Suzi);
    if (m.GameMode == 0) {
        m.ApiRet = BitBlt(picSurface0->image(), 50, 15, 125, 30, suzi, 0, 40, Rop::SrcCopy);
        picScore->Move(195, 10);
        picScore->Resize(250, 40);
    } else {
        m.ApiRet = BitBlt(picSurface0->image(), 50, 435, 125, 30, suzi, 125, 40, Rop::SrcCopy);
        picScore->Move(30, 5);
        picScore->Resize(270, 45);
    }
    Frame1->Move(280, 190);
    Frame2->Move(205, 190);
    if (m.GameMode == 0)
        StartEndless();
    else
        LoadStage();
}

void FrmGame::PaintGround(forms::Picture& target, int x, int y) {
    module().ApiRet = BitBlt(target, board::cellX(x), board::cellY(y), 30, 30,
                             assets::picture(Pic::Zimen), 0, 30 * GroundTile, Rop::SrcCopy);
}

void FrmGame::PaintBlock(forms::Picture& target, int x, int y, int code) {
    module().ApiRet = BitBlt(target, board::cellX(x), board::cellY(y), 30, 30, app_.sheet(Pic::Isi),
                             30 * tiles::kind(code).blockCell, 0, Rop::SrcCopy);
}

void FrmGame::RepaintBlocks() {
    forms::Picture& surface = picSurface0->image();
    for (int y = 0; y < board::kSize; ++y)
        for (int x = 0; x < board::kSize; ++x) {
            const int code = Board(x, y);
            if (!board::isSettled(code)) continue;
            // A cell the visible surface shows as the back buffer holds it takes the new block
            // on both at once; one with a bolt or a burst over it gets it with the next tick.
            const int px = board::cellX(x), py = board::cellY(y);
            bool same = true;
            for (int j = 0; j < 30 && same; ++j)
                for (int i = 0; i < 30 && same; ++i)
                    same = surface.pixel(px + i, py + j) == picSurface1.pixel(px + i, py + j);
            PaintBlock(picSurface1, x, y, code);
            if (same)
                module().ApiRet =
                    BitBlt(surface, px, py, 30, 30, picSurface1, px, py, Rop::SrcCopy);
        }
    picSurface0->Refresh();
}

void FrmGame::CopyPlayArea() {
    // After a copy the play area of both surfaces is the same picture, so the next copy can
    // only change pixels where one of the two was drawn on since: both keep a log of that
    // (damage log 1), and only those parts are copied. With nothing moving, nothing is.
    forms::Picture& surface = picSurface0->image();
    for (forms::Picture* p : {&surface, &picSurface1})
        if (!p->watching(1)) p->watch(1);  // a new picture: copy all of it
    forms::Damage todo = surface.damage(1);
    todo.add(picSurface1.damage(1));
    const forms::Rect play{board::kPlayLeft, board::kPlayTop, board::kPlaySize, board::kPlaySize};
    for (const forms::Rect& d : todo.rects()) {
        const forms::Rect r = forms::intersect(d, play);
        if (!r.empty())
            module().ApiRet =
                BitBlt(surface, r.x, r.y, r.w, r.h, picSurface1, r.x, r.y, Rop::SrcCopy);
    }
    surface.clearDamage(1);
    picSurface1.clearDamage(1);
}

void FrmGame::DrawBulbFrame() {
    for (int side = board::kTop; side <= board::kLeft; ++side)
        for (int i = 0; i < board::kSize; ++i)
            PaintBulb(side, i, false);
    if (BulbSide < board::kTop || BulbSide > board::kLeft) return;
    const int index = board::bulbIndex(BulbSide, BulbCol, BulbRow);
    // A stage file may name a bulb beside the board's corner, where none stands: none is lit.
    if (index < 0 || index >= board::kSize) return;
    PaintBulb(BulbSide, index, true);
}

}  // namespace korvane
