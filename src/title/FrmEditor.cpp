/*
 * Runs the stage editor window. The constructor builds its buttons, labels, picture box and check
 * timer in code, and the handlers are wired to them there. A StageDraft holds the stage: mouse
 * presses and drags change it, and Redraw repaints the board, bulbs and palette from it after each
 * change. The buttons act on that draft: Try hands it to the game window through the module, Check
 * runs a StageCheck one slice per timer tick, and Save, Open and Share go through the platform.
 * Say writes the two message lines, which the driver's state also reads.
 */
#include "title/FrmEditor.h"

#include "app/App.h"
#include "assets/Layouts.h"
#include "assets/Pictures.h"
#include "core/Layout.h"
#include "core/StageCode.h"
#include "core/Tiles.h"

namespace korvane {

namespace {

using assets::Pic;
using forms::BitBlt;
using forms::Rop;

// Captions in Button order, so the index a button's click handler passes is also its Button value.
constexpr std::array<const char*, FrmEditor::kButtons> kButtonText{
    "Strikes +", "Strikes -", "Try", "Check", "Save", "Open", "Share"};

// The palette: the ground first, then every kind of tile, two to a row left of the board.
constexpr int kPaletteItems = 1 + tiles::kCount;
// Worked example: palette item 3 sits at x = 40 + 45 * (3 % 2) = 85 and y = 105 + 40 * (3 / 2) =
// 145. Odd items go in the right column.
constexpr int kPaletteLeft = 40, kPaletteTop = 105, kPaletteStepX = 45, kPaletteStepY = 40;
constexpr int paletteX(int i) {
    return kPaletteLeft + kPaletteStepX * (i % 2);
}
constexpr int paletteY(int i) {
    return kPaletteTop + kPaletteStepY * (i / 2);
}
// The palette's item `i` is the ground (0) or the kind of code i.
constexpr int paletteCode(int i) {
    // The mapping is the identity, so the ground must be code 0 and the tile kinds must be codes 1
    // to tiles::kCount for the palette to cover them all.
    return i;
}

// Button i is drawn at y = 105 + 36 * i, so Save (4) sits at 249. The gap between buttons is 36 -
// 28 = 8 pixels.
constexpr int kButtonLeft = 515, kButtonTop = 105, kButtonStep = 36, kButtonW = 105, kButtonH = 28;
constexpr uint32_t kButtonBack = forms::rgb(48, 48, 64);
constexpr uint32_t kMark = forms::rgb(255, 255, 0);

// Draws a two-pixel outline inside the box (x, y, w, h) as four bars, leaving the box's interior
// as it was.
void frame(forms::Picture& p, int x, int y, int w, int h, uint32_t c) {
    p.fillRect(x, y, w, 2, c);
    p.fillRect(x, y + h - 2, w, 2, c);
    p.fillRect(x, y, 2, h, c);
    p.fillRect(x + w - 2, y, 2, h, c);
}

}  // namespace

// The buttons are bordered Labels rather than command buttons. Each click lambda captures its own
// i by value, so it reports the index it was made with.
FrmEditor::FrmEditor(App& app) : Form(app.text(), app.timers(), "frmEditor"), app_(app) {
    setCaption(assets::kCaption);
    for (int i = 0; i < kButtons; ++i) {
        forms::Label& b = create<forms::Label>("cmdButton(" + std::to_string(i) + ")");
        b.setAutoSize(false);
        b.setBorderStyle(true);
        b.setBackColor(kButtonBack);
        // The leading space keeps the caption off the label's left border.
        b.setCaption(std::string(" ") + kButtonText[static_cast<size_t>(i)]);
        b.Move(kButtonLeft, kButtonTop + kButtonStep * i);
        b.setSize(kButtonW, kButtonH);
        b.onClick = [this, i] { Button_Click(i); };
        add(b);
        cmdButton[static_cast<size_t>(i)] = &b;
    }
    lblStrikes = &create<forms::Label>("lblStrikes");
    lblStrikes->Move(kButtonLeft, 70);
    add(*lblStrikes);
    for (size_t i = 0; i < lblMsg.size(); ++i) {
        lblMsg[i] = &create<forms::Label>("lblMsg(" + std::to_string(i) + ")");
        lblMsg[i]->Move(20, 428 + 24 * static_cast<int>(i));
        add(*lblMsg[i]);
    }
    picEditor = &create<forms::PictureBox>("picEditor");
    add(*picEditor);
    // A slice of the check a tick: the clock the check's time is measured by moves on by a
    // tick even when the slice before it ran late.
    tmrCheck = &createTimer(editor::StageCheck::kSliceMillis, false);

    // The handlers are wired only after every control exists, because they reach cmdButton, lblMsg
    // and picEditor through this.
    tmrCheck->onTimer = [this] { tmrCheck_Timer(); };
    picEditor->onMouseDown = [this](int button, int x, int y) {
        picEditor_MouseDown(button, x, y);
    };
    picEditor->onMouseMove = [this](int buttons, int x, int y) {
        picEditor_MouseMove(buttons, x, y);
    };
    onLoad = [this] { Form_Load(); };
    onUnload = [this] { Form_Unload(); };
    onKeyPress = [this](int key) { Form_KeyPress(key); };
}

// Placing the form comes before the picture box is sized to the full 640 by 480, and the first
// Redraw comes last so that it paints the sized box.
void FrmEditor::Form_Load() {
    app_.PlaceForm(*this);
    picEditor->Move(0, 0);
    picEditor->Resize(640, 480);
    Say("Pick a tile on the left, then click or drag on the board; the right button clears.",
        "Click a bulb to light it. Esc: back to the stage menu.");
    Redraw();
}

// Stops the check timer so no slice runs after unload, and drops the stage a Try left in the
// module.
void FrmEditor::Form_Unload() {
    StopCheck();
    app_.module().PlayedStage.reset();
}

void FrmEditor::Form_KeyPress(int KeyAscii) {
    // Key 27 is Esc. A first Esc during a running check only cancels it; a further Esc closes the
    // editor.
    if (KeyAscii != 27) return;
    if (check_ && check_->running()) {
        check_->cancel();
        StopCheck();
        return;
    }
    app_.unload(*this);
}

void FrmEditor::Button_Click(int index) {
    Module1& m = app_.module();
    const std::string place = app_.platform().stagePlace();
    std::string error;
    switch (index) {
        case StrikesUp:
        case StrikesDown:
            // The draft is handed strikes() plus or minus one. Any limit on the value is left to
            // StageDraft, and the label shows whatever it then holds.
            draft_.setStrikes(draft_.strikes() + (index == StrikesUp ? 1 : -1));
            Redraw();
            return;
        case Try:
            // The check is stopped before the game opens so its timer does not keep stepping while
            // the game runs. PlayedDaily is cleared so the title does not treat this play as the
            // stage of the day.
            StopCheck();
            m.PlayedStage = draft_.toFile();
            m.PlayedStageCleared = false;
            m.PlayedDaily.clear();
            m.GameMode = 1;
            app_.openWindow("game");
            return;
        case Check:
            // Check toggles: pressed again while running, it cancels the check instead of starting
            // a new one.
            if (check_ && check_->running()) {
                check_->cancel();
                StopCheck();
                return;
            }
            // The check reads the platform's clock through this lambda, so its time runs on the
            // same virtual clock the driver's wait advances.
            check_ = std::make_unique<editor::StageCheck>(draft_.toFile(),
                                                          [this] { return app_.platform().now(); });
            Say(check_->message(), "Check or Esc stops it.");
            tmrCheck->setEnabled(true);
            return;
        case Save: {
            const std::string path = app_.platform().saveStage(draft_.toFile(), &error);
            if (path.empty())
                Say("Not saved: " + error);
            else
                Say("Saved as " + path.substr(path.find_last_of('/') + 1), place);
            // Emptying the list makes the next Open re-read the folder, so the stage just saved is
            // included.
            saved_.clear();
            return;
        }
        case Open: {
            // The list is re-read at the start and again once every entry has been shown. Worked
            // example: with three saved stages, Open shows 1 of 3, 2 of 3 and 3 of 3, then
            // re-reads the list and starts again at 1.
            if (saved_.empty() || opened_ >= saved_.size()) {
                saved_ = app_.platform().savedStages();
                opened_ = 0;
            }
            if (saved_.empty()) {
                Say("No saved stage in " + (place.empty() ? std::string("(no home)") : place));
                return;
            }
            StageFile stage;
            // opened_ moves on before the open is tried, so a file that fails to open is skipped
            // by the next Open rather than retried.
            const std::string& path = saved_[opened_++];
            const std::string name = path.substr(path.find_last_of('/') + 1);
            if (!app_.platform().openSavedStage(path, stage, &error)) {
                Say("Cannot open " + name + ": " + error);
                return;
            }
            // The draft is replaced only after a successful open, so a failure leaves the stage
            // being edited untouched.
            StopCheck();
            draft_ = editor::StageDraft::fromFile(stage);
            Say("Opened " + name + " (" + std::to_string(opened_) + " of " +
                    std::to_string(saved_.size()) + ", newest first)",
                "Open again for the one before.");
            Redraw();
            return;
        }
        case Share: {
            // The link goes on the clipboard too; where that is refused it is still shown.
            const std::string link = app_.platform().stageLink(code());
            app_.platform().copyText(link);
            Say(code(), link);
            return;
        }
        default:
            return;
    }
}

void FrmEditor::picEditor_MouseDown(int button, int x, int y) {
    PaintAt(button, x, y, true);
}

void FrmEditor::picEditor_MouseMove(int buttons, int x, int y) {
    // A drag paints only while the left or right button is held. It passes pressed as false, so
    // drags never pick from the palette or light bulbs.
    if (buttons & (forms::kLeftButton | forms::kRightButton)) PaintAt(buttons, x, y, false);
}

void FrmEditor::PaintAt(int button, int x, int y, bool pressed) {
    if (board::insideBoard(x, y)) {
        const int col = (x - board::kBoardLeft) / board::kCell;
        const int row = (y - board::kBoardTop) / board::kCell;
        // Only the left button paints the chosen tool; any other button paints the ground, which
        // clears the cell.
        const int code = (button & forms::kLeftButton) ? tool_ : editor::kGround;
        // Repaints only when the cell really changes and the draft accepts the placement, so a
        // drag across same-coloured cells costs no redraws.
        if (draft_.at(col, row) != code && draft_.place(col, row, code)) Redraw();
        return;
    }
    // The palette and the bulbs react only to a fresh press of the left button alone; a press that
    // also holds another button is ignored here.
    if (!pressed || button != forms::kLeftButton) return;
    for (int i = 0; i < kPaletteItems; ++i)
        if (x >= paletteX(i) && x < paletteX(i) + board::kCell && y >= paletteY(i) &&
            y < paletteY(i) + board::kCell) {
            tool_ = paletteCode(i);
            Redraw();
            return;
        }
    // Sides run from kTop to kLeft inclusive. The first bulb rectangle that contains the point is
    // lit.
    for (int side = board::kTop; side <= board::kLeft; ++side)
        for (int m = 0; m < board::kSize; ++m) {
            const board::BulbRect b = board::bulb(side, m);
            if (x >= b.x && x < b.x + b.w && y >= b.y && y < b.y + b.h) {
                draft_.light(side, m);
                Redraw();
                return;
            }
        }
}

void FrmEditor::tmrCheck_Timer() {
    // A tick can arrive with no check ever started, so a missing check is skipped.
    if (!check_) return;
    check_->step();
    if (check_->running()) {
        Say(check_->message(), "Check or Esc stops it.");
        return;
    }
    // Once the check has finished, StopCheck turns the timer off and shows the result with the
    // prefix "Check: ".
    StopCheck();
}

void FrmEditor::StopCheck() {
    tmrCheck->setEnabled(false);
    // The result is only said when the check has stopped running; with no check it just disables
    // the timer.
    if (check_ && !check_->running()) Say("Check: " + check_->message());
}

std::string FrmEditor::message() const {
    return lblMsg[0]->Caption();
}

std::string FrmEditor::code() const {
    // The code is encoded fresh from the draft on each call, so it always matches the current
    // board.
    return stagecode::encode(draft_.toFile());
}

void FrmEditor::Say(const std::string& line1, const std::string& line2) {
    lblMsg[0]->setCaption(line1);
    lblMsg[1]->setCaption(line2);
}

void FrmEditor::Redraw() {
    forms::Picture& p = picEditor->image();
    // The whole picture is cleared and repainted on every call; nothing from the previous frame is
    // kept.
    p.fill(forms::kBlack);
    const forms::Picture& ground = assets::picture(Pic::Zimen);
    const forms::Picture& isi = app_.sheet(Pic::Isi);
    // The ground comes from its own picture at (0, 0). Any other kind is cut from the sheet at
    // column blockCell, which starts kCell * blockCell pixels in.
    auto tile = [&](int px, int py, int code) {
        if (code == editor::kGround)
            BitBlt(p, px, py, board::kCell, board::kCell, ground, 0, 0, Rop::SrcCopy);
        else
            BitBlt(p, px, py, board::kCell, board::kCell, isi,
                   board::kCell * tiles::kind(code).blockCell, 0, Rop::SrcCopy);
    };
    for (int y = 0; y < board::kSize; ++y)
        for (int x = 0; x < board::kSize; ++x)
            tile(board::cellX(x), board::cellY(y), draft_.at(x, y));
    for (int side = board::kTop; side <= board::kLeft; ++side)
        for (int m = 0; m < board::kSize; ++m) {
            const board::BulbRect b = board::bulb(side, m);
            // The lit bulb is drawn from the lit coordinates of its source picture, and every
            // other bulb from the unlit ones.
            const bool lit = side == draft_.bulbSide() && m == draft_.bulbIndex();
            BitBlt(p, b.x, b.y, b.w, b.h, assets::picture(b.vertical ? Pic::Denkyu0 : Pic::Denkyu1),
                   lit ? b.litX : b.unlitX, lit ? b.litY : b.unlitY, Rop::SrcCopy);
        }
    for (int i = 0; i < kPaletteItems; ++i) {
        tile(paletteX(i), paletteY(i), paletteCode(i));
        // The chosen palette item gets a 38-pixel yellow outline, starting 4 pixels up and to the
        // left of its tile.
        if (paletteCode(i) == tool_) frame(p, paletteX(i) - 4, paletteY(i) - 4, 38, 38, kMark);
    }
    lblStrikes->setCaption("Strikes: " + std::to_string(draft_.strikes()));
    picEditor->Refresh();
}

}  // namespace korvane
