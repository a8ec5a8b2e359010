// The desktop icons, drawn at each size of the icon theme.
#pragma once

#include <string>
#include <vector>

namespace artgen {

// The sizes drawn as PNG, in pixels; a scalable SVG is written beside them.
const std::vector<int>& desktopIconSizes();

// Writes THEMEDIR/NxN/apps/NAME.png for every size and THEMEDIR/scalable/apps/NAME.svg,
// making the folders as needed. Reports a failure on standard error.
bool writeDesktopIcons(const std::string& themeDir, const std::string& name);

}  // namespace artgen
