// The game window: the board, the bulbs, the bolt, both ways to play and the two dialogs.
// Each concern lives in its own file: GameForm (load/unload, bulb frame), Input, Strike,
// Resolution, Animation, Score, Stage, Endless, Dialogs, Ranking.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "core/Layout.h"
#include "core/Rules.h"
#include "core/StageGame.h"
#include "forms/Form.h"
#include "forms/Picture.h"

namespace korvane {

class App;
struct Module1;

class FrmGame : public forms::Form {
  public:
    explicit FrmGame(App& app);
    ~FrmGame() override;

    // ---- GameForm.cpp ----
    void Form_Load();
    // The window's timers stop when it is unloaded; the object goes when the event is over.
    void Form_Unload();
    // All 36 bulbs unlit into the back buffer, then the lit one chosen by BulbSide.
    void DrawBulbFrame();
    // Ground tile at cell (x, y) / settled block of its code at (x, y), into one surface.
    void PaintGround(forms::Picture& target, int x, int y);
    void PaintBlock(forms::Picture& target, int x, int y, int code);
    // Paints every settled block again, from the sheet set the player now chose.
    void RepaintBlocks();
    // Copies the play area from the back buffer onto the visible surface.
    void CopyPlayArea();

    // ---- Input.cpp ----
    void picSurface_MouseDown(int Button, int X, int Y);
    void picSurface_MouseMove(int X, int Y);
    void picSurface_MouseUp();

    // ---- Strike.cpp ----
    void Strike(int X, int Y);
    // The lit bulb was hit: the rules trace the bolt and the window shows the trace.
    void FireBolt();
    // One bulb into the back buffer, lit or not; `index` is its column or row.
    void PaintBulb(int side, int index, bool lit);
    // One leg of the bolt onto the visible surface.
    void DrawBolt(const rules::Leg& leg);

    // ---- Resolution.cpp ----
    void BreakOrb(const rules::OrbBurst& orb);

    // ---- Animation.cpp ----
    void tmrAni_Timer();
    // Whether the next tick of tmrAni would change anything: a block appearing or bursting, or
    // a surface drawn on since the last tick.
    bool tmrAni_WouldAct() const;
    // The board is full: the game is over and every settled block bursts (`s` says which).
    void EndGame(const rules::TickResult& t, const rules::TickStep& s);

    // ---- Score.cpp ----
    void tmrScore_Timer();
    // `value` in the 25 by 40 digits of picSuzi from (x, y): at least `digits` of them, with
    // leading zeros, and as many more as it needs.
    void DrawDigits(forms::Picture& target, int x, int y, int32_t value, int digits);

    // ---- Stage.cpp ----
    void LoadStage();
    // A stage of no number cleared: the game window goes, back to where it was opened from.
    void StageCleared();
    // The strike strip: black, then one icon per strike left (the strip has room for six).
    void DrawStrikeStrip();

    // ---- Undo.cpp ----
    // The position as it stands, once its blocks have settled.
    stagegame::Position PositionNow() const;
    // A move is about to be made (a slide once the tile has moved, a recolour, a strike).
    void SaveMove(const stagegame::Position& before);
    // Backspace or Ctrl+Z: takes back the last move, at once or once the board is still.
    void UndoMove();
    // Puts the last move's position back on the board and every picture.
    void TakeBack();
    // A new stage, or the same one again: nothing to take back.
    void ClearMoves();

    // ---- Endless.cpp ----
    void StartEndless();
    void SpawnBlock();
    void ChangeGround();
    void tmrIsiLoad_Timer();
    void tmrLv_Timer();

    // ---- Hint.cpp ----
    struct Hint {
        stagegame::Position before;  // where the move is made from
        stagegame::Move move;
        std::string text;  // the move's text form; empty: no solution
    };
    // H: the next move of a solution from here within the strikes left, or that there is none.
    void ShowHint();
    // The hint goes with the next move, a take-back or another stage.
    void HideHint();
    // The mark over the visible surface; the animation timer draws it again after each tick.
    void DrawHintMark();
    std::optional<stagegame::Move> SolveHint(const stagegame::Position& now);
    void ShowHintText();
    std::string Wrap(const std::string& text);
    // The stage's teaching line, from teach/N.txt beside the stage folder ("" if none).
    std::string TeachingLine();
    // What the driver's state shows: the move, "none", "not found", or "" with no hint shown.
    std::string HintState() const;
    const std::optional<Hint>& hint() const { return hint_; }

    // ---- Dialogs.cpp ----
    void lblExit_Click(int Index);
    void lblExit_MouseMove(int Index);
    void Frame1_MouseMove();
    void Form_KeyPress(int KeyAscii);

    // ---- Ranking.cpp ----
    void lblRank_Click(int Index);
    void lblRank_MouseMove(int Index);
    void Frame2_MouseMove();
    void SendRanking();

    // ---- the board and the form-level variables ----
    int16_t& Board(int x, int y) { return board_[static_cast<size_t>(board::cellIndex(x, y))]; }
    int16_t Board(int x, int y) const {
        return board_[static_cast<size_t>(board::cellIndex(x, y))];
    }
    const rules::Cells& board() const { return board_; }

    int16_t BoltActive = 0;
    int16_t BulbSide = 0;
    int16_t BulbCol = 0;
    int16_t BulbRow = 0;
    int16_t StrikesLeft = 0;
    int16_t Dragging = 0;  // flag: 0 or -1
    int16_t DragCol = 0;
    int16_t DragRow = 0;
    int16_t SpawnCount = 0;
    int16_t BlockCount = 0;
    int32_t BreakCount = 0;
    int16_t GroundTile = 0;
    int16_t GameOver = 0;  // flag: 0 or -1

    // ---- controls ----
    forms::PictureBox* picSurface0 = nullptr;  // picSurface(0), the visible surface
    forms::Picture picSurface1;                // picSurface(1), the back buffer, never shown
    forms::PictureBox* picScore = nullptr;
    forms::Frame* Frame1 = nullptr;
    forms::Label* Label1 = nullptr;
    forms::Label* lblHint = nullptr;
    std::array<forms::Label*, 3> lblExit{};
    forms::Frame* Frame2 = nullptr;
    forms::Label* Label2 = nullptr;
    forms::Label* Label3 = nullptr;
    forms::TextBox* txtName = nullptr;
    std::array<forms::Label*, 2> lblRank{};
    forms::Timer* tmrAni = nullptr;
    forms::Timer* tmrIsiLoad = nullptr;
    forms::Timer* tmrLv = nullptr;
    forms::Timer* tmrScore = nullptr;

    App& app() { return app_; }
    Module1& module();

  private:
    App& app_;
    rules::Cells board_{};
    stagegame::History moves_;                     // the positions before the stage's moves
    std::optional<stagegame::Position> pickedUp_;  // the position before the held tile moves
    int undoWaiting_ = 0;   // take-backs asked for while the board was moving
    stagegame::Plan plan_;  // the solution the last hint came from
    std::optional<Hint> hint_;
    bool hintGaveUp_ = false;  // the search ran out of its budget
};

}  // namespace korvane
