// What the edge hands the program (the player's input and the passing of time), and what it
// asks the program back to show it. The application implements it; the edge knows nothing else
// of the program.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "forms/Keys.h"
#include "forms/Timer.h"

namespace korvane {

// A rectangle in a window's client area, in pixels.
struct ClientRect {
    int left = 0, top = 0, width = 0, height = 0;
};

class Input {
  public:
    // The input comes in the toolkit's names: forms::Button for the mouse buttons, the caret
    // keys as forms::EditKey, no deadline as the timer queue's kNever.
    static constexpr int64_t kNever = forms::TimerQueue::kNever;
    static constexpr int kNoWindow = -1;
    using EditKey = forms::EditKey;

    virtual ~Input() = default;

    // ---- the player, in the visible window (client pixels) ----
    virtual void mouseDown(int x, int y, int button) = 0;
    virtual void mouseMove(int x, int y) = 0;
    virtual void mouseUp(int x, int y, int button) = 0;
    // A character key: 8 backspace, 13 Enter, 27 Esc, or a printable character.
    virtual void keyPress(int code) = 0;
    // The caret keys of a one-line edit box, for the focused text box.
    virtual void editKey(EditKey key) = 0;
    // Committed text (UTF-8), and the text an input method is still composing.
    virtual void typeText(const std::string& text) = 0;
    virtual void composeText(const std::string& text) = 0;
    // The player moved the visible window (outer corner) / pressed its close button.
    virtual void windowMoved(int left, int top) = 0;
    // The window manager told the frame round a window only after it went on the screen, or
    // changed it: a window the program centred may want centring again.
    virtual void frameChanged() = 0;
    virtual void closeWindow() = 0;

    // ---- time: the edge moves the clock on and fires what falls due ----
    // The earliest deadline of a running timer whose tick would change something, or kNever.
    // A tick left out changes nothing: the timers keep their phase, whenever the edge wakes.
    virtual int64_t nextDeadline() const = 0;
    // Fires every timer that is due at `now`, one at a time.
    virtual void runTimers(int64_t now) = 0;
    // The earliest deadline of a running timer whose last tick played a cue, or kNever: an edge
    // whose audio sleeps between cues may wake it a little ahead, so that the cue finds it
    // awake.
    virtual int64_t nextAudibleDeadline() const = 0;

    // ---- what the edge shows ----
    // The window the player sees and input goes to, or kNoWindow.
    virtual int visibleWindow() = 0;
    // Where the focused text box lies in the visible window; nothing while no box has the focus.
    virtual std::optional<ClientRect> textInputRect() = 0;
};

}  // namespace korvane
