/*
 * Windows are kept as records in a map keyed by id. present copies only the listed rectangles of
 * each picture into the window's kept image and logs them. The cue and address calls only append
 * to lists that tests read or drain.
 */
#include "platform/headless/HeadlessPlatform.h"

namespace korvane {

void HeadlessPlatform::createWindow(int id, const std::string& caption, const forms::Picture&) {
    Window w;
    w.caption = caption;
    // An id already in use gets a fresh record, dropping its visibility, position and image.
    windows_[id] = w;
}

void HeadlessPlatform::destroyWindow(int id) {
    windows_.erase(id);
}

void HeadlessPlatform::showWindow(int id, bool visible) {
    if (auto it = windows_.find(id); it != windows_.end()) it->second.visible = visible;
}

void HeadlessPlatform::moveWindow(int id, int left, int top) {
    if (auto it = windows_.find(id); it != windows_.end()) {
        it->second.left = left;
        it->second.top = top;
    }
}

void HeadlessPlatform::present(int id, const forms::Picture& image,
                               const std::vector<forms::Rect>& changed) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    // Only the changed parts are taken, as a screen would: a rectangle left out shows.
    forms::Picture& shown = it->second.image;
    // A size change replaces the kept picture with a new one of the new size, so nothing shown
    // before survives it.
    if (shown.width() != image.width() || shown.height() != image.height())
        shown = forms::Picture(image.width(), image.height());
    for (const forms::Rect& r : changed)
        forms::BitBlt(shown, r.x, r.y, r.w, r.h, image, r.x, r.y, forms::Rop::SrcCopy);
    rects_.insert(rects_.end(), changed.begin(), changed.end());
    ++presents_;
}

void HeadlessPlatform::openCue(const std::string& alias, const std::string& path) {
    commands_.push_back("open " + alias + " " + path);
}

void HeadlessPlatform::playCue(const std::string& alias) {
    commands_.push_back("play " + alias);
    // commands_ keeps every cue command for good, while played_ holds only plays and is emptied by
    // takeCues.
    played_.push_back(alias);
}

void HeadlessPlatform::stopCue(const std::string& alias) {
    commands_.push_back("stop " + alias);
}

void HeadlessPlatform::closeCue(const std::string& alias) {
    commands_.push_back("close " + alias);
}

std::vector<std::string> HeadlessPlatform::takeCues() {
    auto out = std::move(played_);
    // A moved-from vector is valid but unspecified, so it is cleared to start the next batch
    // empty.
    played_.clear();
    return out;
}

std::vector<std::string> HeadlessPlatform::takeUrls() {
    auto out = std::move(urls_);
    urls_.clear();
    return out;
}

}  // namespace korvane
