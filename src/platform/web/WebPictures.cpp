// The browser build's pictures: none is built into the program. The page hands the two title
// pictures over before the program starts (decoded by the browser from their lossless WebP files,
// as PPM pixels in /pictures), and the game's sheets come as PNG files in a package fetched while
// the title shows; the page holds the player's input until they are here.
#include <emscripten/emscripten.h>

#include <array>
#include <cstdio>
#include <span>
#include <vector>

#include "core/SafeFile.h"

namespace korvane::assets {

namespace {

// In the order of Pic. An empty name: a picture the page never shows (the window icon).
constexpr std::array<const char*, 15> kFiles{
    "/pictures/picTitle0.ppm",     "/pictures/picTitle1.ppm",          "/pictures/picIsi.png",
    "/pictures/picBakuhatu.png",   "/pictures/picZimen.png",           "/pictures/picDenkyu0.png",
    "/pictures/picDenkyu1.png",    "/pictures/picInazuma0.png",        "/pictures/picInazuma1.png",
    "/pictures/picSuzi.png",       "/pictures/picNokori.png",          "/pictures/icon.png",
    "/pictures/picIsiSymbols.png", "/pictures/picBakuhatuSymbols.png", ""};
constexpr size_t kPictureLimit = 4 * 1024 * 1024;

}  // namespace

// Each picture is decoded once (Pictures.cpp), at once: its file is read then, one at a time, and
// taken out of the file system.
std::span<const unsigned char> embeddedPng(int index) {
    static std::vector<unsigned char> bytes;
    bytes.clear();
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
