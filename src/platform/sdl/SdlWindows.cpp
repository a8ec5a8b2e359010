#include "platform/sdl/SdlWindows.h"

#include <algorithm>
#include <cstring>
#include <iostream>

namespace korvane {

namespace {

constexpr int kDefaultWidth = 640;
constexpr int kDefaultHeight = 480;

// Puts image rectangle `r` on 32-bit 0x00RRGGBB pixels (`pitch` bytes a row, `w` by `h`) as the
// view shows it, each image pixel an exact block; whatever falls outside is left out.
void drawBlocks(const forms::Picture& img, const forms::Rect& r, const scale::View& v,
                uint8_t* pixels, int pitch, int w, int h, std::vector<uint32_t>& row) {
    const forms::Rect d = forms::intersect(scale::toWindow(v, r), {0, 0, w, h});
    if (d.empty()) return;
    const int f = v.factor;
    const int first_x = scale::floorDiv(d.x - v.x, f);
    const int first_phase = d.x - v.x - first_x * f;
    if (f > 1) row.resize(static_cast<size_t>(d.w));
    for (int sy = scale::floorDiv(d.y - v.y, f); v.y + sy * f < d.bottom(); ++sy) {
        const uint32_t* src = img.data().data() + static_cast<size_t>(sy) * img.width();
        const uint32_t* line = src + first_x;  // at 1x the image's own row
        if (f > 1) {
            int sx = first_x, phase = first_phase;
            for (int i = 0; i < d.w; ++i) {
                row[static_cast<size_t>(i)] = src[sx];
                if (++phase == f) {
                    phase = 0;
                    ++sx;
                }
            }
            line = row.data();
        }
        const int y0 = std::max(d.y, v.y + sy * f);
        const int y1 = std::min(d.bottom(), v.y + (sy + 1) * f);
        for (int y = y0; y < y1; ++y)
            std::memcpy(pixels + static_cast<size_t>(y) * pitch + static_cast<size_t>(d.x) * 4,
                        line, static_cast<size_t>(d.w) * 4);
    }
}

}  // namespace

// ---- set-up ----

SdlWindows::VideoSubsystem::VideoSubsystem() {
    // Only a signal asks the whole program to quit; closing a window is the window's business.
    SDL_SetHint(SDL_HINT_QUIT_ON_LAST_WINDOW_CLOSE, "0");
    // Long compositions arrive whole instead of cut at 32 bytes.
    SDL_SetHint(SDL_HINT_IME_SUPPORT_EXTENDED_TEXT, "1");
    SDL_SetHint(SDL_HINT_IME_SHOW_UI, "1");
    // The desktop may sleep while the player thinks.
    SDL_SetHint(SDL_HINT_VIDEO_ALLOW_SCREENSAVER, "1");
    // The window's pixels go straight to the window system (shared memory under X11), only
    // the changed rectangles; the OpenGL stack SDL would otherwise load for them costs tens of
    // megabytes and a good part of the start-up, for a picture that changes a little at a time.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_Init(SDL_INIT_VIDEO) != 0)
        throw SdlError(std::string("cannot open the display: ") + SDL_GetError());
    // With no display SDL falls back to drawing off screen: a game nobody can see. Only take
    // that when it was asked for by name.
    const std::string driver = SDL_GetCurrentVideoDriver() ? SDL_GetCurrentVideoDriver() : "";
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    if ((driver == "offscreen" || driver == "dummy") && !(asked && driver == asked)) {
        SDL_Quit();
        throw SdlError("cannot open the display: no X11 or Wayland display is set");
    }
}

SdlWindows::VideoSubsystem::~VideoSubsystem() {
    SDL_Quit();
}

SdlWindows::SdlWindows() {
    // SDL turns text input on by itself; it stays off until a text box has the focus.
    SDL_StopTextInput();
    if (const char* forced = SDL_getenv("KORVANE_SCALE"); forced && *forced) {
        if (const auto n = scale::parseScale(forced))
            forced_scale_ = *n;
        else
            std::cerr << "korvane: KORVANE_SCALE=" << forced
                      << " ignored: not a whole number from 1 to " << scale::kMaxScale << "\n";
    }
    decideScale();
}

// ---- screen ----

int SdlWindows::screenWidth() {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(0, &r) == 0 && r.w > 0) return r.w;
    return kDefaultWidth;
}

int SdlWindows::screenHeight() {
    SDL_Rect r;
    if (SDL_GetDisplayBounds(0, &r) == 0 && r.h > 0) return r.h;
    return kDefaultHeight;
}

FrameExtents SdlWindows::bordersOf(SDL_Window* w) {
    FrameExtents f;
    if (SDL_GetWindowBordersSize(w, &f.top, &f.left, &f.bottom, &f.right) != 0) return {};
    return f;
}

FrameExtents SdlWindows::frameExtents() {
    // The window manager tells a window's frame only once the window is on the screen; until
    // one has been, there is no frame to count (as under a bare X server).
    for (auto& [id, w] : windows_)
        if (w.visible && !w.fullscreen) learnFrame(bordersOf(w.window.get()));
    return known_frame_;
}

bool SdlWindows::learnFrame(const FrameExtents& f) {
    if (!(f.left || f.top || f.right || f.bottom)) return false;
    if (f.left == known_frame_.left && f.top == known_frame_.top && f.right == known_frame_.right &&
        f.bottom == known_frame_.bottom)
        return false;
    known_frame_ = f;
    // A tall frame can take the room of the scale chosen without it; the app places the window
    // again with the new scale.
    decideScale();
    return true;
}

void SdlWindows::decideScale() {
    if (forced_scale_) {
        scale_ = forced_scale_;
        return;
    }
    SDL_Rect r;
    if (SDL_GetDisplayUsableBounds(0, &r) != 0 || r.w <= 0 || r.h <= 0)
        r = {0, 0, screenWidth(), screenHeight()};
    scale_ = scale::windowScale(r.w, r.h, known_frame_, kDefaultWidth, kDefaultHeight);
}

// ---- windows ----

SdlWindows::Window* SdlWindows::find(int id) {
    auto it = windows_.find(id);
    return it == windows_.end() ? nullptr : &it->second;
}

SdlWindows::Window* SdlWindows::findBySdlId(Uint32 window_id, int* id_out) {
    for (auto& [id, w] : windows_)
        if (SDL_GetWindowID(w.window.get()) == window_id) {
            if (id_out) *id_out = id;
            return &w;
        }
    return nullptr;
}

void SdlWindows::createWindow(int id, const std::string& caption, const forms::Picture& icon) {
    destroyWindow(id);
    Window w;
    w.window.reset(SDL_CreateWindow(caption.c_str(), SDL_WINDOWPOS_UNDEFINED,
                                    SDL_WINDOWPOS_UNDEFINED, kDefaultWidth * scale_,
                                    kDefaultHeight * scale_, SDL_WINDOW_HIDDEN));
    w.factor = scale_;
    if (!w.window) return;  // the window system said no: the game goes on without this window

    if (icon.width() > 0 && icon.height() > 0) {
        // The picture's pixels are 0x00RRGGBB words; SDL copies them when it sets the icon.
        Handle<SDL_Surface> surface(SDL_CreateRGBSurfaceFrom(
            const_cast<uint32_t*>(icon.data().data()), icon.width(), icon.height(), 32,
            icon.width() * 4, 0x00FF0000, 0x0000FF00, 0x000000FF, 0));
        if (surface) SDL_SetWindowIcon(w.window.get(), surface.get());
    }
    windows_.emplace(id, std::move(w));
}

void SdlWindows::destroyWindow(int id) {
    windows_.erase(id);
}

void SdlWindows::place(Window& w) {
    // In fullscreen the window keeps its place for when fullscreen ends.
    if (w.fullscreen) return;
    fitSize(w);
    // SDL positions the client area; the app positions the whole window.
    w.placed_with = bordersOf(w.window.get());
    SDL_SetWindowPosition(w.window.get(), w.left + w.placed_with.left, w.top + w.placed_with.top);
}

void SdlWindows::fitSize(Window& w) {
    if (w.fullscreen) return;
    const int image_w = w.has_image ? w.shown.width() : kDefaultWidth;
    const int image_h = w.has_image ? w.shown.height() : kDefaultHeight;
    int cw = 0, ch = 0;
    SDL_GetWindowSize(w.window.get(), &cw, &ch);
    w.factor = scale_;
    if (cw == image_w * scale_ && ch == image_h * scale_) return;
    SDL_SetWindowSize(w.window.get(), image_w * scale_, image_h * scale_);
    draw(w);
}

scale::View SdlWindows::viewOf(const Window& w, const SDL_Surface& surface) const {
    if (!w.fullscreen) return {w.factor, 0, 0};
    const int f = scale::fullscreenScale(surface.w, surface.h, w.shown.width(), w.shown.height());
    return scale::centred(f, surface.w, surface.h, w.shown.width(), w.shown.height());
}

void SdlWindows::toggleFullscreen(Input& input) {
    fullscreen_ = !fullscreen_;
    if (Window* w = find(input.visibleWindow())) applyFullscreen(*w);
}

void SdlWindows::applyFullscreen(Window& w) {
    if (w.fullscreen == fullscreen_) return;
    w.fullscreen = fullscreen_;
    SDL_SetWindowFullscreen(w.window.get(), fullscreen_ ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    // Back in a window: the size for the scale and the place the app gave it.
    if (!fullscreen_) place(w);
    draw(w);
}

void SdlWindows::showWindow(int id, bool visible) {
    Window* w = find(id);
    if (!w || w->visible == visible) return;
    w->visible = visible;
    if (!visible) {
        SDL_HideWindow(w->window.get());
        return;
    }
    // The player's fullscreen holds for the window that takes over.
    applyFullscreen(*w);
    SDL_ShowWindow(w->window.get());
    SDL_RaiseWindow(w->window.get());
    if (!w->fullscreen) {
        // Now that the frame is known, keep the outer corner where the app put it.
        const FrameExtents f = bordersOf(w->window.get());
        if (f.left != w->placed_with.left || f.top != w->placed_with.top) place(*w);
        learnFrame(f);
    }
    draw(*w);
}

void SdlWindows::moveWindow(int id, int left, int top) {
    Window* w = find(id);
    if (!w) return;
    w->left = left;
    w->top = top;
    place(*w);
}

void SdlWindows::present(int id, const forms::Picture& image,
                         const std::vector<forms::Rect>& changed) {
    Window* w = find(id);
    if (!w) return;
    if (!w->has_image || w->shown.width() != image.width() || w->shown.height() != image.height()) {
        w->shown = image;
        w->has_image = true;
        draw(*w);
        return;
    }
    for (const forms::Rect& r : changed)
        forms::BitBlt(w->shown, r.x, r.y, r.w, r.h, image, r.x, r.y, forms::Rop::SrcCopy);
    draw(*w, changed);
}

void SdlWindows::draw(Window& w, const std::vector<forms::Rect>& changed) {
    // A hidden window has no surface worth drawing; showing it draws it whole.
    if (!w.has_image || !w.visible) return;
    forms::Picture& img = w.shown;
    if (img.width() <= 0 || img.height() <= 0) return;
    SDL_Surface* surface = SDL_GetWindowSurface(w.window.get());
    if (!surface) return;
    const scale::View view = viewOf(w, *surface);
    const forms::Rect whole{0, 0, img.width(), img.height()};
    const forms::Rect screen{0, 0, surface->w, surface->h};
    const bool all = changed.empty() || surface != w.surface || view.factor != w.view.factor ||
                     view.x != w.view.x || view.y != w.view.y;
    std::vector<SDL_Rect> rects;
    if (all && !scale::toWindow(view, whole).contains(screen)) {
        // Fullscreen: black bars round the image.
        SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        rects.push_back({0, 0, surface->w, surface->h});
    }
    // The picture's pixels are 32-bit 0x00RRGGBB words, RGB888: written straight onto a window
    // surface of that layout (X11's), through a converting copy onto any other.
    const bool direct = surface->format->format == SDL_PIXELFORMAT_RGB888;
    const bool lock = direct && SDL_MUSTLOCK(surface);
    if (lock && SDL_LockSurface(surface) != 0) return;
    for (const forms::Rect& c : all ? std::vector<forms::Rect>{whole} : changed) {
        const forms::Rect r = forms::intersect(c, whole);
        const forms::Rect d = forms::intersect(scale::toWindow(view, r), screen);
        if (r.empty() || d.empty()) continue;
        if (direct) {
            drawBlocks(img, r, view, static_cast<uint8_t*>(surface->pixels), surface->pitch,
                       surface->w, surface->h, row_);
        } else if (Handle<SDL_Surface> part{
                       SDL_CreateRGBSurfaceWithFormat(0, d.w, d.h, 32, SDL_PIXELFORMAT_RGB888)}) {
            const scale::View shifted{view.factor, view.x - d.x, view.y - d.y};
            drawBlocks(img, r, shifted, static_cast<uint8_t*>(part->pixels), part->pitch, d.w, d.h,
                       row_);
            SDL_Rect to{d.x, d.y, d.w, d.h};
            SDL_BlitSurface(part.get(), nullptr, surface, &to);
        }
        if (rects.empty() || !all) rects.push_back({d.x, d.y, d.w, d.h});
    }
    if (lock) SDL_UnlockSurface(surface);
    w.surface = surface;
    w.view = view;
    if (!rects.empty())
        SDL_UpdateWindowSurfaceRects(w.window.get(), rects.data(), static_cast<int>(rects.size()));
}

void SdlWindows::textInput(bool on) {
    text_input_ = on;
    if (on)
        SDL_StartTextInput();
    else
        SDL_StopTextInput();
}

void SdlWindows::copyText(const std::string& text) {
    // A desktop without a clipboard refuses it; Share shows the text all the same.
    SDL_SetClipboardText(text.c_str());
}

}  // namespace korvane
