// The designed controls of both windows, as tables. Each form builds itself from its table.
#pragma once

#include <cstdint>
#include <span>

namespace korvane::assets {

enum class Kind { PictureBox, Label, Frame, TextBox, Sheet };

struct ControlLayout {
    const char* name;  // the control's name; arrays add their index, as in "Label1(0)"
    Kind kind;
    const char* container;  // nullptr for a control placed on the form itself
    int left, top, width, height;
    const char* caption;
    uint32_t fore, back;
    int fontPx;  // line height in pixels at 96 dots per inch
    bool bold;
    bool autoSize;
    bool border;
    bool visible;
    int maxLength;
};

struct TimerLayout {
    const char* name;
    int interval;
    bool enabled;
};

// Front to back: a control earlier in the list covers the ones after it.
std::span<const ControlLayout> titleControls();
std::span<const TimerLayout> titleTimers();
std::span<const ControlLayout> gameControls();
std::span<const TimerLayout> gameTimers();

constexpr int kClientWidth = 640;
constexpr int kClientHeight = 480;
constexpr const char* kCaption = "Korvane";

}  // namespace korvane::assets
