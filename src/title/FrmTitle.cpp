/*
 * Runs the title window. On load it counts the stage files, picks the starting stage and paints
 * the two title pictures. A timer then shows the second picture now and then until a click reveals
 * the menu picture. The same Label1 controls serve first as the mode menu and then as the stage
 * menu, re-captioned and moved by ShowModeMenu and ShowStageMenu. Clicks and keys write the mode,
 * the stage and the day into the module before opening the game or editor windows. menuState is
 * "flicker" until the menu picture is visible.
 */
#include "title/FrmTitle.h"

#include <filesystem>
#include <limits>
#include <system_error>

#include "app/App.h"
#include "assets/BuildForm.h"
#include "assets/Pictures.h"
#include "core/Daily.h"

namespace korvane {

namespace {

constexpr const char* kModePrompt = "ゲームモードを選んでください。";
constexpr const char* kStagePrompt = "ステージを選んでください。";
constexpr const char* kDailyCleared = "今日のステージをクリアしました。";
// Both help lists are indexed by the Label1 the mouse is over. Entry 3 of the mode list is empty
// because Label1[3] stays hidden in the mode menu.
constexpr std::array<const char*, 4> kModeHelp{
    "出現するブロックを消しつづけます。", "指定された回数以内の稲妻ですべてのブロックを消します。",
    "終了します。", ""};
constexpr std::array<const char*, 4> kStageHelp{"前のステージ", "次のステージ", "もどります。",
                                                "ゲームを始めます。"};

// Ordinary files matching stage/*.stg in the program folder; at most 32767 are counted.
int16_t countStageFiles(const std::string& folder) {
    // Each entry's own check uses fec, so an entry whose type cannot be read is skipped without
    // stopping the listing.
    std::error_code ec;
    int count = 0;
    // Stepping with an error code: a folder that fails half-way keeps what was counted so far
    // instead of throwing out of the load handler.
    for (std::filesystem::directory_iterator it(folder, ec), end; !ec && it != end;
         it.increment(ec)) {
        std::error_code fec;
        if (!it->is_regular_file(fec)) continue;
        const std::string ext = it->path().extension().string();
        // extension() keeps the dot, so the three letters are checked at positions 1 to 3. OR-ing
        // with 0x20 folds only 'S', 'T' and 'G' onto their lowercase forms, so "01.STG" counts and
        // "01.stgx" does not.
        if (ext.size() == 4 && (ext[1] | 0x20) == 's' && (ext[2] | 0x20) == 't' &&
            (ext[3] | 0x20) == 'g' && !it->path().stem().empty())
            if (count < std::numeric_limits<int16_t>::max()) ++count;
    }
    // The cap in the loop keeps the count within int16_t, so this cast never wraps.
    return static_cast<int16_t>(count);
}

}  // namespace

FrmTitle::FrmTitle(App& app) : Form(app.text(), app.timers(), "frmTitle"), app_(app) {
    setCaption(assets::kCaption);
    auto built = assets::buildForm(*this, assets::titleControls(), assets::titleTimers());
    picSelect = built.get<forms::PictureBox>("picSelect");
    for (int i = 0; i < 2; ++i)
        picTitle[static_cast<size_t>(i)] =
            built.get<forms::PictureBox>("picTitle(" + std::to_string(i) + ")");
    for (int i = 0; i < 4; ++i)
        Label1[static_cast<size_t>(i)] =
            built.get<forms::Label>("Label1(" + std::to_string(i) + ")");
    lblStage = built.get<forms::Label>("lblStage");
    lblMsg = built.get<forms::Label>("lblMsg");
    tmrKirikae = built.timer("tmrKirikae");

    tmrKirikae->onTimer = [this] { tmrKirikae_Timer(); };
    for (int i = 0; i < 2; ++i)
        picTitle[static_cast<size_t>(i)]->onClick = [this, i] { picTitle_Click(i); };
    for (int i = 0; i < 4; ++i) {
        Label1[static_cast<size_t>(i)]->onClick = [this, i] { Label1_Click(i); };
        Label1[static_cast<size_t>(i)]->onMouseMove = [this, i](int, int, int) {
            Label1_MouseMove(i);
        };
    }
    picSelect->onMouseMove = [this](int, int, int) { picSelect_MouseMove(); };
    onLoad = [this] { Form_Load(); };
    onActivate = [this] { Form_Activate(); };
    onUnload = [this] { Form_Unload(); };
    onKeyPress = [this](int key) { Form_KeyPress(key); };
    // A game may move the stage on while the title is away.
    app_.onStageMoved = [this] { ShowStageNo(); };
}

void FrmTitle::Form_Load() {
    Module1& m = app_.module();
    app_.sound().open();
    m.StageCount = countStageFiles(app_.GetAppPath() + "stage");
    // The picker opens at the stage reached in an earlier run, if that stage is still there.
    const int reached = app_.keep().kept().stage;
    // Worked example: a kept stage 5 with only 3 stage files found falls back to stage 0.
    m.StageNo = static_cast<int16_t>(reached < m.StageCount ? reached : 0);
    app_.PlaceForm(*this);
    for (forms::PictureBox* p : {picTitle[0], picTitle[1], picSelect}) {
        p->Move(0, 0);
        p->Resize(640, 480);
    }
    forms::BitBlt(picTitle[0]->image(), 0, 0, 640, 480, assets::picture(assets::Pic::Title0), 0, 0,
                  forms::Rop::SrcCopy);
    forms::BitBlt(picTitle[1]->image(), 0, 0, 640, 480, assets::picture(assets::Pic::Title1), 0, 0,
                  forms::Rop::SrcCopy);
    // Only the lit title picture is dimmed, using the dark one as its base; this is done before
    // both are first refreshed.
    if (app_.choices().calmTitle) CalmFlash(picTitle[1]->image(), picTitle[0]->image());
    picTitle[0]->Refresh();
    picTitle[1]->Refresh();
    ShowModeMenu();
    // A stage given to play at once: the player comes back from it to the stage menu.
    if (m.PlayedStage) {
        picTitle_Click(0);
        ShowStageMenu();
    }
}

void FrmTitle::Form_Activate() {
    // Back from a game: the picker shows the stage the module holds.
    ShowStageNo();
    // Back from the stage of the day, cleared today: the menu says so.
    const Module1& m = app_.module();
    // The message needs four things at once: a day was played, that day is today's UTC date, the
    // kept cleared day equals it, and the stage menu is showing.
    if (!m.PlayedDaily.empty() && m.PlayedDaily == app_.platform().utcDate() &&
        app_.keep().kept().dailyCleared == m.PlayedDaily && menuState() == "stage")
        lblMsg->setCaption(kDailyCleared);
}

void FrmTitle::CalmFlash(forms::Picture& lit, const forms::Picture& dark) {
    // The lit picture moved most of the way back to the dark one: each channel keeps an
    // eighth of its lift, so the whole picture's mean brightness does too.
    for (int y = 0; y < lit.height(); ++y)
        for (int x = 0; x < lit.width(); ++x) {
            const uint32_t l = lit.pixel(x, y), d = dark.pixel(x, y);
            uint32_t out = 0;
            for (int shift : {16, 8, 0}) {
                const int lc = static_cast<int>(l >> shift & 0xFF);
                const int dc = static_cast<int>(d >> shift & 0xFF);
                // Worked example: dark 40 and lit 200 give 40 + 160 / 8 = 60. A darker lit channel
                // shrinks toward the dark one the same way: dark 200 and lit 40 give 180.
                out |= static_cast<uint32_t>(dc + (lc - dc) / 8) << shift;
            }
            lit.setPixel(x, y, out);
        }
}

void FrmTitle::Form_Unload() {
    app_.sound().close();
}

void FrmTitle::tmrKirikae_Timer() {
    // Only the results 0 and 1 show the lit picture and play the title cue; any other result hides
    // it.
    const int r = app_.rng().below(10);
    if (r >= 2) {
        picTitle[1]->setVisible(false);
    } else {
        app_.sound().play(Cue::Title);
        picTitle[1]->setVisible(true);
    }
}

// Showing the menu picture also stops the flicker timer, and menuState leaves "flicker".
void FrmTitle::picTitle_Click(int) {
    picSelect->setVisible(true);
    tmrKirikae->setEnabled(false);
}

void FrmTitle::ShowModeMenu() {
    // Everything is hidden first, then recaptioned and moved while hidden. Label1[3] and lblStage
    // stay hidden in the mode menu.
    for (forms::Control* c :
         {static_cast<forms::Control*>(Label1[0]), static_cast<forms::Control*>(Label1[1]),
          static_cast<forms::Control*>(Label1[2]), static_cast<forms::Control*>(lblMsg),
          static_cast<forms::Control*>(Label1[3]), static_cast<forms::Control*>(lblStage)})
        c->setVisible(false);
    Label1[0]->setCaption("A  m o d e");
    Label1[1]->setCaption("B  m o d e");
    Label1[2]->setCaption("E n d");
    lblMsg->setCaption(kModePrompt);
    Label1[0]->Move(150, 100);
    Label1[1]->Move(325, 300);
    Label1[2]->Move(530, 430);
    lblMsg->Move(200, 210);
    for (forms::Control* c :
         {static_cast<forms::Control*>(Label1[0]), static_cast<forms::Control*>(Label1[1]),
          static_cast<forms::Control*>(Label1[2]), static_cast<forms::Control*>(lblMsg)})
        c->setVisible(true);
}

void FrmTitle::ShowStageMenu() {
    for (forms::Label* l : {Label1[0], Label1[1], Label1[2], Label1[3], lblMsg, lblStage})
        l->setVisible(false);
    ShowStageNo();
    Label1[0]->setCaption("≪");
    Label1[1]->setCaption("≫");
    Label1[2]->setCaption("E x i t");
    lblMsg->setCaption(kStagePrompt);
    Label1[0]->Move(150, 200);
    Label1[1]->Move(460, 200);
    Label1[3]->Move(270, 275);
    lblStage->Move(305, 180);
    // Only the height changes here; lblMsg keeps whatever left edge it already had.
    lblMsg->Move(lblMsg->Left(), 350);
    for (forms::Label* l : {Label1[0], Label1[1], Label1[2], Label1[3], lblMsg, lblStage})
        l->setVisible(true);
}

void FrmTitle::Label1_Click(int index) {
    Module1& m = app_.module();
    // The mode menu returns early, so the stage number is refreshed only for stage-menu clicks.
    if (inModeMenu()) {
        switch (index) {
            case 0:
                m.GameMode = 0;
                app_.openWindow("game");
                break;
            case 1:
                m.GameMode = 1;
                ShowStageMenu();
                break;
            case 2:
                app_.unload(*this);
                break;
            default:
                break;
        }
        return;
    }
    switch (index) {
        case 0:
            StepStage(m, -1);
            break;
        case 1:
            StepStage(m, 1);
            break;
        case 2:
            ShowModeMenu();
            break;
        case 3:
            // Clears the stage and the day that a Try or a daily play left in the module before
            // the numbered stage is started.
            m.PlayedStage.reset();
            m.PlayedDaily.clear();
            app_.openWindow("game");
            break;
        default:
            break;
    }
    ShowStageNo();
}

void FrmTitle::Form_KeyPress(int KeyAscii) {
    // The keys work only in the stage menu. D plays the stage of the day and E opens the editor.
    if (menuState() != "stage") return;
    if (KeyAscii == 'd' || KeyAscii == 'D') PlayDaily();
    if (KeyAscii == 'e' || KeyAscii == 'E') app_.openWindow("editor");
}

void FrmTitle::PlayDaily() {
    Module1& m = app_.module();
    const std::optional<int64_t> day = daily::dayNumber(app_.platform().utcDate());
    // A date that yields no day number starts nothing.
    if (!day) return;
    // PlayedDaily keeps the date of the played day, which Form_Activate later compares with
    // today's date and with the kept cleared day.
    m.PlayedDaily = daily::dateOf(*day);
    m.GameMode = 1;
    m.PlayedStage = daily::stageOf(*day).generated.stage;
    m.PlayedStageCleared = false;
    app_.openWindow("game");
}

void FrmTitle::ShowStageNo() {
    const std::string no = std::to_string(app_.module().StageNo);
    // The caption is written only when the number differs.
    if (lblStage->Caption() != no) lblStage->setCaption(no);
}

void FrmTitle::Label1_MouseMove(int index) {
    // The bold set here is undone only by picSelect_MouseMove, when the mouse moves back onto the
    // menu picture.
    Label1[static_cast<size_t>(index)]->setFontBold(true);
    lblMsg->setCaption(inModeMenu() ? kModeHelp[static_cast<size_t>(index)]
                                    : kStageHelp[static_cast<size_t>(index)]);
}

void FrmTitle::picSelect_MouseMove() {
    for (forms::Label* l : Label1)
        l->setFontBold(false);
    lblMsg->setCaption(inModeMenu() ? kModePrompt : kStagePrompt);
}

std::string FrmTitle::menuState() const {
    // The menu picture stays hidden until a title click or a stage set at load shows it, so
    // "flicker" is the state before that.
    if (!picSelect->Visible()) return "flicker";
    return inModeMenu() ? "mode" : "stage";
}

}  // namespace korvane
