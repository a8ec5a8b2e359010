// The game in the browser: the same program over the page's edge. main returns at once and the
// page's events and timeouts run the game from then on (nothing loops).
#include <emscripten/emscripten.h>

#include <charconv>
#include <memory>
#include <optional>
#include <string>

#include "core/StageCode.h"
#include "forms/Text.h"
#include "platform/web/WebPlatform.h"
#include "program/ProgramApp.h"

// The page's side (korvane.js): the `seed` of the page's address into `out`, cut to `size`
// bytes with its end; returns the bytes the whole of it takes with its end, 0 if there is none.
extern "C" int korvane_page_seed(char* out, int size);
// The same for `s`, a stage code to play at once.
extern "C" int korvane_page_stage(char* out, int size);

namespace {

// The program folder as the page's data package lays it out.
constexpr const char* kAppDir = "/korvane";

// `?seed=N` in the page's address: the number every game window seeds its random blocks with,
// as korvane-sim's --seed, so that a test (or a bug report) can replay one game. Without it the
// game seeds with the clock, as on the desktop.
std::optional<uint32_t> seedFromAddress() {
    char text[32];
    const int length = korvane_page_seed(text, sizeof text);
    if (length == 0) return std::nullopt;
    // Longer than the buffer is longer than any such number: let the check below refuse it.
    const std::string s =
        length <= static_cast<int>(sizeof text) ? text : std::string(text) + "...";
    uint32_t v = 0;
    auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    if (s.empty() || ec != std::errc() || end != s.data() + s.size()) {
        emscripten_log(EM_LOG_WARN,
                       "korvane: seed=%s is no whole number from 0 to 4294967295, the clock "
                       "seeds the game",
                       s.c_str());
        return std::nullopt;
    }
    return v;
}

// `?s=CODE` in the page's address: the stage to play at once, as korvane's --stage. A bad code
// is one line in the page's log and the title shows as usual.
std::optional<korvane::StageFile> stageFromAddress() {
    // Room for the longest code and its end; a longer one is refused by its length.
    std::string text(korvane::stagecode::kMaxLength + 2, '\0');
    const int length = korvane_page_stage(text.data(), static_cast<int>(text.size()));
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

}  // namespace

extern "C" {
void korvane_page_failed(const char* why);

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
        game->platform.attach(game->app);
    } catch (const korvane::forms::FontError& e) {
        korvane_page_failed(e.what());
        return 1;
    }
    return 0;
}
