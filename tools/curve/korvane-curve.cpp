// korvane-curve: draws the stages' difficulty as a picture for the README. Reads lines of
// "STAGE FIGURE" on standard input and writes a PNG: the figure by stage number, the hand-made
// stages in grey, the generated ones in blue, each dot joined to the next.
//
// usage: korvane-curve OUT.png FIRST-GENERATED < table
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "forms/Png.h"
#include "forms/Text.h"

namespace {

using namespace korvane::forms;

constexpr int kWidth = 640, kHeight = 320;
constexpr int kLeft = 48, kRight = 16, kTop = 36, kBottom = 40;
constexpr uint32_t kGrid = rgb(224, 224, 224), kAxis = rgb(96, 96, 96), kInk = rgb(32, 32, 32);
constexpr uint32_t kHandMade = rgb(150, 150, 150), kGenerated = rgb(40, 90, 200);

void dot(Picture& p, int x, int y, uint32_t c) {
    p.fillRect(x - 3, y - 2, 7, 5, c);
    p.fillRect(x - 2, y - 3, 5, 7, c);
}

// A line two pixels wide.
void line(Picture& p, int x0, int y0, int x1, int y1, uint32_t c) {
    // Steps are the larger of the two spans, so each step moves at most one pixel along the longer
    // axis; equal end points give zero steps and a single 2x2 square at the start.
    const int steps = std::max(std::abs(x1 - x0), std::abs(y1 - y0));
    for (int i = 0; i <= steps; ++i) {
        const int x = x0 + (steps ? (x1 - x0) * i / steps : 0);
        const int y = y0 + (steps ? (y1 - y0) * i / steps : 0);
        p.fillRect(x, y, 2, 2, c);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::cerr << "usage: korvane-curve OUT.png FIRST-GENERATED < table\n";
        return 2;
    }
    // A second argument that is not a number gives 0, and every stage then counts as generated.
    const int firstGenerated = std::atoi(argv[2]);
    std::vector<std::pair<int, double>> points;
    int n = 0;
    double f = 0;
    // Reading stops at the first pair that does not parse, and the rest of the input is ignored.
    while (std::cin >> n >> f)
        points.emplace_back(n, f);
    if (points.empty()) {
        std::cerr << "korvane-curve: no stages on standard input\n";
        return 1;
    }
    int lastStage = 0;
    double top = 0;
    for (const auto& [n, f] : points) {
        lastStage = std::max(lastStage, n);
        top = std::max(top, f);
    }
    // The vertical range is the highest figure rounded up to a multiple of 5, e.g. 12.3 gives 15,
    // so the top grid line lies on or above every dot.
    const int yMax = static_cast<int>(std::ceil(top / 5)) * 5;
    const int plotW = kWidth - kLeft - kRight, plotH = kHeight - kTop - kBottom;
    // Stages map linearly onto the 576-pixel plot width, e.g. with last stage 120, stage 60 lands
    // at 48 + 60*576/120 = 336.
    auto X = [&](int n) { return kLeft + (lastStage ? n * plotW / lastStage : 0); };
    // Screen y grows downwards, so the figure is subtracted from the plot's bottom edge; a figure
    // of yMax lands on kTop.
    auto Y = [&](double f) {
        return kTop + plotH - static_cast<int>(std::lround(f * plotH / yMax));
    };

    Picture pic(kWidth, kHeight, kWhite);
    TextRenderer text;
    auto label = [&](int x, int y, const std::string& s, int px, bool bold, bool centre) {
        const int w = text.textWidth(s, px, bold);
        text.draw(pic, centre ? x - w / 2 : x, y, s, px, bold, kInk, 0, 0, kWidth, kHeight);
    };
    // Value labels are right-aligned 8 pixels left of the axis and raised 8 pixels to sit about
    // level with their grid line.
    for (int v = 0; v <= yMax; v += 5) {
        pic.fillRect(kLeft, Y(v), plotW + 1, 1, kGrid);
        const std::string s = std::to_string(v);
        label(kLeft - 8 - text.textWidth(s, 12, false), Y(v) - 8, s, 12, false, false);
    }
    for (int n = 0; n <= lastStage; n += 10) {
        pic.fillRect(X(n), kTop, 1, plotH + 1, kGrid);
        label(X(n), kTop + plotH + 6, std::to_string(n), 12, false, true);
    }
    // The axes are drawn after the grid so they stay on top of it.
    pic.fillRect(kLeft, kTop, 1, plotH + 1, kAxis);
    pic.fillRect(kLeft, kTop + plotH, plotW + 1, 1, kAxis);
    label(kWidth / 2, 8, "Difficulty by stage", 16, true, true);
    label(kWidth / 2, kHeight - 18, "stage", 12, false, true);
    label(kLeft + 10, kTop + 4, "hand-made", 12, false, false);
    dot(pic, kLeft + 4, kTop + 12, kHandMade);
    label(kLeft + 100, kTop + 4, "generated", 12, false, false);
    dot(pic, kLeft + 94, kTop + 12, kGenerated);

    // Sorting by stage lets each line join a stage to its nearest neighbour in number, whatever
    // order the input had.
    std::sort(points.begin(), points.end());
    for (size_t i = 0; i + 1 < points.size(); ++i) {
        // A segment takes the colour of its right end, so the one that leads into the first
        // generated stage is already blue.
        const uint32_t c = points[i + 1].first >= firstGenerated ? kGenerated : kHandMade;
        line(pic, X(points[i].first), Y(points[i].second), X(points[i + 1].first),
             Y(points[i + 1].second), c);
    }
    // Dots are drawn after the lines so they cover the line ends.
    for (const auto& [n, f] : points)
        dot(pic, X(n), Y(f), n >= firstGenerated ? kGenerated : kHandMade);

    const std::vector<uint8_t> png = encodePng(pic);
    std::ofstream out(argv[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // Failing to open the file also leaves the stream failed, so this one check reports both
    // cases.
    if (!out.flush()) {
        std::cerr << "korvane-curve: " << argv[1] << " cannot be written\n";
        return 1;
    }
    return 0;
}
