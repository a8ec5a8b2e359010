// The title window as the application holds it.
#pragma once

#include "app/Window.h"

namespace korvane {

WindowKind titleWindow();

}  // namespace korvane
