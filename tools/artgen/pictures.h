// The pictures of the game. Each function paints one sheet from scratch.
#pragma once

#include "raster.h"

namespace artgen {

// Block colours, shared by the blocks, the orbs and their bursts. Each colour
// has its own lightness (green lightest, red middle, blue darkest) so they
// stay apart for players who confuse red and green.
enum class Hue { Red, Green, Blue };
Col hueColour(Hue h);

Image makeIsi();                     // 300 x 150: ten kinds, settled row 0, appearing rows 4..1
Image makeBakuhatu();                // 660 x 300: masks in column 0, bursts of kinds 1..10
Image makeZimen();                   // 30 x 180: six ground tiles
Image makeDenkyu(int orientation);   // 0: 60 x 90 top/bottom, 1: 90 x 60 right/left
Image makeInazuma(int orientation);  // 0: 60 x 270 vertical, 1: 270 x 60 horizontal
Image makeSuzi();                    // 250 x 70: digits and the two captions
Image makeNokori();                  // 45 x 45: one remaining strike
Image makeIcon();                    // 29 x 29: window icon
// The colour-symbol set: the same sheets with a shape on every colour.
Image addSymbolsToIsi(const Image& isi);
Image addSymbolsToBakuhatu(const Image& bakuhatu);
// Both title pictures: [0] dark, [1] lit by the flash.
void makeTitles(Image& dark, Image& lit);

}  // namespace artgen
