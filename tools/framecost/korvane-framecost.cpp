// korvane-framecost [--frames N] [--header] SCALE: what handing one frame to the screen costs
// the SDL edge at a whole-number scale, on the display in DISPLAY: a window is opened at that
// scale and presented N times (200) with the rectangles a frame typically changes. Prints one
// line: the scale, then for each kind of frame the median wall time of one present (the pixels
// scaled onto the window surface and put on the screen, the X server's part included) and the
// CPU time of this process per present. A still frame presents nothing at any scale: it is not
// timed. One scale a run: SDL's video starts once per process.
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "platform/sdl/SdlPlatform.h"

namespace {

double cpuNow() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) * 1e6 + static_cast<double>(t.tv_nsec) / 1e3;
}

struct Cost {
    double wall_us = 0, cpu_us = 0;
};

// Presents `frames` times with `changed`, the picture's pixels changing a little each time.
Cost timePresents(korvane::SdlPlatform& platform, korvane::forms::Picture& image,
                  const std::vector<korvane::forms::Rect>& changed, int frames) {
    std::vector<double> walls;
    const double cpu0 = cpuNow();
    for (int i = 0; i < frames; ++i) {
        for (const auto& r : changed)
            image.setPixel(r.x, r.y, static_cast<uint32_t>(i * 0x010203));
        const auto t0 = std::chrono::steady_clock::now();
        platform.present(0, image, changed);
        const auto t1 = std::chrono::steady_clock::now();
        walls.push_back(std::chrono::duration<double, std::micro>(t1 - t0).count());
    }
    const double cpu = (cpuNow() - cpu0) / frames;
    std::nth_element(walls.begin(), walls.begin() + frames / 2, walls.end());
    return {walls[static_cast<size_t>(frames / 2)], cpu};
}

}  // namespace

int main(int argc, char** argv) {
    int frames = 200;
    bool header = false;
    int scale = 0;  // none yet
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--frames" && i + 1 < argc) {
            frames = std::max(1, std::atoi(argv[++i]));
        } else if (a == "--header") {
            header = true;
        } else if (const auto n = korvane::scale::parseScale(a); n && !scale) {
            scale = *n;
        } else {
            scale = 0;
            break;
        }
    }
    if (!scale) {
        std::fprintf(stderr, "usage: korvane-framecost [--frames N] [--header] SCALE\n");
        return 2;
    }

    const struct {
        const char* name;
        std::vector<korvane::forms::Rect> rects;
    } kinds[] = {
        {"one burst (54x54)", {{288, 222, 54, 54}}},
        {"play area (360x360)", {{140, 60, 360, 360}}},
        {"whole frame (640x480)", {{0, 0, 640, 480}}},
    };
    if (header) {
        std::printf("%-6s", "scale");
        for (const auto& k : kinds)
            std::printf("  %-26s", k.name);
        std::printf("\n");
    }
    {
        setenv("KORVANE_SCALE", std::to_string(scale).c_str(), 1);
        try {
            korvane::SdlPlatform platform;
            korvane::forms::Picture image(640, 480, 0x203040);
            platform.createWindow(0, "Korvane frame cost", korvane::forms::Picture());
            platform.moveWindow(0, 0, 0);
            platform.present(0, image, {{0, 0, 640, 480}});
            platform.showWindow(0, true);
            std::printf("%-6s", (std::to_string(platform.clientScale()) + "x").c_str());
            for (const auto& k : kinds) {
                const Cost c = timePresents(platform, image, k.rects, frames);
                char cell[64];
                std::snprintf(cell, sizeof cell, "%.0f us (CPU %.0f us)", c.wall_us, c.cpu_us);
                std::printf("  %-26s", cell);
            }
            std::printf("\n");
        } catch (const korvane::SdlError& e) {
            std::fprintf(stderr, "korvane-framecost: %s\n", e.what());
            return 1;
        }
    }
    return 0;
}
