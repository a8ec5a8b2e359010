// The title window: the flickering title picture, the mode menu and the stage picker.
#pragma once

#include <array>
#include <string>

#include "forms/Form.h"

namespace korvane {

class App;

class FrmTitle : public forms::Form {
  public:
    explicit FrmTitle(App& app);

    void Form_Load();
    void Form_Activate();
    void Form_Unload();
    void tmrKirikae_Timer();
    void picTitle_Click(int index);
    void Label1_Click(int index);
    void Label1_MouseMove(int index);
    void picSelect_MouseMove();
    void ShowModeMenu();
    void ShowStageMenu();
    // The stage picker's number, as the module holds it.
    void ShowStageNo();
    // Keys of the stage menu: D plays the stage of the day, E opens the stage editor.
    void Form_KeyPress(int KeyAscii);
    // Today's stage (by the platform's UTC date) in the stage game.
    void PlayDaily();

    // The calm title's flash: `lit` brought down to a dim change over `dark`.
    static void CalmFlash(forms::Picture& lit, const forms::Picture& dark);

    // Which screen the player sees: "flicker", "mode" or "stage".
    std::string menuState() const;
    bool inModeMenu() const { return Label1[0]->Top() == 100; }

    forms::PictureBox* picSelect = nullptr;
    std::array<forms::PictureBox*, 2> picTitle{};
    std::array<forms::Label*, 4> Label1{};
    forms::Label* lblStage = nullptr;
    forms::Label* lblMsg = nullptr;
    forms::Timer* tmrKirikae = nullptr;

  private:
    App& app_;
};

}  // namespace korvane
