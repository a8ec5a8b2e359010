// korvane-artgen: paints every picture of the game.
//
// Usage:
//   korvane-artgen OUTDIR
//       Write all pictures as 24-bit RGB PNG files into OUTDIR (for the game:
//       the repository's assets/ folder).
//   korvane-artgen --contact SHEET.png [OUTDIR]
//       Write a contact sheet: every picture at twice its size (nearest
//       neighbour) on a grey ground, each labelled with its file name, and
//       every settled tile on every ground as the board shows them. With
//       OUTDIR the pictures themselves are written as well.
//   korvane-artgen --icons THEMEDIR NAME
//       Write the desktop icons into an icon theme folder (for the game:
//       dist/icons/hicolor, NAME io.github.korvane.korvane).
//
// The output is the same, byte for byte, on every run: there is no clock and
// every random choice comes from a fixed seed.
#include <sys/stat.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "desktop_icon.h"
#include "fonts.h"
#include "pictures.h"

using namespace artgen;

namespace {

struct Named {
    std::string file;
    Image img;
};

std::vector<Named> paintAll() {
    std::vector<Named> out;
    Image dark, lit;
    makeTitles(dark, lit);
    out.push_back({"picTitle0.png", dark});
    out.push_back({"picTitle1.png", lit});
    out.push_back({"picIsi.png", makeIsi()});
    out.push_back({"picBakuhatu.png", makeBakuhatu()});
    out.push_back({"picZimen.png", makeZimen()});
    out.push_back({"picDenkyu0.png", makeDenkyu(0)});
    out.push_back({"picDenkyu1.png", makeDenkyu(1)});
    out.push_back({"picInazuma0.png", makeInazuma(0)});
    out.push_back({"picInazuma1.png", makeInazuma(1)});
    out.push_back({"picSuzi.png", makeSuzi()});
    out.push_back({"picNokori.png", makeNokori()});
    out.push_back({"icon.png", makeIcon()});
    out.push_back({"picIsiSymbols.png", addSymbolsToIsi(out[2].img)});
    out.push_back({"picBakuhatuSymbols.png", addSymbolsToBakuhatu(out[3].img)});
    out.push_back({"icon64.png", makeWindowIcon(64)});
    return out;
}

// Every settled tile on every ground: one band per ground, the ten tiles in a
// row with a cell of ground between them and above and below, as on a board.
Image tilesOnGrounds(const Image& isi, const Image& zimen) {
    const int cell = 30, cols = 21, rows = 3;
    Image out(cols * cell, 6 * rows * cell);
    for (int g = 0; g < 6; ++g)
        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < cols; ++c) {
                int x = c * cell, y = (g * rows + r) * cell;
                if (r == 1 && c % 2 == 1)
                    out.blitRect(isi, (c / 2) * cell, 0, cell, cell, x, y);
                else
                    out.blitRect(zimen, 0, g * cell, cell, cell, x, y);
            }
    return out;
}

// Lay the pictures out in shelves, left to right, at 2x with a label above.
Image contactSheet(const std::vector<Named>& pics) {
    const int scale = 2, pad = 24, label = 22, maxWidth = 2700;
    struct Place {
        int x, y;
    };
    std::vector<std::string> captions;
    std::vector<int> captionWidths;
    {
        Canvas probe(1, 1);
        useFont(probe.cr(), Face::Gothic, 16);
        for (const Named& n : pics) {
            char buf[96];
            std::snprintf(buf, sizeof buf, "%s  %dx%d", n.file.c_str(), n.img.width(),
                          n.img.height());
            cairo_text_extents_t te;
            cairo_text_extents(probe.cr(), buf, &te);
            captions.push_back(buf);
            captionWidths.push_back(static_cast<int>(te.x_advance) + 1);
        }
    }
    std::vector<Place> places;
    int x = pad, y = pad, shelf = 0, width = 0;
    for (size_t i = 0; i < pics.size(); ++i) {
        const Named& n = pics[i];
        int w = std::max(n.img.width() * scale, captionWidths[i]);
        int h = n.img.height() * scale + label;
        if (x > pad && x + w + pad > maxWidth) {
            x = pad;
            y += shelf + pad;
            shelf = 0;
        }
        places.push_back({x, y});
        x += w + pad;
        width = std::max(width, x);
        shelf = std::max(shelf, h);
    }
    int height = y + shelf + pad;
    Image sheet(width, height, pack(Col{118, 118, 122}));
    for (size_t i = 0; i < pics.size(); ++i)
        sheet.blit(pics[i].img.scaledNearest(scale), places[i].x, places[i].y + label);

    Canvas text(width, height);
    cairo_t* cr = text.cr();
    useFont(cr, Face::Gothic, 16);
    cairo_set_source_rgb(cr, 1, 1, 1);
    for (size_t i = 0; i < pics.size(); ++i) {
        cairo_move_to(cr, places[i].x, places[i].y + 16);
        cairo_show_text(cr, captions[i].c_str());
    }
    text.over(sheet, 0, 0);
    return sheet;
}

int usage() {
    std::fprintf(stderr,
                 "usage: korvane-artgen OUTDIR\n"
                 "       korvane-artgen --contact SHEET.png [OUTDIR]\n"
                 "       korvane-artgen --icons THEMEDIR NAME\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 2 && std::strcmp(argv[1], "--icons") == 0) {
        if (argc != 4) return usage();
        return writeDesktopIcons(argv[2], argv[3]) ? 0 : 1;
    }
    std::string contact, outdir;
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--contact") == 0) {
            if (i + 1 >= argc) return usage();
            contact = argv[++i];
        } else if (argv[i][0] == '-') {
            return usage();
        } else if (outdir.empty()) {
            outdir = argv[i];
        } else {
            return usage();
        }
    }
    if (contact.empty() && outdir.empty()) return usage();

    std::vector<Named> pics = paintAll();
    if (!outdir.empty()) {
        mkdir(outdir.c_str(), 0755);
        for (const Named& n : pics) {
            std::string path = outdir + "/" + n.file;
            if (!n.img.writePng(path)) {
                std::fprintf(stderr, "korvane-artgen: cannot write %s\n", path.c_str());
                return 1;
            }
        }
    }
    std::vector<Named> shown = pics;
    auto named = [&](const char* file) -> const Image& {
        return std::find_if(pics.begin(), pics.end(),
                            [&](const Named& n) { return n.file == file; })
            ->img;
    };
    shown.push_back(
        {"tiles on every ground", tilesOnGrounds(named("picIsi.png"), named("picZimen.png"))});
    if (!contact.empty() && !contactSheet(shown).writePng(contact)) {
        std::fprintf(stderr, "korvane-artgen: cannot write %s\n", contact.c_str());
        return 1;
    }
    return 0;
}
