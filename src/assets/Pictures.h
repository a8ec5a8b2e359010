// The pictures that come with the program, decoded once from the PNG files built into it.
#pragma once

#include "forms/Picture.h"

namespace korvane::assets {

enum class Pic {
    Title0,    // picTitle(0), dark title picture
    Title1,    // picTitle(1), the title lit by a flash
    Isi,       // picIsi, blocks settled and appearing
    Bakuhatu,  // picBakuhatu, burst masks and frames
    Zimen,     // picZimen, ground tiles
    Denkyu0,   // picDenkyu(0), top and bottom bulbs
    Denkyu1,   // picDenkyu(1), right and left bulbs
    Inazuma0,  // picInazuma(0), vertical bolt and mask
    Inazuma1,  // picInazuma(1), horizontal bolt and mask
    Suzi,      // picSuzi, digits and captions
    Nokori,    // picNokori, one remaining strike
    Icon,      // the icon drawn as the windows' design has it, 29 by 29
    // The colour-symbol set: picIsi and picBakuhatu with a small shape on every colour, in the
    // same cells and with the same masks.
    IsiSymbols,
    BakuhatuSymbols,
    WindowIcon,  // the icon the desktop shows for a window, 64 by 64
};

// Decoded on first use; a picture that cannot be decoded is black at its designed size.
const forms::Picture& picture(Pic id);
// The same, with picIsi and picBakuhatu taken from the symbol set when `symbols`.
const forms::Picture& picture(Pic id, bool symbols);

}  // namespace korvane::assets
