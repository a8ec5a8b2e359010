// The game in the browser: the same program over the page's edge. main returns at once and the
// page's events and timeouts run the game from then on (nothing loops).
#include <emscripten/emscripten.h>

#include <iostream>
#include <memory>

#include "app/App.h"
#include "forms/Text.h"
#include "platform/web/WebPlatform.h"

namespace {

// The program folder as the page's data package lays it out.
constexpr const char* kAppDir = "/korvane";

struct Game {
    korvane::WebPlatform platform;
    korvane::App app{platform, korvane::AppOptions{kAppDir, std::nullopt}};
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
