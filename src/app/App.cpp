#include "app/App.h"

#include <cmath>
#include <stdexcept>
#include <string_view>

#include "assets/Layouts.h"
#include "assets/Pictures.h"

namespace korvane {

App::App(Platform& platform, AppOptions options, WindowList windows)
    : platform_(platform),
      options_(std::move(options)),
      timers_([this] { return platform_.now(); }),
      sound_(platform_, GetAppPath(), options_.choices.mute),
      keep_(platform_),
      kinds_(std::move(windows)),
      slots_(kinds_.size()) {
    // What the player chose in an earlier run holds unless this run's options turn it on.
    keep_.load();
    const Kept& kept = keep_.kept();
    Choices& c = options_.choices;
    c.mute = c.mute || kept.sound == false;
    c.symbols = c.symbols || kept.symbols == true;
    c.calmTitle = c.calmTitle || kept.calmTitle == true;
    sound_.setMuted(c.mute);
    // A timer whose tick plays a cue is marked, so that the edge can ready its audio ahead.
    sound_.onPlay = [this] { timers_.markAudible(); };
}

App::~App() {
    // Windows go before the timer queue and the fonts they use, the last made first.
    gone_.clear();
    for (auto s = slots_.rbegin(); s != slots_.rend(); ++s)
        s->window.reset();
}

void App::start() {
    if (kinds_.empty()) return;
    running_ = true;
    if (options_.stage) {
        module_.GameMode = 1;
        module_.PlayedStage = options_.stage;
    }
    sound_.holdUntilShown();
    Slot& first = slots_[0];
    first.window = kinds_[0].make(*this);
    ++window_changes_;
    first.window->form().load();
    first.window->form().setVisible(true);
    settle();
    sound_.shown();
    if (module_.PlayedStage) {
        openWindow("game");
        settle();
    }
}

std::string App::GetAppPath() const {
    std::string path = options_.appDir.empty() ? std::string(".") : options_.appDir;
    while (path.size() > 1 && path.back() == '/' && path[path.size() - 2] == '/')
        path.pop_back();
    if (path.back() != '/') path += '/';
    return path;
}

void App::PlaceForm(forms::Form& form) {
    // The frame keeps its size; the client area becomes 640 by 480 (shown at the platform's
    // whole-number scale) and the whole window is centred on the whole screen.
    const FrameExtents f = platform_.frameExtents();
    const int scale = platform_.clientScale();
    const float outer_w = static_cast<float>(assets::kClientWidth * scale + f.left + f.right);
    const float outer_h = static_cast<float>(assets::kClientHeight * scale + f.top + f.bottom);
    const float left = (static_cast<float>(platform_.screenWidth()) - outer_w) / 2.0f;
    const float top = (static_cast<float>(platform_.screenHeight()) - outer_h) / 2.0f;
    form.setClientSize(assets::kClientWidth, assets::kClientHeight);
    form.Move(static_cast<int>(std::lround(left)), static_cast<int>(std::lround(top)));
    WindowState& w = stateOf(form);
    w.placed = true;
    w.placed_left = form.Left();
    w.placed_top = form.Top();
    w.placed_frame = f;
    w.placed_scale = scale;
}

int App::idOf(const forms::Form& form) const {
    for (size_t i = 0; i < slots_.size(); ++i)
        if (slots_[i].window && &slots_[i].window->form() == &form) return static_cast<int>(i);
    return -1;
}

int App::idOf(const std::string& name) const {
    for (size_t i = 0; i < kinds_.size(); ++i)
        if (kinds_[i].name == name) return static_cast<int>(i);
    throw std::logic_error("no window of the kind '" + name + "'");
}

App::WindowState& App::stateOf(const forms::Form& form) {
    const int id = idOf(form);
    if (id < 0) {
        // A form of no window (a test's own): it is placed, and nothing remembers where.
        static thread_local WindowState loose;
        loose = WindowState{};
        return loose;
    }
    return slots_[static_cast<size_t>(id)].state;
}

uint32_t App::seedValue() {
    if (options_.seed) return *options_.seed;
    return static_cast<uint32_t>(platform_.now());
}

const forms::Picture& App::sheet(assets::Pic id) const {
    return assets::picture(id, options_.choices.symbols);
}

void App::setMuted(bool muted) {
    options_.choices.mute = muted;
    sound_.setMuted(muted);
    keep_.choseSound(!muted);
}

void App::setSymbols(bool symbols) {
    if (options_.choices.symbols == symbols) return;
    options_.choices.symbols = symbols;
    keep_.choseSymbols(symbols);
    if (onSymbolsChanged) onSymbolsChanged();
}

bool App::choiceKey(int code) {
    if (code == 'm' || code == 'M') {
        setMuted(!options_.choices.mute);
        return true;
    }
    if (code == 's' || code == 'S') {
        setSymbols(!options_.choices.symbols);
        return true;
    }
    return false;
}

forms::Form& App::openWindow(const std::string& name) {
    const int id = idOf(name);
    Slot& slot = slots_[static_cast<size_t>(id)];
    if (slot.window) unload(slot.window->form());
    const int from = visibleId();
    slot.window = kinds_[static_cast<size_t>(id)].make(*this);
    slot.opener = from;
    ++window_changes_;
    forms::Form& form = slot.window->form();
    form.load();
    form.setVisible(true);
    if (from >= 0 && from != id) slots_[static_cast<size_t>(from)].window->form().setVisible(false);
    return form;
}

void App::unload(forms::Form& form) {
    const int id = idOf(form);
    if (id < 0) return;
    if (id == 0) {
        endProgram();
        return;
    }
    Slot& slot = slots_[static_cast<size_t>(id)];
    const int back =
        slot.opener >= 0 && slots_[static_cast<size_t>(slot.opener)].window ? slot.opener : 0;
    if (Window* opener = slots_[static_cast<size_t>(back)].window.get()) {
        // Where this one was, not centred again.
        opener->form().Move(form.Left(), form.Top());
        slots_[static_cast<size_t>(back)].state.placed = false;
        opener->form().setVisible(true);
    }
    dropWindow(id);
}

void App::dropWindow(int id) {
    Slot& slot = slots_[static_cast<size_t>(id)];
    gone_.push_back({id, std::move(slot.window)});
    slot.opener = -1;
    ++window_changes_;
    // It stops what it runs now; the object itself goes when the event is over.
    gone_.back().window->form().unload();
}

void App::setCalmTitle(bool calm) {
    options_.choices.calmTitle = calm;
    keep_.choseCalmTitle(calm);
}

void App::StepStage(int by) {
    korvane::StepStage(module_, by);
    // A stage cleared: the next one is reached (the way round from the last to the first is not).
    if (by > 0) keep_.stageReached(module_.StageNo);
    if (onStageMoved) onStageMoved();
}

void App::endProgram() {
    if (!running_) return;
    for (size_t id = slots_.size(); id-- > 1;)
        if (slots_[id].window) unload(slots_[id].window->form());
    forms::Form& first = slots_[0].window->form();
    first.unload();
    first.setVisible(false);
    running_ = false;
}

int App::visibleId() {
    if (!running_) return -1;
    // The later in the list, the nearer the front.
    for (size_t id = slots_.size(); id-- > 0;)
        if (slots_[id].window && slots_[id].window->form().Visible()) return static_cast<int>(id);
    return -1;
}

forms::Form* App::visibleForm() {
    const int id = visibleId();
    return id < 0 ? nullptr : &slots_[static_cast<size_t>(id)].window->form();
}

Window* App::window(const std::string& name) {
    return slots_[static_cast<size_t>(idOf(name))].window.get();
}

int App::visibleWindow() {
    const int id = visibleId();
    return id < 0 ? kNoWindow : id;
}

std::optional<ClientRect> App::textInputRect() {
    const forms::Form* f = visibleForm();
    const forms::TextBox* box = f ? f->focused() : nullptr;
    if (!box) return std::nullopt;
    return ClientRect{box->absLeft(), box->absTop(), box->Width(), box->Height()};
}

void App::mouseDown(int x, int y, int button) {
    if (auto* f = visibleForm()) f->mouseDown(x, y, button);
    settle();
}

void App::mouseMove(int x, int y) {
    if (auto* f = visibleForm()) f->mouseMove(x, y);
    settle();
}

void App::mouseUp(int x, int y, int button) {
    if (auto* f = visibleForm()) f->mouseUp(x, y, button);
    settle();
}

void App::keyPress(int code) {
    // In the name box M and S are letters like any other.
    auto* f = visibleForm();
    if (f && (f->focused() || !choiceKey(code))) f->keyPress(code);
    settle();
}

void App::editKey(EditKey key) {
    if (auto* f = visibleForm()) f->editKey(key);
    settle();
}

void App::typeText(const std::string& text) {
    if (auto* f = visibleForm()) f->typeText(text);
    settle();
}

void App::composeText(const std::string& text) {
    if (auto* f = visibleForm()) f->setComposition(text);
    settle();
}

void App::windowMoved(int left, int top) {
    if (auto* f = visibleForm()) f->Move(left, top);
    settle();
}

void App::frameChanged() {
    frame_news_ = true;
    settle();
}

void App::closeWindow() {
    if (forms::Form* f = visibleForm()) unload(*f);
    settle();
}

void App::runTimers(int64_t now) {
    bool fired = false;
    while (running_ && timers_.fireNext(now)) {
        fired = true;
        endEvent();
    }
    if (fired) settle();
}

void App::sync(forms::Form& form, int id) {
    WindowState& w = slots_[static_cast<size_t>(id)].state;
    if (!w.created) {
        platform_.createWindow(id, form.Caption(), assets::picture(assets::Pic::WindowIcon));
        w.created = true;
        w.has_presented = false;
        w.visible = false;
        w.left = form.Left() - 1;  // forces the first move
    }
    if (form.Left() != w.left || form.Top() != w.top) {
        platform_.moveWindow(id, form.Left(), form.Top());
        w.left = form.Left();
        w.top = form.Top();
    }
    if (form.Visible() && options_.present) {
        // Only the parts that changed are drawn and handed over: an idle screen costs nothing.
        if (!w.has_presented) {
            form.compose(w.composed);
            form.clearDamage();
            platform_.present(id, w.composed, {{0, 0, w.composed.width(), w.composed.height()}});
            w.has_presented = true;
        } else if (const auto changed = form.composeChanges(w.composed); !changed.empty()) {
            platform_.present(id, w.composed, changed);
        }
    } else if (form.Visible()) {
        form.clearDamage();  // nobody looks: `shot` composes the whole window when asked
    }
    const bool shown = form.Visible() && !w.visible;
    if (form.Visible() != w.visible) {
        platform_.showWindow(id, form.Visible());
        w.visible = form.Visible();
    }
    // The frame may only be known once the window is on the screen, at the show or a moment
    // later (and with it the scale that fits): centre again while the window is still where
    // PlaceForm put it with a frame that turned out different.
    if (w.placed && (form.Left() != w.placed_left || form.Top() != w.placed_top)) w.placed = false;
    if (w.visible && w.placed && (shown || frame_news_)) {
        const FrameExtents f = platform_.frameExtents();
        const FrameExtents& p = w.placed_frame;
        if (f.left != p.left || f.top != p.top || f.right != p.right || f.bottom != p.bottom ||
            platform_.clientScale() != w.placed_scale) {
            PlaceForm(form);
            platform_.moveWindow(id, form.Left(), form.Top());
            w.left = form.Left();
            w.top = form.Top();
        }
    }
}

void App::endEvent() {
    for (Gone& g : gone_) {
        g.window.reset();
        WindowState& w = slots_[static_cast<size_t>(g.id)].state;
        if (w.created) platform_.destroyWindow(g.id);
        w = WindowState{};
    }
    gone_.clear();
    if (!running_) return;
    for (Slot& slot : slots_)
        if (slot.window) slot.window->form().commit();
}

void App::settle() {
    endEvent();
    if (!running_) {
        for (size_t id = slots_.size(); id-- > 0;)
            if (slots_[id].state.created) {
                platform_.destroyWindow(static_cast<int>(id));
                slots_[id].state = WindowState{};
            }
        return;
    }
    for (size_t id = 0; id < slots_.size(); ++id)
        if (slots_[id].window) sync(slots_[id].window->form(), static_cast<int>(id));
    frame_news_ = false;
    forms::Form* f = visibleForm();
    const bool want_text = f && f->focused() != nullptr;
    if (want_text != text_input_) {
        platform_.textInput(want_text);
        text_input_ = want_text;
    }
}

}  // namespace korvane
