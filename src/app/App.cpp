#include "app/App.h"

#include <cmath>
#include <string_view>

#include "assets/Layouts.h"
#include "assets/Pictures.h"

namespace korvane {

namespace {

// The six cues in the order they are opened, stopped and closed.
constexpr std::array<const char*, 6> kCues{"Raimei", "Break", "Toru", "Oku", "Title", "Load"};

}  // namespace

App::App(Platform& platform, AppOptions options)
    : platform_(platform),
      options_(std::move(options)),
      timers_([this] { return platform_.now(); }) {}

App::~App() {
    // Windows go before the timer queue and the fonts they use.
    game_gone_.reset();
    game_.reset();
    title_.reset();
}

void App::start() {
    running_ = true;
    starting_ = true;
    title_ = makeTitle();
    if (options_.stage) {
        module_.GameMode = 1;
        module_.PlayedStage = options_.stage;
    }
    title_->load();
    title_->setVisible(true);
    settle();
    starting_ = false;
    if (cues_waiting_) {
        cues_waiting_ = false;
        openCues();
    }
    if (module_.PlayedStage) {
        startGame();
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

App::WindowState& App::stateOf(const forms::Form& form) {
    return windows_[&form == title_.get() ? kTitleWindow : kGameWindow];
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
    if (muted && cues_open_) {
        for (const char* alias : kCues)
            platform_.stopCue(alias);
    } else if (!muted && cues_wanted_ && !starting_) {
        openCues();
    }
}

void App::setSymbols(bool symbols) {
    if (options_.choices.symbols == symbols) return;
    options_.choices.symbols = symbols;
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

void App::openCues() {
    cues_wanted_ = true;
    // Loading the sounds would only keep the first picture waiting.
    if (starting_) {
        cues_waiting_ = true;
        return;
    }
    // Muted, they open with the first M that turns the sound on.
    if (options_.choices.mute || cues_open_) return;
    for (const char* alias : kCues)
        platform_.openCue(alias, GetAppPath() + "oto/" + alias + ".wav");
    cues_open_ = true;
}

void App::playCue(const char* alias) {
    if (!options_.choices.mute) platform_.playCue(alias);
}

void App::closeCues() {
    cues_waiting_ = false;
    cues_wanted_ = false;
    if (!cues_open_) return;
    for (const char* alias : kCues)
        platform_.stopCue(alias);
    for (const char* alias : kCues)
        platform_.closeCue(alias);
    cues_open_ = false;
}

forms::Form& App::loadGame() {
    game_ = makeGame();
    game_->load();
    return *game_;
}

void App::startGame() {
    loadGame().setVisible(true);
    title_->setVisible(false);
}

void App::unloadGame() {
    if (!game_) return;
    title_->Move(game_->Left(), game_->Top());
    stateOf(*title_).placed = false;  // where the game window was, not centred again
    title_->setVisible(true);
    game_gone_ = std::move(game_);
    // It stops what it runs now; the object itself goes when the event is over.
    game_gone_->unload();
}

void App::StepStage(int by) {
    korvane::StepStage(module_, by);
    if (onStageMoved) onStageMoved();
}

void App::unloadTitle() {
    if (!running_) return;
    if (game_) unloadGame();
    title_->unload();
    title_->setVisible(false);
    running_ = false;
}

forms::Form* App::visibleForm() {
    if (!running_) return nullptr;
    if (game_ && game_->Visible()) return game_.get();
    if (title_ && title_->Visible()) return title_.get();
    return nullptr;
}

int App::visibleWindow() {
    const forms::Form* f = visibleForm();
    if (!f) return kNoWindow;
    return f == title_.get() ? kTitleWindow : kGameWindow;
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
    forms::Form* f = visibleForm();
    if (f && f == game_.get())
        unloadGame();
    else if (f)
        unloadTitle();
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
    WindowState& w = windows_[id];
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
    if (game_gone_) {
        game_gone_.reset();
        if (windows_[kGameWindow].created) platform_.destroyWindow(kGameWindow);
        windows_[kGameWindow] = WindowState{};
    }
    if (!running_) return;
    for (forms::Form* f : {title_.get(), game_.get()})
        if (f) f->commit();
}

void App::settle() {
    endEvent();
    if (!running_) {
        for (int id : {kGameWindow, kTitleWindow})
            if (windows_[id].created) {
                platform_.destroyWindow(id);
                windows_[id] = WindowState{};
            }
        return;
    }
    if (title_) sync(*title_, kTitleWindow);
    if (game_) sync(*game_, kGameWindow);
    frame_news_ = false;
    forms::Form* f = visibleForm();
    const bool want_text = f && f->focused() != nullptr;
    if (want_text != text_input_) {
        platform_.textInput(want_text);
        text_input_ = want_text;
    }
}

}  // namespace korvane
