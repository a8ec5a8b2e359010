// The game in the browser: the same program over the page's edge. main returns at once and the
// page's events and timeouts run the game from then on (nothing loops).
#include <emscripten/emscripten.h>

#include <charconv>
#include <memory>
#include <optional>
#include <string>

#include "config/RankingConfig.h"
#include "core/StageCode.h"
#include "forms/Keys.h"
#include "forms/Text.h"
#include "game/FrmGame.h"
#include "platform/web/WebPlatform.h"
#include "program/ProgramApp.h"
#include "title/FrmTitle.h"

// The page's side (korvane.js): the value of `name` in the page's address into `out`, cut to
// `size` bytes with its end; returns the bytes the whole of it takes with its end, 0 if there is
// none.
extern "C" int korvane_page_param(const char* name, char* out, int size);

namespace {

// The program folder as the page's data package lays it out.
constexpr const char* kAppDir = "/korvane";

// A whole number from the page's address (`name`), or nothing: none there, or
// not a whole number that fits (a warning in the browser's console).
std::optional<uint32_t> numberFromAddress(const char* name) {
    char text[32];
    const int length = korvane_page_param(name, text, sizeof text);
    if (length == 0) return std::nullopt;
    // Longer than the buffer is longer than any such number: let the check below refuse it.
    const std::string s =
        length <= static_cast<int>(sizeof text) ? text : std::string(text) + "...";
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        emscripten_log(EM_LOG_WARN,
                       "korvane: %s=%s is no whole number from 0 to 4294967295, ignored", name,
                       s.c_str());
        return std::nullopt;
    }
    return v;
}

// `?seed=N` in the page's address: the number every game window seeds its random blocks with,
// as korvane-sim's --seed, so that a test (or a bug report) can replay one game. Without it the
// game seeds with the clock, as on the desktop.
std::optional<uint32_t> seedFromAddress() {
    return numberFromAddress("seed");
}

// `?s=CODE` in the page's address: the stage to play at once, as korvane's --stage. A bad code
// is one line in the page's log and the title shows as usual.
std::optional<korvane::StageFile> stageFromAddress() {
    // Room for the longest code and its end; a longer one is refused by its length.
    std::string text(korvane::stagecode::kMaxLength + 2, '\0');
    const int length = korvane_page_param("s", text.data(), static_cast<int>(text.size()));
    if (length == 0) return std::nullopt;
    if (length > static_cast<int>(text.size())) {
        // Only its length matters now: the reader refuses it for that alone.
        text = std::string(static_cast<size_t>(length - 1), 'A');
    } else {
        text.resize(static_cast<size_t>(length - 1));
    }
    korvane::StageFile stage;
    std::string why;
    if (!korvane::stagecode::decode(text, stage, why)) {
        emscripten_log(EM_LOG_WARN, "korvane: s=: %s; the title shows as usual", why.c_str());
        return std::nullopt;
    }
    return stage;
}

korvane::AppOptions pageOptions() {
    korvane::AppOptions options{kAppDir, seedFromAddress()};
    options.stage = stageFromAddress();
    return options;
}

struct Game {
    korvane::WebPlatform platform;
    korvane::ProgramApp app{platform, pageOptions()};
};

Game* game = nullptr;

// What the page's control bar shows: each control only where it does something.
enum PageState {
    kGameShown = 1,   // the game window is the visible one
    kStageGame = 2,   // ... in the stage game (Undo, Hint)
    kExitDialog = 4,  // ... with the exit dialog up (Pause has nothing more to do)
    kNameDialog = 8,  // ... with the endless game's name dialog up
    kMuted = 16,
    kSymbols = 32,
    kStageMenu = 64,  // the title's stage menu is shown (Editor, Daily)
    kEditor = 128,    // the stage editor is the visible window (Back)
};

int pageState() {
    korvane::ProgramApp& app = game->app;
    int state = 0;
    if (app.choices().mute) state |= kMuted;
    if (app.choices().symbols) state |= kSymbols;
    const korvane::forms::Form* shown = app.visibleForm();
    if (shown == &app.title() && app.title().menuState() == "stage") state |= kStageMenu;
    if (korvane::Window* e = app.window("editor"); e && shown == &e->form()) state |= kEditor;
    korvane::FrmGame* g = app.game();
    if (g && shown == g) {
        state |= kGameShown;
        if (app.module().GameMode == 1) state |= kStageGame;
        if (g->Frame1->Visible()) state |= kExitDialog;
        if (g->Frame2->Visible()) state |= kNameDialog;
    }
    return state;
}

// `?stage=N` in the page's address: the stage menu opens at stage N, as the title's click and
// "B mode" open it. A stage that is not there is ignored (with a warning in the console).
void openAtStage() {
    const auto wanted = numberFromAddress("stage");
    if (!wanted) return;
    korvane::ProgramApp& app = game->app;
    korvane::Module1& m = app.module();
    if (*wanted >= static_cast<uint32_t>(m.StageCount)) {
        emscripten_log(EM_LOG_WARN, "korvane: stage=%u: there is no such stage, ignored",
                       static_cast<unsigned>(*wanted));
        return;
    }
    m.StageNo = static_cast<int16_t>(*wanted);
    korvane::FrmTitle& title = app.title();
    title.picTitle_Click(0);
    title.Label1_Click(1);
    app.settle();
}

// The page's controls, in the order of the bar.
enum Control { kPause, kUndo, kHint, kBack, kSound, kSymbolsControl, kEditorControl, kDaily };

}  // namespace

extern "C" {
void korvane_page_failed(const char* why);

// A control of the page's bar: exactly what its key or button does on the desktop.
EMSCRIPTEN_KEEPALIVE void korvane_control(int which) {
    if (!game) return;
    korvane::ProgramApp& app = game->app;
    game->platform.control([&] {
        korvane::FrmGame* g = app.game();
        const bool onGame = g && app.visibleForm() == g;
        const int shown = pageState();
        switch (which) {
            case kPause:  // the right button on the board
                if (onGame) {
                    g->picSurface_MouseDown(korvane::forms::kRightButton, 0, 0);
                    app.settle();
                }
                break;
            case kUndo:  // Ctrl+Z
                if (onGame) app.keyPress(26);
                break;
            case kHint:  // H
                if (onGame && !g->focused()) app.keyPress('h');
                break;
            case kBack:  // Esc, in the game and in the editor
                if (onGame || (shown & kEditor)) app.keyPress(27);
                break;
            case kSound:  // M, also while the name box has the focus
                app.setMuted(!app.choices().mute);
                app.settle();
                break;
            case kSymbolsControl:  // S
                app.setSymbols(!app.choices().symbols);
                app.settle();
                break;
            case kEditorControl:  // E on the stage menu
                if (shown & kStageMenu) app.keyPress('e');
                break;
            case kDaily:  // D on the stage menu
                if (shown & kStageMenu) app.keyPress('d');
                break;
            default:
                break;
        }
    });
}

// The ranking's address from the packed ranking.cfg, read as "Yes" reads it; empty: none.
EMSCRIPTEN_KEEPALIVE const char* korvane_ranking_address() {
    static std::string address;
    address = korvane::RankingConfig::load(std::string(kAppDir) + "/ranking.cfg").address;
    return address.c_str();
}

// The page's own face for what the atlas lacks has arrived: lines drawn before are drawn again.
EMSCRIPTEN_KEEPALIVE void korvane_font_arrived() {
    if (game) game->app.text().forgetRendered();
}
}

int main() {
    try {
        static Game the_game;
        game = &the_game;
        game->app.start();
        openAtStage();
        game->platform.setPageState(pageState);
        game->platform.attach(game->app);
    } catch (const korvane::forms::FontError& e) {
        korvane_page_failed(e.what());
        return 1;
    }
    return 0;
}
