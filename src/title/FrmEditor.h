// The stage editor, opened with E from the stage menu: the board with its 36 bulbs, a palette
// of every tile kind and the ground, the strikes, and Try, Check, Save, Open and Share.
#pragma once

#include <array>
#include <memory>
#include <string>
#include <vector>

#include "core/StageCheck.h"
#include "core/StageDraft.h"
#include "forms/Form.h"

namespace korvane {

class App;

class FrmEditor : public forms::Form {
  public:
    explicit FrmEditor(App& app);

    // The buttons down the right, in their order.
    enum Button { StrikesUp, StrikesDown, Try, Check, Save, Open, Share, kButtons };

    void Form_Load();
    void Form_Unload();
    void Form_KeyPress(int KeyAscii);
    void Button_Click(int index);
    void picEditor_MouseDown(int button, int x, int y);
    void picEditor_MouseMove(int buttons, int x, int y);
    void tmrCheck_Timer();

    // What the driver's `state` shows.
    const editor::StageDraft& draft() const { return draft_; }
    int tool() const { return tool_; }
    std::string message() const;
    std::string code() const;

    forms::PictureBox* picEditor = nullptr;
    std::array<forms::Label*, kButtons> cmdButton{};
    forms::Label* lblStrikes = nullptr;
    std::array<forms::Label*, 2> lblMsg{};
    forms::Timer* tmrCheck = nullptr;

  private:
    // A press or a drag over the board or the palette with `button` held.
    void PaintAt(int button, int x, int y, bool pressed);
    void Redraw();
    void Say(const std::string& line1, const std::string& line2 = "");
    void StopCheck();

    App& app_;
    editor::StageDraft draft_;
    int tool_ = 1;  // the palette's choice: a kind, or the ground (editor::kGround)
    std::unique_ptr<editor::StageCheck> check_;
    std::vector<std::string> saved_;  // the saved stages Open steps through, newest first
    size_t opened_ = 0;               // how many of them Open has shown
};

}  // namespace korvane
