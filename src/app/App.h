// The application object: owns the shared module, the two windows and the sound cues, and
// routes the platform's input to the visible window. It knows the windows as forms: their own
// classes are known only where they are made (Windows.cpp).
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "app/Choices.h"
#include "app/Module1.h"
#include "app/Random.h"
#include "assets/Pictures.h"
#include "core/StageFile.h"
#include "forms/Form.h"
#include "forms/Text.h"
#include "forms/Timer.h"
#include "platform/Input.h"
#include "platform/Platform.h"

namespace korvane {

class FrmTitle;
class FrmGame;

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
    App(Platform& platform, AppOptions options);
    ~App() override;
    App(const App&) = delete;
    App& operator=(const App&) = delete;

    // Creates the title window, runs its load handler and shows it. The sound cues open
    // once the first picture is on the screen, as nothing in it needs them.
    void start();
    bool running() const { return running_; }

    // ---- shared by both windows ----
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
    // M: all sound off, or on again. Muted, no cue is opened or played, so the audio device
    // stays closed; a cue that would have started while muted is never heard.
    void setMuted(bool muted);
    // S: the blocks and orbs with symbols, or without; the board shows the other set at once.
    void setSymbols(bool symbols);

    // ---- sound cues ----
    void openCues();
    void playCue(const char* alias);
    void closeCues();

    // ---- windows ----
    // The windows by their own classes, for the driver and the tests that look into them.
    FrmTitle& title();
    FrmGame* game();
    // Creates the game window and runs its load handler.
    forms::Form& loadGame();
    // From the title to a new game window: the game loads, shows, and the title hides.
    void startGame();
    // Unloads the game window, the window going when the event ends, and shows the title
    // where the game window stood.
    void unloadGame();
    // Unloads the title window, which ends the program.
    void unloadTitle();
    // Moves the stage number on (or back) during a game; the stage picker hears of it.
    void StepStage(int by);
    std::function<void()> onStageMoved;
    // Called when the picture sheets change (colour symbols on or off); the game window, while
    // it is loaded, draws its board again with the other set.
    std::function<void()> onSymbolsChanged;
    // The window the player sees, if any.
    forms::Form* visibleForm();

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

    // ---- what the platform shows ----
    int visibleWindow() override;
    std::optional<ClientRect> textInputRect() override;

    // Ends the event: destroys unloaded windows and brings the platform's windows up to date.
    void settle();

  private:
    // Where the windows are made (Windows.cpp).
    std::unique_ptr<forms::Form> makeTitle();
    std::unique_ptr<forms::Form> makeGame();
    // The end of one event: unloaded windows go, and each visible window takes its refreshes.
    void endEvent();
    void sync(forms::Form& form, int id);

    Platform& platform_;
    AppOptions options_;
    Module1 module_;
    Random rng_;
    forms::TextRenderer text_;
    forms::TimerQueue timers_;
    std::unique_ptr<forms::Form> title_;
    std::unique_ptr<forms::Form> game_;
    std::unique_ptr<forms::Form> game_gone_;  // unloaded during the current event
    bool running_ = false;
    bool text_input_ = false;
    bool starting_ = false;
    bool cues_waiting_ = false;  // opened while starting: they open after the first picture
    bool cues_wanted_ = false;   // the title asked for the cues and has not closed them
    bool cues_open_ = false;     // the cues are open on the platform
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
    WindowState windows_[2];
    WindowState& stateOf(const forms::Form& form);
};

constexpr int kTitleWindow = 0;
constexpr int kGameWindow = 1;

}  // namespace korvane
