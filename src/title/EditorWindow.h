// The stage editor as the program's list of windows holds it.
#pragma once

#include "app/Window.h"

namespace korvane {

WindowKind editorWindow();

}  // namespace korvane
