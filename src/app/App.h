// The application object: owns the shared module, the windows and the sound cues, and routes
// the platform's input to the visible window. It holds the windows through one interface, from
// the list of kinds it is given: their own classes are known only where the list is made.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Choices.h"
#include "app/Keep.h"
#include "app/Module1.h"
#include "app/Random.h"
#include "app/Sound.h"
#include "app/Window.h"
#include "assets/Pictures.h"
#include "core/StageFile.h"
#include "forms/Form.h"
#include "forms/Text.h"
#include "forms/Timer.h"
#include "platform/Input.h"
#include "platform/Platform.h"

namespace korvane {

struct AppOptions {
    std::string appDir;            // the program folder
    std::optional<uint32_t> seed;  // replaces the clock value the game window seeds with
    // Whether the windows are composed and presented at the end of every event. The driver
    // turns it off: it composes only when a command asks for pixels.
    bool present = true;
    Choices choices{};  // how the session starts; M and S change two of them later
    // A stage to play at once (`--stage CODE`): the title opens on its stage menu and the
    // stage game plays this stage; leaving it or clearing it comes back to that menu.
    std::optional<StageFile> stage{};
};

class App : public Input {
  public:
    // The windows are made from `windows`, the first of them at start(); an application
    // given none runs no window (for tests of its helpers).
    App(Platform& platform, AppOptions options, WindowList windows = {});
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Creates the first window of the list, runs its load handler and shows it. The sound cues
    // open once the first picture is on the screen, as nothing in it needs them.
    void start();
    bool running() const { return running_; }

    // ---- shared by the windows ----
    Platform& platform() { return platform_; }
    Module1& module() { return module_; }
    Random& rng() { return rng_; }
    forms::TextRenderer& text() { return text_; }
    forms::TimerQueue& timers() { return timers_; }
    // The program folder with exactly one trailing '/', worked out afresh on every call.
    std::string GetAppPath() const;
    // Gives the form a 640 by 480 client area and centres the whole window on the screen.
    void PlaceForm(forms::Form& form);
    // The clock value the game window seeds the generator with.
    uint32_t seedValue();

    // ---- the player's choices ----
    const Choices& choices() const { return options_.choices; }
    // A picture sheet; picIsi and picBakuhatu from the set the player chose.
    const forms::Picture& sheet(assets::Pic id) const;
    // M: all sound off, or on again (see Sound::setMuted). Kept for the next run, as are
    // the other choices the player makes in play.
    void setMuted(bool muted);
    // S: the blocks and orbs with symbols, or without; the board shows the other set at once.
    void setSymbols(bool symbols);
    // The calm title from the next title on (the page's own control; the desktop's is the
    // --calm-title option, which holds for its run and is not kept).
    void setCalmTitle(bool calm);

    // ---- kept between runs ----
    // Read when the application is made: the player's kept choices add to the session's, and
    // the stage picker opens at the stage reached.
    Keep& keep() { return keep_; }

    // ---- sound ----
    Sound& sound() { return sound_; }

    // ---- windows ----
    // Loads the window of kind `name` (running its load handler), shows it and hides the one
    // the player saw, which shows again when this one is unloaded. A window of that kind still
    // loaded is unloaded first.
    forms::Form& openWindow(const std::string& name);
    // Unloads a window: its form stops what it runs now and the object goes when the event
    // is over; the window it was opened from shows where it stood. Unloading the first window
    // unloads every other one and ends the program.
    void unload(forms::Form& form);
    // Moves the stage number on (or back) during a game; the stage picker hears of it.
    void StepStage(int by);
    std::function<void()> onStageMoved;
    // Called when the picture sheets change (colour symbols on or off); the game window, while
    // it is loaded, draws its board again with the other set.
    std::function<void()> onSymbolsChanged;
    // The window the player sees, if any.
    forms::Form* visibleForm();
    // The loaded window of kind `name`, if any; the first window stays after the program ends.
    Window* window(const std::string& name);
    // The kinds of window, in the order of the list (a window's id is its place in it).
    const WindowList& windowKinds() const { return kinds_; }
    // Counts the windows loaded and unloaded so far: a change says the set of windows changed.
    uint64_t windowChanges() const { return window_changes_; }

    // ---- input from the platform, for the visible window ----
    void mouseDown(int x, int y, int button) override;
    void mouseMove(int x, int y) override;
    void mouseUp(int x, int y, int button) override;
    void keyPress(int code) override;
    // Home, End, the arrows and Delete, for the focused text box.
    void editKey(EditKey key) override;
    void typeText(const std::string& text) override;
    void composeText(const std::string& text) override;
    // The player moved the visible window / pressed its close button.
    void windowMoved(int left, int top) override;
    void closeWindow() override;
    // Centres again a window that is still where PlaceForm put it with another frame.
    void frameChanged() override;

    // ---- time ----
    // A tick that would change nothing wakes nobody: the edge sleeps through it.
    int64_t nextDeadline() const override { return timers_.nextWakeUp(); }
    // Fires every timer that is due at `now`, one at a time, each its own event; the windows
    // are brought up to date once, after the last.
    void runTimers(int64_t now) override;
    int64_t nextAudibleDeadline() const override {
        return sound_.muted() ? kNever : timers_.nextAudible();
    }

    // ---- what the platform shows ----
    int visibleWindow() override;
    std::optional<ClientRect> textInputRect() override;

    // Ends the event: destroys unloaded windows and brings the platform's windows up to date.
    void settle();

  private:
    // The end of one event: unloaded windows go, and each visible window takes its refreshes.
    void endEvent();
    void sync(forms::Form& form, int id);
    void endProgram();

    Platform& platform_;
    AppOptions options_;
    Module1 module_;
    Random rng_;
    forms::TextRenderer text_;
    forms::TimerQueue timers_;
    Sound sound_;
    Keep keep_;
    bool running_ = false;
    bool text_input_ = false;
    // M and S, when the focus is on no text box; true if the key was one of them.
    bool choiceKey(int code);
    bool frame_news_ = false;  // the platform learnt a window frame since the last settle
    struct WindowState {
        bool created = false;
        bool visible = false;
        int left = 0, top = 0;
        forms::Picture composed;  // the client area as last handed to the platform
        bool has_presented = false;
        // Where PlaceForm put the window and the frame it reckoned with: a window manager
        // only tells its frame once the first window is on screen.
        bool placed = false;
        int placed_left = 0, placed_top = 0;
        FrameExtents placed_frame;
        int placed_scale = 1;
    };
    // A kind of window from the list, the one loaded if any, and how the platform shows it.
    struct Slot {
        std::unique_ptr<Window> window;
        int opener = -1;  // the window that was visible when this one opened
        WindowState state;
    };
    // A window unloaded during the current event: it goes when the event ends.
    struct Gone {
        int id;
        std::unique_ptr<Window> window;
    };
    WindowList kinds_;
    std::vector<Slot> slots_;
    std::vector<Gone> gone_;
    uint64_t window_changes_ = 0;
    int idOf(const forms::Form& form) const;
    int idOf(const std::string& name) const;
    int visibleId();
    WindowState& stateOf(const forms::Form& form);
    // Moves the loaded window `id` to the ones that go when the event ends.
    void dropWindow(int id);
};

}  // namespace korvane
