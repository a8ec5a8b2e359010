// The browser build's pictures: none is built into the program. The page has the two title
// pictures before the program starts (decoded by the browser from their lossless WebP files) and
// hands over their RGBA pixels, as PAM, when they are asked for; the game's sheets come as PNG
// files in a package fetched while the title shows; the page holds the player's input until they
// are here.
#include <emscripten/emscripten.h>

#include <array>
#include <cstdio>
#include <memory>
#include <span>
#include <vector>

#include "core/SafeFile.h"

// The page's side (korvane.js): the bytes of title picture `index` as PAM, 0 if the page has none;
// and a copy of them into `out`, after which the page lets them go.
extern "C" int korvane_page_title_size(int index);
extern "C" void korvane_page_title_take(int index, unsigned char* out);

namespace korvane::assets {

namespace {

// In the order of Pic. An empty name: a picture the page never shows (the window icon); the
// title's two come from the page itself.
constexpr std::array<const char*, 15> kFiles{"",
                                             "",
                                             "/pictures/picIsi.png",
                                             "/pictures/picBakuhatu.png",
                                             "/pictures/picZimen.png",
                                             "/pictures/picDenkyu0.png",
                                             "/pictures/picDenkyu1.png",
                                             "/pictures/picInazuma0.png",
                                             "/pictures/picInazuma1.png",
                                             "/pictures/picSuzi.png",
                                             "/pictures/picNokori.png",
                                             "/pictures/icon.png",
                                             "/pictures/picIsiSymbols.png",
                                             "/pictures/picBakuhatuSymbols.png",
                                             ""};
constexpr size_t kPictureLimit = 4 * 1024 * 1024;

}  // namespace

// Each picture is decoded once (Pictures.cpp), at once: its file is read then, one at a time, and
// taken out of the file system.
std::span<const unsigned char> embeddedPng(int index) {
    static std::vector<unsigned char> bytes;
    bytes.clear();
    if (index == 0 || index == 1) {
        // Straight from the page's memory: no file, and no buffer cleared first only to be
        // written over.
        static std::unique_ptr<unsigned char[]> title;
        const int size = korvane_page_title_size(index);
        if (size <= 0 || static_cast<size_t>(size) > kPictureLimit) {
            emscripten_log(EM_LOG_WARN, "korvane: title picture %d is not here: drawn black",
                           index);
            return {};
        }
        title.reset(new unsigned char[static_cast<size_t>(size)]);
        korvane_page_title_take(index, title.get());
        return {title.get(), static_cast<size_t>(size)};
    }
    if (index < 0 || index >= static_cast<int>(kFiles.size()) || !*kFiles[index]) return {};
    const char* path = kFiles[static_cast<size_t>(index)];
    auto read = core::readFile(path, kPictureLimit);
    if (!read.ok) {
        emscripten_log(EM_LOG_WARN, "korvane: %s is not here (yet): drawn black", path);
        return {};
    }
    bytes = std::move(read.bytes);
    std::remove(path);
    return {bytes.data(), bytes.size()};
}

}  // namespace korvane::assets
