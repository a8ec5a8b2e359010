// Controls and forms: an in-memory stand-in for the window toolkit the game is written against.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "forms/Keys.h"
#include "forms/Picture.h"
#include "forms/Text.h"
#include "forms/Timer.h"

namespace korvane::forms {

class Form;

class Control {
  public:
    Control(Form& form, std::string name) : form_(form), name_(std::move(name)) {}
    virtual ~Control() = default;
    Control(const Control&) = delete;
    Control& operator=(const Control&) = delete;

    const std::string& name() const { return name_; }
    Form& form() const { return form_; }
    Control* parent() const { return parent_; }

    int Left() const { return left_; }
    int Top() const { return top_; }
    virtual int Width() const { return width_; }
    virtual int Height() const { return height_; }
    // Every change to what a control looks like or where it stands marks its rectangle on the
    // form, before and after, so that only that part is drawn again.
    void Move(int left, int top);
    void setSize(int w, int h);
    bool Visible() const { return visible_; }
    virtual void setVisible(bool v);
    bool Enabled() const { return enabled_; }
    void setEnabled(bool e);
    uint32_t BackColor() const { return back_; }
    void setBackColor(uint32_t c);

    // Visible here and in every container above it.
    bool shown() const;
    // Position of the control's top-left corner in the form's client area.
    int absLeft() const;
    int absTop() const;
    // The part of the client area the control covers, cut to its containers.
    Rect clientRect() const;
    // Marks that rectangle as changed, if the control is shown.
    void invalidate() const;

    // Children, front to back; only containers have them.
    const std::vector<Control*>& children() const { return children_; }
    void add(Control& child);
    virtual bool isContainer() const { return false; }
    // Whether painting the control leaves no pixel of `r` (client area) as it was.
    virtual bool covers(const Rect&) const { return false; }
    virtual bool takesFocus() const { return false; }

    // Paints the control (and its children) with its client origin at (ox, oy), clipped.
    virtual void paint(Picture& out, int ox, int oy, int cx, int cy, int cw, int ch);

    // Pointer events get the position relative to the control, in pixels.
    std::function<void(int button, int x, int y)> onMouseDown;
    std::function<void(int buttons, int x, int y)> onMouseMove;
    std::function<void(int button, int x, int y)> onMouseUp;
    std::function<void()> onClick;

  protected:
    void paintChildren(Picture& out, int ox, int oy, int cx, int cy, int cw, int ch);
    Form& form_;
    std::string name_;
    Control* parent_ = nullptr;
    std::vector<Control*> children_;
    int left_ = 0, top_ = 0, width_ = 0, height_ = 0;
    bool visible_ = true;
    bool enabled_ = true;
    uint32_t back_ = kBlack;
};

// A picture box keeps its image in memory; Refresh puts the image on the screen.
class PictureBox : public Control {
  public:
    PictureBox(Form& form, std::string name);
    Picture& image() { return image_; }
    const Picture& image() const { return image_; }
    // What the screen shows: the image as of the last Refresh.
    const Picture& shownImage() const;
    // Takes a requested refresh: the parts of the image drawn since the last one are copied
    // to what the screen shows, and marked on the form.
    void commitRefresh() const;
    // Sizes the control and its memory image (new area filled with the background colour).
    void Resize(int w, int h);
    void Refresh();
    void setVisible(bool v) override;
    bool isContainer() const override { return true; }
    bool covers(const Rect& r) const override;
    void paint(Picture& out, int ox, int oy, int cx, int cy, int cw, int ch) override;

  private:
    Picture image_;
    // Refresh asks for the image to be shown; the copy is taken when the event is over, and
    // only of what was drawn since the last one (the image's damage log 0).
    mutable Picture shown_;
    mutable bool refresh_pending_ = false;
};

class Label : public Control {
  public:
    using Control::Control;
    const std::string& Caption() const { return caption_; }
    void setCaption(std::string c);
    uint32_t ForeColor() const { return fore_; }
    void setForeColor(uint32_t c);
    int FontSize() const { return px_; }
    void setFontSize(int px);
    bool FontBold() const { return bold_; }
    void setFontBold(bool b);
    bool AutoSize() const { return auto_; }
    void setAutoSize(bool a);
    bool BorderStyle() const { return border_; }
    void setBorderStyle(bool b);
    // Auto-sized labels take the size of their text (one pixel more on each side with a border).
    int Width() const override;
    int Height() const override;
    void paint(Picture& out, int ox, int oy, int cx, int cy, int cw, int ch) override;

  private:
    std::vector<std::string> lines() const;
    std::string caption_;
    uint32_t fore_ = kWhite;
    int px_ = 16;
    bool bold_ = false;
    bool auto_ = true;
    bool border_ = false;
};

class Frame : public Control {
  public:
    using Control::Control;
    bool isContainer() const override { return true; }
    void paint(Picture& out, int ox, int oy, int cx, int cy, int cw, int ch) override;
};

// One-line text box; MaxLength counts characters, not bytes.
class TextBox : public Control {
  public:
    using Control::Control;
    const std::string& Text() const { return text_; }
    void setText(const std::string& t);
    int MaxLength() const { return max_; }
    void setMaxLength(int n) { max_ = n; }
    uint32_t ForeColor() const { return fore_; }
    void setForeColor(uint32_t c) { fore_ = c; }
    int FontSize() const { return px_; }
    void setFontSize(int px) { px_ = px; }
    // Caret position in characters.
    int caret() const { return caret_; }
    void setCaret(int c);
    // Inserts typed text at the caret, as much of it as the length limit lets in.
    void type(const std::string& text);
    void backspace();
    void deleteForward();
    // Text being composed by an input method, shown after the caret until committed.
    const std::string& composition() const { return composition_; }
    void setComposition(std::string c);
    // How many pixels of the line have scrolled out on the left: the box scrolls, as a
    // one-line edit box does, just far enough to keep the caret (after any composition) in view.
    int scroll() const { return scroll_; }
    bool takesFocus() const override { return true; }
    void paint(Picture& out, int ox, int oy, int cx, int cy, int cw, int ch) override;

  private:
    // The text left of the caret, in bytes.
    size_t caretBytes() const;
    void keepCaretInView();

    std::string text_;
    std::string composition_;
    int max_ = 0;
    int caret_ = 0;
    int scroll_ = 0;
    int px_ = 15;
    uint32_t fore_ = kBlack;
};

class Form {
  public:
    Form(TextRenderer& text, TimerQueue& timers, std::string name);
    virtual ~Form() = default;
    Form(const Form&) = delete;
    Form& operator=(const Form&) = delete;

    const std::string& name() const { return name_; }
    TextRenderer& text() { return text_; }
    TimerQueue& timers() { return timers_; }

    const std::string& Caption() const { return caption_; }
    void setCaption(std::string c) { caption_ = std::move(c); }
    int Left() const { return left_; }
    int Top() const { return top_; }
    void Move(int left, int top) {
        left_ = left;
        top_ = top;
    }
    bool Visible() const { return visible_; }
    void setVisible(bool v);
    int ClientWidth() const { return client_w_; }
    int ClientHeight() const { return client_h_; }
    void setClientSize(int w, int h);

    // Controls are created by the form and live as long as it does.
    template <class T>
    T& create(const std::string& name) {
        auto c = std::make_unique<T>(*this, name);
        T& ref = *c;
        owned_.push_back(std::move(c));
        if constexpr (std::is_same_v<T, PictureBox>) boxes_.push_back(&ref);
        if constexpr (std::is_same_v<T, TextBox>) text_boxes_.push_back({&ref, {}});
        return ref;
    }
    Timer& createTimer(int interval, bool enabled);
    // Top-level controls, front to back.
    void add(Control& c) { top_level_.push_back(&c); }

    // The composed client area: background, then the controls back to front.
    void compose(Picture& out);
    // Brings `out`, the client area as composed before, up to date: only the parts that
    // changed since the last call are drawn again (all of it when `out` is new), and those
    // parts are returned.
    std::vector<Rect> composeChanges(Picture& out);

    // ---- damage: the parts of the client area that changed since the last composeChanges ----
    void invalidate(Rect r);
    void invalidateAll() { invalidate({0, 0, client_w_, client_h_}); }
    // Takes the picture boxes' refreshes and the text boxes' edits into the damage; runs at
    // the end of every event, so the screen shows each picture box as of its last Refresh.
    void commit();
    const Damage& damage() const { return damage_; }
    void clearDamage() { damage_.clear(); }

    // Input routed to the controls: the topmost shown, enabled control under the pointer gets
    // the press, keeps every move and the release until all buttons are up, and gets Click
    // when the release falls within its own rectangle.
    void mouseDown(int x, int y, int button);
    void mouseMove(int x, int y);
    void mouseUp(int x, int y, int button);
    // A character key: backspace edits the focused text box; every key goes to onKeyPress.
    void keyPress(int code);
    // The keys that move the focused text box's caret or delete after it.
    using EditKey = forms::EditKey;
    void editKey(EditKey key);
    // Typed (committed) text and the text being composed, both for the focused text box.
    void typeText(const std::string& text);
    void setComposition(const std::string& text);
    Control* hitTest(int x, int y) const;
    TextBox* focused() const;
    void setFocus(Control* c) { focus_ = c; }
    int buttonsDown() const { return buttons_; }

    std::function<void(int key)> onKeyPress;

    // The form's own events. Load sets the form up when the program loads it, Activate runs
    // each time the form comes on the screen, Unload when the program unloads it.
    std::function<void()> onLoad;
    std::function<void()> onActivate;
    std::function<void()> onUnload;
    void load() {
        if (onLoad) onLoad();
    }
    void unload() {
        if (onUnload) onUnload();
    }

  private:
    Control* hitIn(Control& c, int x, int y) const;
    TextRenderer& text_;
    TimerQueue& timers_;
    std::string name_;
    std::string caption_;
    int left_ = 0, top_ = 0;
    int client_w_ = 640, client_h_ = 480;
    bool visible_ = false;
    std::vector<std::unique_ptr<Control>> owned_;
    std::vector<std::unique_ptr<Timer>> timers_owned_;
    std::vector<Control*> top_level_;
    std::vector<PictureBox*> boxes_;
    // A text box's look changes with its text, caret, composition and focus: each is compared
    // with what was last drawn when the event is over.
    struct TextLook {
        std::string text, composition;
        int caret = -1;
        bool focused = false;
        uint32_t fore = 0;
        int px = 0;
    };
    std::vector<std::pair<TextBox*, TextLook>> text_boxes_;
    Damage damage_;
    Control* capture_ = nullptr;
    Control* focus_ = nullptr;
    int buttons_ = 0;
};

}  // namespace korvane::forms
