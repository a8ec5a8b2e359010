// A stage file as the stage game reads it, played: tiles dragged about, orbs pressed, every bulb
// pressed and the lit one again and again, then Enter and Esc.
//
// Input: the stage file (its first 170 bytes, or fewer: a short file), then pairs of bytes, each
// a drag from one cell to another (cell = byte % 81).
#include <cstdint>
#include <fstream>
#include <string>

#include "FuzzSupport.h"
#include "core/Layout.h"
#include "core/StageFile.h"
#include "game/FrmGame.h"

namespace {

using namespace korvane;

std::string at(const char* what, int x, int y) {
    return std::string(what) + " " + std::to_string(x) + " " + std::to_string(y);
}

// A stage file may put the lit bulb anywhere, even where no pointer can reach it: a press
// is made only where the window is.
void pressBulb(Driver& d, int side, int m) {
    const board::BulbRect r = board::bulb(side, m);
    const int x = r.x + r.w / 2, y = r.y + r.h / 2;
    if (x < 0 || y < 0 || x >= 640 || y >= 480) return;
    fuzz::run(d, at("click", x, y));
}

void drag(Driver& d, int from, int to) {
    const int x0 = from % 9, y0 = from / 9, x1 = to % 9, y1 = to / 9;
    auto centre = [](int c) { return c * board::kCell + board::kCell / 2; };
    fuzz::run(d, at("down", board::kBoardLeft + centre(x0), board::kBoardTop + centre(y0)));
    // Through every cell on the way, as a hand would.
    for (int x = x0, y = y0; x != x1 || y != y1;) {
        x += x < x1 ? 1 : x > x1 ? -1 : 0;
        y += y < y1 ? 1 : y > y1 ? -1 : 0;
        fuzz::run(d, at("move", board::kBoardLeft + centre(x), board::kBoardTop + centre(y)));
    }
    fuzz::run(d, at("up", board::kBoardLeft + centre(x1), board::kBoardTop + centre(y1)));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static fuzz::ScratchFolder folder;
    std::filesystem::create_directories(folder.path() / "stage");
    const size_t stageBytes = size < StageFile::kBytes ? size : StageFile::kBytes;
    {
        std::ofstream out(folder.path() / "stage" / "0.stg", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(stageBytes));
    }
    Driver d(AppOptions{folder.path().string() + "/", 7});
    fuzz::run(d, "click 320 240");  // the title's menu
    fuzz::run(d, "click 340 315");  // B mode
    fuzz::run(d, "click 290 290");  // Start: stage 0
    fuzz::run(d, "wait 700");
    for (size_t i = stageBytes; i + 1 < size && i < stageBytes + 16; i += 2) {
        drag(d, data[i] % 81, data[i + 1] % 81);
        fuzz::run(d, "wait 150");
    }
    for (int side = 0; side < 4; ++side)
        for (int m = 0; m < 9; ++m) {
            pressBulb(d, side, m);
            fuzz::run(d, "wait 40");
        }
    for (int strike = 0; strike < 8; ++strike) {
        const FrmGame* g = d.app().running() ? d.app().game() : nullptr;
        if (!g) break;
        const int side = g->BulbSide;
        pressBulb(d, side, side == board::kTop || side == board::kBottom ? g->BulbCol : g->BulbRow);
        fuzz::run(d, "wait 1500");
    }
    fuzz::run(d, "key 13");
    fuzz::run(d, "wait 700");
    fuzz::run(d, "key 27");
    fuzz::run(d, "wait 200");
    return 0;
}
