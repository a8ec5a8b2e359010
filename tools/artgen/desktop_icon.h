// The desktop icons, drawn at each size of the icon theme.
#pragma once

#include <string>
#include <vector>

#include "raster.h"

namespace artgen {

// The icon's face in its 29 by 29 design space, over whatever ground is already
// there: a sheared, tilted head with crooked eyes and a gaping mouth, ringed by
// sparks. The window icon and the desktop icons all draw it through this.
void paintIconFace(cairo_t* cr);

// The desktop icon at `size` pixels on black, for a window's own icon.
Image makeWindowIcon(int size);

// The sizes drawn as PNG, in pixels; a scalable SVG is written beside them.
const std::vector<int>& desktopIconSizes();

// Writes THEMEDIR/NxN/apps/NAME.png for every size and THEMEDIR/scalable/apps/NAME.svg,
// making the folders as needed. Reports a failure on standard error.
bool writeDesktopIcons(const std::string& themeDir, const std::string& name);

}  // namespace artgen
