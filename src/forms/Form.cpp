/*
 * Implements the controls and the form that owns them, and how their drawing reaches the screen.
 * Setters on controls mark the control's rectangle, before and after the change, in the form's
 * damage. Form::commit runs before each compose. It copies the refreshed parts of each shown
 * picture box and turns changed text-box looks into damage. compose paints the whole client area,
 * while composeChanges repaints only the damaged rectangles. Both recurse through paint and
 * paintChildren with a clip narrowed at each level. Pointer and key input reach the controls'
 * callbacks through hit testing, button capture and focus.
 */
#include "forms/Form.h"

#include <algorithm>

namespace korvane::forms {

// ---- Control ----

bool Control::shown() const {
    // The walk ends at a top-level control, whose parent is null. A hidden frame therefore hides
    // every control inside it, even those whose own flag is set.
    for (const Control* c = this; c; c = c->parent_)
        if (!c->visible_) return false;
    return true;
}

int Control::absLeft() const {
    // Sums the offsets of every ancestor. A label at left 5 inside a frame at left 20 gives 25.
    return (parent_ ? parent_->absLeft() : 0) + left_;
}
int Control::absTop() const {
    return (parent_ ? parent_->absTop() : 0) + top_;
}

Rect Control::clientRect() const {
    Rect r{absLeft(), absTop(), Width(), Height()};
    // Each ancestor clips the rectangle in turn. A control at absolute x 90, width 30, inside a
    // frame at 0 with width 100 gives x 90, width 10. Once empty, the result stays empty.
    for (const Control* p = parent_; p; p = p->parent_)
        r = intersect(r, Rect{p->absLeft(), p->absTop(), p->Width(), p->Height()});
    return r;
}

void Control::invalidate() const {
    // A form out of sight is drawn whole when it comes into view; measuring a label's text
    // before that would only load its font early.
    if (form_.Visible() && shown()) form_.invalidate(clientRect());
}

// The first invalidate marks the old rectangle, so the area it leaves is repainted; the second
// marks the new one. Unchanged values return before marking anything.
void Control::Move(int left, int top) {
    if (left == left_ && top == top_) return;
    invalidate();
    left_ = left;
    top_ = top;
    invalidate();
}

void Control::setSize(int w, int h) {
    if (w == width_ && h == height_) return;
    invalidate();
    width_ = w;
    height_ = h;
    invalidate();
}

void Control::setVisible(bool v) {
    if (v == visible_) return;
    invalidate();
    visible_ = v;
    invalidate();
}

// Enabling changes only the look, not the rectangle, so one mark after the change is enough.
void Control::setEnabled(bool e) {
    if (e == enabled_) return;
    enabled_ = e;
    invalidate();
}

void Control::setBackColor(uint32_t c) {
    if (c == back_) return;
    back_ = c;
    invalidate();
}

// A child added later lies behind earlier ones: paintChildren starts from the end of the list and
// hitIn tests from the start.
void Control::add(Control& child) {
    child.parent_ = this;
    children_.push_back(&child);
}

// The base control paints nothing of its own, only its children.
void Control::paint(Picture& out, int ox, int oy, int cx, int cy, int cw, int ch) {
    paintChildren(out, ox, oy, cx, cy, cw, ch);
}

void Control::paintChildren(Picture& out, int ox, int oy, int cx, int cy, int cw, int ch) {
    // Children are listed front to back, so paint them in reverse.
    const int x0 = std::max(cx, ox), y0 = std::max(cy, oy);
    // The clip becomes the overlap of the incoming clip and this control at (ox, oy). With a clip
    // of 0..640 and a control at ox 100, width 50, the columns are 100..150. Children get this
    // narrowed clip and their own origin, ox plus their Left.
    const int x1 = std::min(cx + cw, ox + Width()), y1 = std::min(cy + ch, oy + Height());
    if (x0 >= x1 || y0 >= y1) return;
    for (auto it = children_.rbegin(); it != children_.rend(); ++it) {
        Control* c = *it;
        if (c->Visible()) c->paint(out, ox + c->Left(), oy + c->Top(), x0, y0, x1 - x0, y1 - y0);
    }
}

// ---- PictureBox ----

PictureBox::PictureBox(Form& form, std::string name) : Control(form, std::move(name)) {
    // Watching puts the whole image in log 0, so the first refresh copies all of it.
    image_.watch(0);
}

void PictureBox::Resize(int w, int h) {
    setSize(w, h);
    // Resizing the image marks its whole bounds in the watched log, so the next refresh copies
    // everything.
    image_.resize(w, h, back_);
    shown_.resize(w, h, back_);
}

// Only a flag: several Refresh calls in one event lead to a single copy in commitRefresh.
void PictureBox::Refresh() {
    refresh_pending_ = true;
}

// The method is const so shownImage can call it; shown_ and the flag are mutable, and image_ is
// reached through a cast.
void PictureBox::commitRefresh() const {
    if (!refresh_pending_) return;
    refresh_pending_ = false;
    auto& image = const_cast<Picture&>(image_);
    // An image put in whole, rather than drawn into, has no log: all of it is news.
    if (!image.watching(0)) image.watch(0);
    // The image can be replaced by assignment through image(), changing its size, so the shown
    // copy is resized to match before any copy.
    if (shown_.width() != image.width() || shown_.height() != image.height())
        shown_.resize(image.width(), image.height(), back_);
    const Rect box = clientRect();
    const bool on_screen = shown();
    // Each rectangle drawn since the last refresh is copied into the shown image. On the form it
    // is marked only after cutting it to the containers, so hidden parts add no damage.
    for (const Rect& r : image.damage(0).rects()) {
        BitBlt(shown_, r.x, r.y, r.w, r.h, image, r.x, r.y, Rop::SrcCopy);
        if (on_screen)
            form_.invalidate(intersect(box, Rect{absLeft() + r.x, absTop() + r.y, r.w, r.h}));
    }
    // Clearing log 0 keeps watching it, so the next refresh copies only later drawing.
    image.clearDamage(0);
}

// A pending refresh is taken here too, so painting or covers never sees a stale image.
const Picture& PictureBox::shownImage() const {
    commitRefresh();
    return shown_;
}

void PictureBox::setVisible(bool v) {
    // A box that comes into view is painted from its memory image.
    if (v && !visible_) Refresh();
    Control::setVisible(v);
}

void PictureBox::paint(Picture& out, int ox, int oy, int cx, int cy, int cw, int ch) {
    const int x0 = std::max(cx, ox), y0 = std::max(cy, oy);
    const int x1 = std::min(cx + cw, ox + Width()), y1 = std::min(cy + ch, oy + Height());
    if (x0 >= x1 || y0 >= y1) return;
    const Picture& shown = shownImage();
    // The background shows only where the image does not reach.
    if (!Rect{ox, oy, shown.width(), shown.height()}.contains({x0, y0, x1 - x0, y1 - y0}))
        out.fillRect(x0, y0, x1 - x0, y1 - y0, back_);
    // Without a background fill, an image 100 wide in a box 120 wide is drawn over only its first
    // 100 columns. The source offset x0 - ox picks the image column under the first clipped pixel.
    BitBlt(out, x0, y0, x1 - x0, y1 - y0, shown, x0 - ox, y0 - oy, Rop::SrcCopy);
    paintChildren(out, ox, oy, cx, cy, cw, ch);
}

// composeChanges relies on this to skip black under a box whose image, cut to its containers,
// fills the changed part.
bool PictureBox::covers(const Rect& r) const {
    const Picture& shown = shownImage();
    return intersect(clientRect(), Rect{absLeft(), absTop(), shown.width(), shown.height()})
        .contains(r);
}

// ---- Label ----

void Label::setCaption(std::string c) {
    if (c == caption_) return;
    // Caption, font size, boldness, auto-size and border all change an auto-sized label's
    // rectangle, so these setters mark it both before and after.
    invalidate();
    caption_ = std::move(c);
    invalidate();
}

void Label::setForeColor(uint32_t c) {
    if (c == fore_) return;
    fore_ = c;
    invalidate();
}

void Label::setFontSize(int px) {
    if (px == px_) return;
    invalidate();
    px_ = px;
    invalidate();
}

void Label::setFontBold(bool b) {
    if (b == bold_) return;
    invalidate();
    bold_ = b;
    invalidate();
}

void Label::setAutoSize(bool a) {
    if (a == auto_) return;
    invalidate();
    auto_ = a;
    invalidate();
}

void Label::setBorderStyle(bool b) {
    if (b == border_) return;
    invalidate();
    border_ = b;
    invalidate();
}

// Splits on newlines and drops one trailing carriage return per line. The result always has at
// least one entry: an empty caption gives one empty line, and "a\n" gives "a" and "".
std::vector<std::string> Label::lines() const {
    std::vector<std::string> out;
    size_t start = 0;
    while (true) {
        size_t nl = caption_.find('\n', start);
        std::string line = caption_.substr(start, nl == std::string::npos ? nl : nl - start);
        if (!line.empty() && line.back() == '\r') line.pop_back();
        out.push_back(line);
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

// With auto-size, the width is that of the widest line. Lines of 40 and 62 pixels with a border
// give 64.
int Label::Width() const {
    if (!auto_) return width_;
    int w = 0;
    for (const auto& line : lines())
        w = std::max(w, form_.text().textWidth(line, px_, bold_));
    return w + (border_ ? 2 : 0);
}

// Each line takes one line height. Two lines of 18 pixels with a border give 38.
int Label::Height() const {
    if (!auto_) return height_;
    return form_.text().lineHeight(px_, bold_) * static_cast<int>(lines().size()) +
           (border_ ? 2 : 0);
}

void Label::paint(Picture& out, int ox, int oy, int cx, int cy, int cw, int ch) {
    const int w = Width(), h = Height();
    const int x0 = std::max(cx, ox), y0 = std::max(cy, oy);
    const int x1 = std::min(cx + cw, ox + w), y1 = std::min(cy + ch, oy + h);
    if (x0 >= x1 || y0 >= y1) return;
    out.fillRect(x0, y0, x1 - x0, y1 - y0, back_);
    // With a border, the text starts one pixel in, inside the frame that Width and Height added. A
    // disabled label draws its text grey.
    const int inset = border_ ? 1 : 0;
    const int lh = form_.text().lineHeight(px_, bold_);
    int y = oy + inset;
    for (const auto& line : lines()) {
        form_.text().draw(out, ox + inset, y, line, px_, bold_,
                          enabled_ ? fore_ : rgb(128, 128, 128), x0, y0, x1 - x0, y1 - y0);
        y += lh;
    }
}

// ---- Frame ----

void Frame::paint(Picture& out, int ox, int oy, int cx, int cy, int cw, int ch) {
    // A frame is a background fill under its children.
    const int x0 = std::max(cx, ox), y0 = std::max(cy, oy);
    const int x1 = std::min(cx + cw, ox + Width()), y1 = std::min(cy + ch, oy + Height());
    if (x0 >= x1 || y0 >= y1) return;
    out.fillRect(x0, y0, x1 - x0, y1 - y0, back_);
    paintChildren(out, ox, oy, cx, cy, cw, ch);
}

// ---- TextBox ----

// The line starts this far inside the box's left edge; the caret keeps as far from the right.
constexpr int kTextMargin = 3;

// Going through type filters control characters and applies MaxLength, so text longer than the
// limit is cut. The composition is kept.
void TextBox::setText(const std::string& t) {
    text_.clear();
    caret_ = 0;
    type(t);
}

// Out-of-range positions clamp: Left at caret 0 asks for -1 and stays at 0.
void TextBox::setCaret(int c) {
    caret_ = std::clamp(c, 0, static_cast<int>(utf8Chars(text_).size()));
    keepCaretInView();
}

void TextBox::setComposition(std::string c) {
    composition_ = std::move(c);
    keepCaretInView();
}

// Works on whole UTF-8 characters. Each accepted one is inserted at the caret, and the caret moves
// past it, so the typed text keeps its order.
void TextBox::type(const std::string& text) {
    auto chars = utf8Chars(text_);
    for (const auto& ch : utf8Chars(text)) {
        const auto first = static_cast<unsigned char>(ch[0]);
        // Control characters never enter the box: C0, DEL, and C1 (U+0080..U+009F, C2 80..9F).
        const bool c1 = first == 0xC2 && ch.size() == 2 && static_cast<unsigned char>(ch[1]) < 0xA0;
        if (first < 0x20 || first == 0x7F || c1) continue;
        // A MaxLength of zero or less means no limit. With limit 5 and "abc" held, typing "defg"
        // keeps "de" and drops the rest.
        if (max_ > 0 && static_cast<int>(chars.size()) >= max_) break;
        chars.insert(chars.begin() + caret_, ch);
        ++caret_;
    }
    text_.clear();
    for (const auto& ch : chars)
        text_ += ch;
    keepCaretInView();
}

// Removes the character before the caret and moves the caret back. deleteForward removes the one
// at the caret and leaves the caret where it is.
void TextBox::backspace() {
    auto chars = utf8Chars(text_);
    if (caret_ == 0) return;
    chars.erase(chars.begin() + caret_ - 1);
    --caret_;
    text_.clear();
    for (const auto& ch : chars)
        text_ += ch;
    keepCaretInView();
}

void TextBox::deleteForward() {
    auto chars = utf8Chars(text_);
    if (caret_ >= static_cast<int>(chars.size())) return;
    chars.erase(chars.begin() + caret_);
    text_.clear();
    for (const auto& ch : chars)
        text_ += ch;
    keepCaretInView();
}

// Byte length of the first caret_ characters: "aéb" with caret 2 gives 1 + 2 = 3.
size_t TextBox::caretBytes() const {
    const auto chars = utf8Chars(text_);
    size_t n = 0;
    for (int i = 0; i < caret_ && i < static_cast<int>(chars.size()); ++i)
        n += chars[static_cast<size_t>(i)].size();
    return n;
}

void TextBox::keepCaretInView() {
    TextRenderer& tr = form_.text();
    const int caret = tr.textWidth(text_.substr(0, caretBytes()) + composition_, px_, false);
    const int whole = tr.textWidth(text_ + composition_, px_, false);
    // The caret's column may lie from the first to the last pixel of the room inside.
    const int room = std::max(1, Width() - 2 * kTextMargin);
    // With room 100 (Width 106), a caret at pixel 250 and scroll 0, scroll becomes 151. That puts
    // the caret on the last column, 99.
    if (caret - scroll_ > room - 1) scroll_ = caret - (room - 1);
    if (caret < scroll_) scroll_ = caret;
    // Nothing blank is left on the right while text lies hidden on the left.
    scroll_ = std::clamp(scroll_, 0, std::max(0, whole - (room - 1)));
}

void TextBox::paint(Picture& out, int ox, int oy, int cx, int cy, int cw, int ch) {
    const int x0 = std::max(cx, ox), y0 = std::max(cy, oy);
    const int x1 = std::min(cx + cw, ox + Width()), y1 = std::min(cy + ch, oy + Height());
    if (x0 >= x1 || y0 >= y1) return;
    out.fillRect(x0, y0, x1 - x0, y1 - y0, back_);
    TextRenderer& tr = form_.text();
    const int lh = tr.lineHeight(px_, false);
    // The line is centred vertically; tx moves left as the box scrolls.
    const int ty = oy + (Height() - lh) / 2;
    const int tx = ox + kTextMargin - scroll_;
    // The line shows only inside the edge, however far it has scrolled.
    const int lx0 = std::max(x0, ox + 1), lx1 = std::min(x1, ox + Width() - 1);
    // The text is split at the caret so the composition can be drawn between the halves. The text
    // after it is shifted by the composition's width.
    const std::string before = text_.substr(0, caretBytes());
    const std::string after = text_.substr(before.size());
    const int cw_before = tr.textWidth(before, px_, false);
    const int cw_comp = tr.textWidth(composition_, px_, false);
    if (lx0 < lx1) {
        tr.draw(out, tx, ty, before, px_, false, fore_, lx0, y0, lx1 - lx0, y1 - y0);
        // The text being composed sits at the caret, underlined, until the input method commits
        // it.
        if (!composition_.empty()) {
            tr.draw(out, tx + cw_before, ty, composition_, px_, false, rgb(0, 0, 160), lx0, y0,
                    lx1 - lx0, y1 - y0);
            // The underline is the composition's bottom pixel row, kept inside the edge columns.
            for (int i = 0; i < cw_comp; ++i)
                if (tx + cw_before + i >= lx0 && tx + cw_before + i < lx1 && ty + lh - 1 < y1)
                    out.setPixel(tx + cw_before + i, ty + lh - 1, rgb(0, 0, 160));
        }
        tr.draw(out, tx + cw_before + cw_comp, ty, after, px_, false, fore_, lx0, y0, lx1 - lx0,
                y1 - y0);
    }
    // focused() is null for a hidden or disabled box, so such a box shows no caret even if it
    // holds the focus.
    if (form_.focused() == this) {
        const int caret_x = tx + cw_before + cw_comp;
        for (int y = ty; y < ty + lh; ++y)
            if (caret_x >= lx0 && caret_x < lx1 && y >= y0 && y < y1)
                out.setPixel(caret_x, y, fore_);
    }
    // A thin sunken edge, as such boxes have.
    const uint32_t edge = rgb(96, 96, 96);
    // The edge is drawn last, over any text reaching it, each pixel checked against the clip.
    for (int i = 0; i < Width(); ++i) {
        if (ox + i >= x0 && ox + i < x1) {
            if (oy >= y0 && oy < y1) out.setPixel(ox + i, oy, edge);
            if (oy + Height() - 1 >= y0 && oy + Height() - 1 < y1)
                out.setPixel(ox + i, oy + Height() - 1, edge);
        }
    }
    for (int j = 0; j < Height(); ++j) {
        if (oy + j >= y0 && oy + j < y1) {
            if (ox >= x0 && ox < x1) out.setPixel(ox, oy + j, edge);
            if (ox + Width() - 1 >= x0 && ox + Width() - 1 < x1)
                out.setPixel(ox + Width() - 1, oy + j, edge);
        }
    }
}

// ---- Form ----

Form::Form(TextRenderer& text, TimerQueue& timers, std::string name)
    : text_(text), timers_(timers), name_(std::move(name)) {}

void Form::setVisible(bool v) {
    // Only a change from hidden to shown marks the whole area and runs onActivate. Hiding clears
    // capture and buttons, so the next press starts a fresh capture.
    const bool shown = v && !visible_;
    if (shown) invalidateAll();
    visible_ = v;
    if (!v) {
        capture_ = nullptr;
        buttons_ = 0;
    }
    if (shown && onActivate) onActivate();
}

Timer& Form::createTimer(int interval, bool enabled) {
    // Each timer lives behind its own pointer, so the returned reference survives the vector
    // growing.
    timers_owned_.push_back(std::make_unique<Timer>(timers_, interval, enabled));
    return *timers_owned_.back();
}

// The new size is stored first, so invalidateAll marks the new area.
void Form::setClientSize(int w, int h) {
    if (w == client_w_ && h == client_h_) return;
    client_w_ = w;
    client_h_ = h;
    invalidateAll();
}

// Damage outside the client area is cut off; a rectangle wholly outside adds nothing.
void Form::invalidate(Rect r) {
    damage_.add(intersect(r, Rect{0, 0, client_w_, client_h_}));
}

void Form::commit() {
    // Only what is on the screen is taken, as the screen would: a box out of sight keeps its
    // refresh until it comes into view.
    if (!visible_) return;
    for (PictureBox* box : boxes_)
        if (box->shown()) box->commitRefresh();
    // A text box's own edits and setters mark nothing, so this comparison is how they get redrawn.
    // The initial caret of -1 makes each box's first commit mark it.
    for (auto& [box, last] : text_boxes_) {
        const bool focus = focused() == box;
        if (box->Text() == last.text && box->composition() == last.composition &&
            box->caret() == last.caret && focus == last.focused && box->ForeColor() == last.fore &&
            box->FontSize() == last.px)
            continue;
        last = {box->Text(), box->composition(), box->caret(),
                focus,       box->ForeColor(),   box->FontSize()};
        box->invalidate();
    }
}

void Form::compose(Picture& out) {
    commit();
    // A picture of a different size is replaced; the whole area is then painted black and the
    // controls are drawn from the back.
    if (out.width() != client_w_ || out.height() != client_h_) out = Picture(client_w_, client_h_);
    out.fill(kBlack);
    for (auto it = top_level_.rbegin(); it != top_level_.rend(); ++it)
        if ((*it)->Visible())
            (*it)->paint(out, (*it)->Left(), (*it)->Top(), 0, 0, client_w_, client_h_);
}

std::vector<Rect> Form::composeChanges(Picture& out) {
    commit();
    // A new or resized picture has nothing valid in it, so the whole client area becomes damage.
    if (out.width() != client_w_ || out.height() != client_h_) {
        out = Picture(client_w_, client_h_);
        invalidateAll();
    }
    // The damage is cleared before painting, and the copy is returned so the caller can present
    // just those parts.
    std::vector<Rect> changed = damage_.rects();
    damage_.clear();
    // Each changed part is drawn as the whole window is: black, then the controls back to
    // front, each cut to that part.
    for (const Rect& r : changed) {
        // Black first, unless the backmost control covers that part whole anyway.
        const auto back = std::find_if(top_level_.rbegin(), top_level_.rend(),
                                       [](const Control* c) { return c->Visible(); });
        // The backmost visible control is the last visible entry in the list; only a picture box
        // can claim to cover a part.
        if (back == top_level_.rend() || !(*back)->covers(r))
            out.fillRect(r.x, r.y, r.w, r.h, kBlack);
        for (auto it = top_level_.rbegin(); it != top_level_.rend(); ++it)
            if ((*it)->Visible())
                (*it)->paint(out, (*it)->Left(), (*it)->Top(), r.x, r.y, r.w, r.h);
    }
    return changed;
}

// Coordinates are relative to the parent. A hidden or disabled control hides its children from
// hits as well. A container returns itself when no child is under the point.
Control* Form::hitIn(Control& c, int x, int y) const {
    if (!c.Visible() || !c.Enabled()) return nullptr;
    const int lx = x - c.Left(), ly = y - c.Top();
    if (lx < 0 || ly < 0 || lx >= c.Width() || ly >= c.Height()) return nullptr;
    // Children are tested front to back, so the first hit is the topmost one.
    for (Control* child : c.children())
        if (Control* hit = hitIn(*child, lx, ly)) return hit;
    return &c;
}

Control* Form::hitTest(int x, int y) const {
    for (Control* c : top_level_)
        if (Control* hit = hitIn(*c, x, y)) return hit;
    return nullptr;
}

TextBox* Form::focused() const {
    if (!focus_ || !focus_->shown() || !focus_->Enabled()) return nullptr;
    // focus_ may point at any control that takes focus. Only a shown, enabled text box counts; the
    // cast yields null for any other kind.
    return dynamic_cast<TextBox*>(focus_);
}

void Form::mouseDown(int x, int y, int button) {
    const bool first = buttons_ == 0;
    buttons_ |= button;
    // Only the first press chooses the target. A second button pressed elsewhere still goes to the
    // first target, and a first press on nothing sends every press nowhere until all buttons are
    // up.
    if (first) capture_ = hitTest(x, y);
    Control* target = capture_;
    if (!target) return;
    // Pressing a control that takes no focus leaves the focus where it was.
    if (target->takesFocus()) focus_ = target;
    if (target->onMouseDown)
        target->onMouseDown(button, x - target->absLeft(), y - target->absTop());
}

void Form::mouseMove(int x, int y) {
    // While any button is down, moves go to the pressed control, even outside it.
    Control* target = buttons_ ? capture_ : hitTest(x, y);
    if (target && target->onMouseMove)
        target->onMouseMove(buttons_, x - target->absLeft(), y - target->absTop());
}

void Form::mouseUp(int x, int y, int button) {
    // The target is read before the capture may be cleared, so the release reaches the pressed
    // control. Releasing the right button while the left is down keeps the capture.
    Control* target = capture_;
    buttons_ &= ~button;
    if (buttons_ == 0) capture_ = nullptr;
    if (!target) return;
    // A click is the press and the release on one control: the release counts when it falls
    // within the pressed control's own rectangle, whatever has come to cover it since.
    const int lx = x - target->absLeft(), ly = y - target->absTop();
    const bool over = lx >= 0 && ly >= 0 && lx < target->Width() && ly < target->Height();
    if (target->onMouseUp) target->onMouseUp(button, x - target->absLeft(), y - target->absTop());
    // Click is the left button's; handlers may hide or unload things, but forms are only
    // destroyed once the event is over.
    if (over && button == kLeftButton && target->onClick) target->onClick();
}

void Form::keyPress(int code) {
    if (TextBox* box = focused()) {
        // Code 8 is backspace; every code, 8 included, also goes to onKeyPress.
        if (code == 8) box->backspace();
    }
    if (onKeyPress) onKeyPress(code);
}

void Form::editKey(EditKey key) {
    TextBox* box = focused();
    if (!box) return;
    switch (key) {
        case EditKey::Home:
            box->setCaret(0);
            break;
        case EditKey::End:
            box->setCaret(static_cast<int>(utf8Chars(box->Text()).size()));
            break;
        case EditKey::Left:
            // setCaret clamps, so Left at the start and Right at the end change nothing.
            box->setCaret(box->caret() - 1);
            break;
        case EditKey::Right:
            box->setCaret(box->caret() + 1);
            break;
        case EditKey::Delete:
            box->deleteForward();
            break;
    }
}

void Form::typeText(const std::string& text) {
    if (TextBox* box = focused()) {
        // Committed text replaces the composition shown at the caret, so the composition is
        // cleared before typing.
        box->setComposition("");
        box->type(text);
    }
}

void Form::setComposition(const std::string& text) {
    if (TextBox* box = focused()) box->setComposition(text);
}

}  // namespace korvane::forms
