// The game window as the application holds it.
#pragma once

#include "app/Window.h"

namespace korvane {

WindowKind gameWindow();

}  // namespace korvane
