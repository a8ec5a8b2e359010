/*
 * Walks a layout table in order and creates each control on the form by its kind. It applies the
 * fields that kind uses, then the common ones, and records the control by name so that later rows
 * can be placed inside it. Timers are created after all controls.
 */
#include "assets/BuildForm.h"

namespace korvane::assets {

namespace {

void applyLabel(forms::Label& l, const ControlLayout& c) {
    l.setCaption(c.caption);
    l.setForeColor(c.fore);
    l.setFontSize(c.fontPx);
    l.setFontBold(c.bold);
    l.setAutoSize(c.autoSize);
    l.setBorderStyle(c.border);
}

}  // namespace

BuiltControls buildForm(forms::Form& form, std::span<const ControlLayout> controls,
                        std::span<const TimerLayout> timers) {
    BuiltControls built;
    for (const ControlLayout& c : controls) {
        forms::Control* made = nullptr;
        switch (c.kind) {
            case Kind::PictureBox: {
                auto& p = form.create<forms::PictureBox>(c.name);
                p.setBackColor(c.back);
                p.Resize(c.width, c.height);
                made = &p;
                break;
            }
            case Kind::Label: {
                auto& l = form.create<forms::Label>(c.name);
                applyLabel(l, c);
                made = &l;
                break;
            }
            case Kind::Frame:
                made = &form.create<forms::Frame>(c.name);
                break;
            case Kind::TextBox: {
                auto& t = form.create<forms::TextBox>(c.name);
                t.setForeColor(c.fore);
                t.setFontSize(c.fontPx);
                t.setMaxLength(c.maxLength);
                t.setText(c.caption);
                made = &t;
                break;
            }
            case Kind::Sheet:
                // A sheet row creates nothing and gets no name in the result, so get() on it
                // returns null.
                continue;
        }
        made->setBackColor(c.back);
        made->Move(c.left, c.top);
        // A picture box was already sized by Resize above.
        if (c.kind != Kind::PictureBox) made->setSize(c.width, c.height);
        made->setVisible(c.visible);
        if (c.container) {
            // A container is found only among rows already built, so it must come earlier in the
            // table. An unknown container leaves the control on neither the form nor any
            // container.
            if (auto it = built.controls_.find(c.container); it != built.controls_.end())
                it->second->add(*made);
        } else {
            form.add(*made);
        }
        // A repeated name replaces the earlier entry.
        built.controls_[c.name] = made;
    }
    for (const TimerLayout& t : timers)
        built.timers_[t.name] = &form.createTimer(t.interval, t.enabled);
    return built;
}

}  // namespace korvane::assets
