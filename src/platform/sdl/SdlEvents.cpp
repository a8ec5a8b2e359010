#include <algorithm>

#include "platform/sdl/SdlWindows.h"

namespace korvane {

namespace {

// A printable key typed while no text box wants text, as the character it stands for.
int printableKey(const SDL_Keysym& key) {
    // Ctrl+Z is the control character 26, as a classic key press gives it.
    if (key.sym == SDLK_z && (key.mod & KMOD_CTRL) && !(key.mod & (KMOD_ALT | KMOD_GUI))) return 26;
    if (key.mod & (KMOD_CTRL | KMOD_ALT | KMOD_GUI)) return 0;
    const SDL_Keycode sym = key.sym;
    if (sym >= SDLK_a && sym <= SDLK_z) {
        const bool upper = ((key.mod & KMOD_SHIFT) != 0) != ((key.mod & KMOD_CAPS) != 0);
        return upper ? static_cast<int>(sym - SDLK_a + 'A') : static_cast<int>(sym);
    }
    if (sym >= SDLK_KP_1 && sym <= SDLK_KP_9 && (key.mod & KMOD_NUM))
        return static_cast<int>('1' + (sym - SDLK_KP_1));
    if (sym == SDLK_KP_0 && (key.mod & KMOD_NUM)) return '0';
    if (sym >= 32 && sym < 127) return static_cast<int>(sym);
    return 0;
}

}  // namespace

// ---- events ----

scale::Point SdlWindows::toClient(Uint32 window_id, int x, int y) {
    const Window* w = findBySdlId(window_id);
    return scale::toImage(w ? w->view : scale::View{}, x, y);
}

bool SdlWindows::isVisibleWindow(Input& input, Uint32 window_id) {
    int id = 0;
    return findBySdlId(window_id, &id) && id == input.visibleWindow();
}

bool SdlWindows::waitEvent(const Input& input, const SdlClock& clock, SDL_Event& ev) {
    const int64_t deadline = input.nextDeadline();
    if (deadline == Input::kNever) return SDL_WaitEvent(&ev) != 0;
    return SDL_WaitEventTimeout(&ev, clock.msUntil(deadline)) != 0;
}

void SdlWindows::pumpEvents(Input& input, SdlClock& clock) {
    SDL_Event ev;
    bool got = waitEvent(input, clock, ev);
    clock.advance(input);
    while (got && input.visibleWindow() != Input::kNoWindow) {
        handle(input, ev);
        got = SDL_PollEvent(&ev) != 0;
        if (got) clock.advance(input);
    }
    placeCandidates(input);
}

void SdlWindows::placeCandidates(Input& input) {
    if (!text_input_) return;
    if (const auto r = input.textInputRect()) {
        const Window* w = find(input.visibleWindow());
        const forms::Rect on =
            scale::toWindow(w ? w->view : scale::View{}, {r->left, r->top, r->width, r->height});
        SDL_Rect rect{on.x, on.y, on.w, on.h};
        SDL_SetTextInputRect(&rect);
    }
}

void SdlWindows::handle(Input& input, const SDL_Event& ev) {
    switch (ev.type) {
        case SDL_QUIT:
            // Asked to end (a signal, the session closing): close windows until none is left.
            for (int i = 0; i < 4 && input.visibleWindow() != Input::kNoWindow; ++i)
                input.closeWindow();
            break;
        case SDL_WINDOWEVENT:
            handleWindowEvent(input, ev.window);
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (isVisibleWindow(input, ev.button.windowID)) handleButton(input, ev.button);
            break;
        case SDL_MOUSEMOTION:
            if (isVisibleWindow(input, ev.motion.windowID)) {
                const scale::Point p = toClient(ev.motion.windowID, ev.motion.x, ev.motion.y);
                input.mouseMove(p.x, p.y);
            }
            break;
        case SDL_KEYDOWN:
            if (isVisibleWindow(input, ev.key.windowID)) handleKey(input, ev.key);
            break;
        case SDL_TEXTINPUT:
            if (isVisibleWindow(input, ev.text.windowID)) handleText(input, ev.text.text);
            break;
        case SDL_TEXTEDITING:
            if (isVisibleWindow(input, ev.edit.windowID)) input.composeText(ev.edit.text);
            break;
        case SDL_TEXTEDITING_EXT:
            if (ev.editExt.text) {
                if (isVisibleWindow(input, ev.editExt.windowID)) input.composeText(ev.editExt.text);
                SDL_free(ev.editExt.text);
            }
            break;
        case SDL_RENDER_TARGETS_RESET:
        case SDL_RENDER_DEVICE_RESET:
            for (auto& [id, w] : windows_)
                draw(w);
            break;
        default:
            break;
    }
}

void SdlWindows::handleButton(Input& input, const SDL_MouseButtonEvent& ev) {
    int button = 0;
    if (ev.button == SDL_BUTTON_LEFT) button = forms::kLeftButton;
    if (ev.button == SDL_BUTTON_RIGHT) button = forms::kRightButton;
    if (ev.button == SDL_BUTTON_MIDDLE) button = forms::kMiddleButton;
    if (button == 0) return;
    const scale::Point p = toClient(ev.windowID, ev.x, ev.y);
    if (ev.type == SDL_MOUSEBUTTONDOWN)
        input.mouseDown(p.x, p.y, button);
    else
        input.mouseUp(p.x, p.y, button);
}

void SdlWindows::handleWindowEvent(Input& input, const SDL_WindowEvent& ev) {
    int id = 0;
    Window* w = findBySdlId(ev.windowID, &id);
    if (!w) return;
    switch (ev.event) {
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            draw(*w);
            break;
        case SDL_WINDOWEVENT_MOVED: {
            if (id != input.visibleWindow() || w->fullscreen) break;
            // Our own moves come back as events too; only the player's are news to the program.
            // The event may be stale (a move of ours that a later one of ours already
            // overtook), so the window's position now is what counts, not the event's.
            int x = ev.data1, y = ev.data2;
            SDL_GetWindowPosition(w->window.get(), &x, &y);
            const FrameExtents f = bordersOf(w->window.get());
            const int left = x - f.left;
            const int top = y - f.top;
            if (left != w->left || top != w->top) {
                w->left = left;
                w->top = top;
                w->placed_with = f;
                input.windowMoved(left, top);
            }
            break;
        }
        case SDL_WINDOWEVENT_CLOSE:
            if (id == input.visibleWindow()) input.closeWindow();
            return;
        default:
            break;
    }
    // A window manager frames a window after it is shown, and tells the frame only then.
    if (w->visible && !w->fullscreen && learnFrame(bordersOf(w->window.get())))
        input.frameChanged();
}

void SdlWindows::handleKey(Input& input, const SDL_KeyboardEvent& ev) {
    // F11 and Alt+Enter belong to the window, never to the game.
    const bool enter = ev.keysym.sym == SDLK_RETURN || ev.keysym.sym == SDLK_KP_ENTER;
    if (ev.keysym.sym == SDLK_F11 || (enter && (ev.keysym.mod & KMOD_ALT))) {
        if (!ev.repeat) toggleFullscreen(input);
        return;
    }
    switch (ev.keysym.sym) {
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            input.keyPress(13);
            return;
        case SDLK_ESCAPE:
            input.keyPress(27);
            return;
        case SDLK_BACKSPACE:
            input.keyPress(8);
            return;
        case SDLK_HOME:
            input.editKey(Input::EditKey::Home);
            return;
        case SDLK_END:
            input.editKey(Input::EditKey::End);
            return;
        case SDLK_LEFT:
            input.editKey(Input::EditKey::Left);
            return;
        case SDLK_RIGHT:
            input.editKey(Input::EditKey::Right);
            return;
        case SDLK_DELETE:
            input.editKey(Input::EditKey::Delete);
            return;
        default:
            break;
    }
    // While text input is on, printable keys come as text instead.
    if (SDL_IsTextInputActive()) return;
    if (int code = printableKey(ev.keysym)) input.keyPress(code);
}

void SdlWindows::handleText(Input& input, const char* text) {
    if (input.textInputRect()) {
        input.typeText(text);
        return;
    }
    // Text that arrives after the box lost the focus is a row of key presses.
    for (const char* p = text; *p && input.visibleWindow() != Input::kNoWindow; ++p) {
        const auto c = static_cast<unsigned char>(*p);
        if (c >= 32 && c < 127) input.keyPress(c);
    }
}

}  // namespace korvane
