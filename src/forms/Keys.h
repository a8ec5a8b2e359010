// The pointer's buttons and the caret keys of a one-line edit box, as the toolkit names them.
// The edges hand the program input in these names; nothing translates them on the way.
#pragma once

namespace korvane::forms {

// Mouse buttons, as a bit each: 1 left, 2 right, 4 middle.
enum Button { kLeftButton = 1, kRightButton = 2, kMiddleButton = 4 };

// The keys that move the focused text box's caret or delete after it; no character key.
enum class EditKey { Home, End, Left, Right, Delete };

}  // namespace korvane::forms
