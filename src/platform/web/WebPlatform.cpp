/*
 * Connects the page's script to Input. The page calls the exported functions at the end; each
 * event is stamped by beginEvent, passed to Input and followed by schedule. schedule keeps one
 * browser timeout on Input's next deadline and, through readyAudio, another kAudioLead ms ahead of
 * the next audible deadline; when a timeout fires, the due timers run and schedule arms the next
 * one. Events that come before the sheets are queued by held and replayed in order by
 * sheetsArrived. Each window keeps an RGBA copy of its image, and only the window in shown_ is
 * drawn on the canvas.
 */
#include "platform/web/WebPlatform.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>

#include "core/SafeFile.h"

// The page's side (korvane.js).
extern "C" {
// Given this object; the exported functions at the end cast their first argument back to it.
void korvane_page_init(void* platform);
void korvane_page_put(const uint8_t* rgba, int width, int height, int x, int y, int w, int h);
void korvane_page_text_input(int on, int x, int y, int w, int h);
void korvane_page_fullscreen();
void korvane_page_open_url(const char* url);
void korvane_page_cue_open(const char* alias, const uint8_t* bytes, int length);
void korvane_page_cue_play(const char* alias);
void korvane_page_cue_stop(const char* alias);
void korvane_page_cue_close(const char* alias);
void korvane_page_cue_ready(double ms);
void korvane_page_state(int state);
}

namespace korvane {

namespace {

// A true return from key makes Emscripten stop the browser's default action for the key; false
// lets the key through to the page or the input method.
EM_BOOL onKey(int, const EmscriptenKeyboardEvent* e, void* self) {
    // An input method's keys (229 while composing) are the input method's.
    const bool composing = e->keyCode == 229;
    return static_cast<WebPlatform*>(self)->key(e->key, e->altKey, e->ctrlKey, e->metaKey,
                                                composing);
}

}  // namespace

WebPlatform::WebPlatform() : origin_(emscripten_get_now()) {}

WebPlatform::~WebPlatform() {
    if (timeout_) emscripten_clear_timeout(timeout_);
    if (ready_timeout_) emscripten_clear_timeout(ready_timeout_);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, nullptr, true, nullptr);
}

void WebPlatform::attach(Input& input) {
    input_ = &input;
    korvane_page_init(this);
    emscripten_set_keydown_callback(EMSCRIPTEN_EVENT_TARGET_WINDOW, this, true, onKey);
    schedule();
}

void WebPlatform::beginEvent() {
    const auto t = static_cast<int64_t>(std::floor(emscripten_get_now() - origin_));
    // Rounded down and never allowed to go back: with origin_ at 1000.4 and the page's time at
    // 1250.9, t is 250.
    now_ = std::max(now_, t);
}

// Example: a deadline of 300 with the page 250.5 ms past origin_ gives 49.5; a deadline already
// passed gives 0.
double WebPlatform::msUntil(int64_t at) const {
    // Browser time runs on while the clock stands: wait from the page's own now.
    return std::max(0.0, static_cast<double>(at) - (emscripten_get_now() - origin_));
}

// Runs after every event and timeout: it moves the text box, tells the page about a changed state,
// and re-arms the deadline timeout.
void WebPlatform::schedule() {
    placeTextInput();
    if (page_state_) {
        const int state = page_state_();
        if (state != page_state_told_) {
            page_state_told_ = state;
            korvane_page_state(state);
        }
    }
    const int64_t next = input_ ? input_->nextDeadline() : Input::kNever;
    // After nextDeadline, which brings the deadlines of sleeping timers up to now.
    readyAudio();
    // An unchanged deadline keeps the timeout already set; onTimeout resets timeout_at_ to kNever,
    // so after a timeout fires the next deadline always arms a new one.
    if (next == timeout_at_) return;
    if (timeout_) emscripten_clear_timeout(timeout_);
    timeout_ = 0;
    timeout_at_ = next;
    if (next == Input::kNever) return;
    // Rounded up so the timeout never fires before the deadline: 49.5 ms waits 50.
    timeout_ = emscripten_set_timeout(onTimeout, std::ceil(msUntil(next)), this);
}

void WebPlatform::onTimeout(void* p) {
    auto* self = static_cast<WebPlatform*>(p);
    self->timeout_ = 0;
    self->timeout_at_ = Input::kNever;
    self->beginEvent();
    // A tab the browser held back comes back to one round: each late timer fires once.
    self->input_->runTimers(self->now_);
    self->schedule();
}

// Same pattern as the deadline timeout, for the next audible tick: it fires kAudioLead ms early,
// or at once when less than that is left, because msUntil stops at 0.
void WebPlatform::readyAudio() {
    const int64_t tick = input_ ? input_->nextAudibleDeadline() : Input::kNever;
    if (tick == ready_for_) return;
    if (ready_timeout_) emscripten_clear_timeout(ready_timeout_);
    ready_timeout_ = 0;
    ready_for_ = tick;
    if (tick == Input::kNever) return;
    ready_timeout_ = emscripten_set_timeout(onReady, std::ceil(msUntil(tick - kAudioLead)), this);
}

void WebPlatform::onReady(void* p) {
    auto* self = static_cast<WebPlatform*>(p);
    self->ready_timeout_ = 0;
    // ready_for_ stays: the same tick is not readied twice.
    korvane_page_cue_ready(self->msUntil(self->ready_for_));
}

void WebPlatform::createWindow(int id, const std::string&, const forms::Picture&) {
    windows_[id] = Window{};
}

void WebPlatform::destroyWindow(int id) {
    windows_.erase(id);
    if (shown_ == id) shown_ = Input::kNoWindow;
}

void WebPlatform::showWindow(int id, bool visible) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    it->second.visible = visible;
    if (visible) {
        // One window at a time on the one canvas: the one shown last is the one seen.
        shown_ = id;
        showOnCanvas(id, {{0, 0, it->second.width, it->second.height}});
    } else if (shown_ == id) {
        shown_ = Input::kNoWindow;
        // Each visible window is drawn in turn, in id order, so the visible window with the
        // highest id ends up in shown_ and on top.
        for (auto& [other, w] : windows_)
            if (w.visible) {
                shown_ = other;
                showOnCanvas(other, {{0, 0, w.width, w.height}});
            }
    }
}

void WebPlatform::present(int id, const forms::Picture& image,
                          const std::vector<forms::Rect>& changed) {
    auto it = windows_.find(id);
    if (it == windows_.end()) return;
    Window& w = it->second;
    // A new size reallocates the buffer filled with 255, white and opaque, until changed
    // rectangles are copied over it.
    if (w.width != image.width() || w.height != image.height()) {
        w.width = image.width();
        w.height = image.height();
        w.rgba.assign(static_cast<size_t>(w.width * w.height) * 4, 255);
    }
    const auto& px = image.data();
    for (const auto& r0 : changed) {
        // Each rectangle is clipped to the image first, so one reaching past the edge copies only
        // the overlap.
        const forms::Rect r = forms::intersect(r0, image.bounds());
        for (int y = r.y; y < r.bottom(); ++y)
            for (int x = r.x; x < r.right(); ++x) {
                const size_t i = static_cast<size_t>(y * w.width + x);
                const uint32_t c = px[i];
                uint8_t* out = &w.rgba[i * 4];
                // A pixel 0x336699 becomes the bytes 0x33, 0x66, 0x99 and 255.
                out[0] = static_cast<uint8_t>(c >> 16);
                out[1] = static_cast<uint8_t>(c >> 8);
                out[2] = static_cast<uint8_t>(c);
                out[3] = 255;
            }
    }
    // A hidden or covered window only updates its buffer; showWindow draws the whole buffer once
    // it is shown.
    if (w.visible && shown_ == id) showOnCanvas(id, changed);
}

void WebPlatform::showOnCanvas(int id, const std::vector<forms::Rect>& rects) {
    const Window& w = windows_[id];
    if (w.rgba.empty()) return;
    for (const auto& r0 : rects) {
        const forms::Rect r = forms::intersect(r0, {0, 0, w.width, w.height});
        if (!r.empty()) korvane_page_put(w.rgba.data(), w.width, w.height, r.x, r.y, r.w, r.h);
    }
}

void WebPlatform::textInput(bool on) {
    text_input_ = on;
    placeTextInput();
}

// Called from schedule too, so the box follows the focused field after each event; with no rect
// the page gets 0 and all-zero bounds.
void WebPlatform::placeTextInput() {
    std::optional<ClientRect> r;
    if (text_input_ && input_) r = input_->textInputRect();
    if (r)
        korvane_page_text_input(1, r->left, r->top, r->width, r->height);
    else
        korvane_page_text_input(0, 0, 0, 0, 0);
}

void WebPlatform::openCue(const std::string& alias, const std::string& path) {
    if (!sounds_here_) {
        cues_waiting_[alias] = path;
        return;
    }
    openCueNow(alias, path);
}

void WebPlatform::openCueNow(const std::string& alias, const std::string& path) {
    const auto read = core::readFile(path, core::kSoundLimit);
    if (!read.ok) return;  // a missing or refused sound stays silent
    korvane_page_cue_open(alias.c_str(), read.bytes.data(), static_cast<int>(read.bytes.size()));
}

void WebPlatform::soundsArrived() {
    sounds_here_ = true;
    auto waiting = std::move(cues_waiting_);
    cues_waiting_.clear();
    for (const auto& [alias, path] : waiting)
        openCueNow(alias, path);
}

bool WebPlatform::held(std::function<void()> event) {
    if (sheets_here_) return false;
    held_.push_back(std::move(event));
    return true;
}

void WebPlatform::sheetsArrived() {
    sheets_here_ = true;
    // Moved out before replaying; each replayed call meets held again, which now returns false and
    // lets it run.
    auto waiting = std::move(held_);
    held_.clear();
    for (auto& event : waiting)
        event();
}

void WebPlatform::control(const std::function<void()>& act) {
    // The queued closure calls control again, so on replay it goes through beginEvent and schedule
    // like a live event.
    if (!input_ || held([this, act] { control(act); })) return;
    beginEvent();
    act();
    schedule();
}

void WebPlatform::playCue(const std::string& alias) {
    korvane_page_cue_play(alias.c_str());
}

void WebPlatform::stopCue(const std::string& alias) {
    korvane_page_cue_stop(alias.c_str());
}

void WebPlatform::closeCue(const std::string& alias) {
    // Also drops a cue still waiting, so one closed before the sounds arrive is never opened.
    cues_waiting_.erase(alias);
    korvane_page_cue_close(alias.c_str());
}

void WebPlatform::openUrl(const std::string& url) {
    korvane_page_open_url(url.c_str());
}

void WebPlatform::pointer(int kind, int x, int y, int button) {
    if (!input_ || held([=, this] { pointer(kind, x, y, button); })) return;
    beginEvent();
    if (kind == 0)
        input_->mouseDown(x, y, button);
    else if (kind == 1)
        input_->mouseMove(x, y);
    else
        input_->mouseUp(x, y, button);
    schedule();
}

bool WebPlatform::key(const std::string& name, bool alt, bool ctrl, bool meta, bool composing) {
    if (!input_ || composing) return false;
    // F11 and Alt+Enter belong to the page, never to the game.
    if (name == "F11" || (name == "Enter" && alt)) {
        korvane_page_fullscreen();
        return true;
    }
    // Ctrl+Z is the control character 26, as on the desktop: it takes back a move.
    const bool undo = (name == "z" || name == "Z") && ctrl && !alt && !meta;
    const bool edit = name == "Enter" || name == "Escape" || name == "Backspace" ||
                      name == "Home" || name == "End" || name == "ArrowLeft" ||
                      name == "ArrowRight" || name == "Delete";
    // While text input is on, printable keys do not count as typed and return false, leaving them
    // to the browser.
    const bool typed = !text_input_ && !alt && !ctrl && !meta && name.size() == 1 &&
                       name[0] >= 32 && name[0] <= 126;
    // Typed text comes through the text box's input, whole.
    if (!undo && !edit && !typed) return false;
    // Queued with composing false, since only keys outside a composition get here; it still
    // returns true so the browser's default is stopped.
    if (held([=, this] { key(name, alt, ctrl, meta, false); })) return true;
    beginEvent();
    // Ctrl+Z is checked first; Enter, Escape and Backspace go as the control characters 13, 27 and
    // 8, the other edit keys as EditKey values, and a typed character, say 'a', as itself.
    if (undo)
        input_->keyPress(26);
    else if (name == "Enter")
        input_->keyPress(13);
    else if (name == "Escape")
        input_->keyPress(27);
    else if (name == "Backspace")
        input_->keyPress(8);
    else if (name == "Home")
        input_->editKey(Input::EditKey::Home);
    else if (name == "End")
        input_->editKey(Input::EditKey::End);
    else if (name == "ArrowLeft")
        input_->editKey(Input::EditKey::Left);
    else if (name == "ArrowRight")
        input_->editKey(Input::EditKey::Right);
    else if (name == "Delete")
        input_->editKey(Input::EditKey::Delete);
    else
        input_->keyPress(name[0]);
    schedule();
    return true;
}

// Only printable ASCII bytes become key presses, and only while some window is visible; any other
// byte, such as those of é, is dropped.
void WebPlatform::text(const std::string& committed) {
    if (!input_ || held([this, committed] { text(committed); })) return;
    beginEvent();
    if (input_->textInputRect()) {
        input_->typeText(committed);
    } else {
        // Text that arrives after the box lost the focus is a row of key presses.
        for (unsigned char c : committed)
            if (c >= 32 && c < 127 && input_->visibleWindow() != Input::kNoWindow)
                input_->keyPress(c);
    }
    schedule();
}

void WebPlatform::compose(const std::string& composing) {
    if (!input_ || held([this, composing] { compose(composing); })) return;
    beginEvent();
    input_->composeText(composing);
    schedule();
}

}  // namespace korvane

// ---- called by the page ----
extern "C" {

EMSCRIPTEN_KEEPALIVE void korvane_pointer(void* p, int kind, int x, int y, int button) {
    static_cast<korvane::WebPlatform*>(p)->pointer(kind, x, y, button);
}

EMSCRIPTEN_KEEPALIVE void korvane_text(void* p, const char* text) {
    static_cast<korvane::WebPlatform*>(p)->text(text);
}

EMSCRIPTEN_KEEPALIVE void korvane_compose(void* p, const char* text) {
    static_cast<korvane::WebPlatform*>(p)->compose(text);
}

EMSCRIPTEN_KEEPALIVE void korvane_sounds_arrived(void* p) {
    static_cast<korvane::WebPlatform*>(p)->soundsArrived();
}

EMSCRIPTEN_KEEPALIVE void korvane_sheets_arrived(void* p) {
    static_cast<korvane::WebPlatform*>(p)->sheetsArrived();
}
}
