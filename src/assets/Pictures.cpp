/*
 * Decodes each built-in PNG the first time its picture is asked for and keeps the result in a
 * static slot per Pic value, indexed by the enumeration's order. The designed sizes double as a
 * check: a sheet that fails to decode, or that comes out a different size, is replaced by a new
 * picture of the designed size.
 */
#include "assets/Pictures.h"

#include <array>
#include <mutex>
#include <span>

#include "forms/Png.h"

namespace korvane::assets {

// Provided by the file the build generates from assets/*.png.
std::span<const unsigned char> embeddedPng(int index);

namespace {

struct Entry {
    int width, height;
};
// There is one entry per Pic, in the enumeration's order, so a new Pic needs a row here at the
// same place.
constexpr std::array<Entry, 15> kSizes{{{640, 480},
                                        {640, 480},
                                        {300, 150},
                                        {660, 300},
                                        {30, 180},
                                        {60, 90},
                                        {90, 60},
                                        {60, 270},
                                        {270, 60},
                                        {250, 70},
                                        {45, 45},
                                        {29, 29},
                                        {300, 150},
                                        {660, 300},
                                        {64, 64}}};

}  // namespace

const forms::Picture& picture(Pic id) {
    // Each sheet is decoded the first time it is asked for: the first picture on the screen
    // does not wait for the others.
    static std::array<forms::Picture, kSizes.size()> pictures;
    static std::array<std::once_flag, kSizes.size()> once;
    const auto i = static_cast<size_t>(id);
    // call_once decodes each index at most once, even with callers on several threads.
    std::call_once(once[i], [i] {
        auto decoded = forms::decodePng(embeddedPng(static_cast<int>(i)));
        if (decoded && decoded->width() == kSizes[i].width && decoded->height() == kSizes[i].height)
            pictures[i] = std::move(*decoded);
        else
            pictures[i] = forms::Picture(kSizes[i].width, kSizes[i].height);
    });
    // The reference points into a static array, so it stays valid for the program's life.
    return pictures[i];
}

const forms::Picture& picture(Pic id, bool symbols) {
    // Only Isi and Bakuhatu have a symbol set; every other id ignores the flag.
    if (symbols && id == Pic::Isi) return picture(Pic::IsiSymbols);
    if (symbols && id == Pic::Bakuhatu) return picture(Pic::BakuhatuSymbols);
    return picture(id);
}

}  // namespace korvane::assets
