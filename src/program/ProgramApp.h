// The program as the mains and the driver run it: the application with its list of windows.
// Adding a window is adding its files and one line in programWindows().
#pragma once

#include "app/App.h"

namespace korvane {

class FrmTitle;
class FrmGame;

// The program's windows; the first is the one it starts with.
WindowList programWindows();

// The application with the program's windows, and those windows by their own classes for the
// driver's commands, the tests and the benchmarks that look into them.
class ProgramApp : public App {
  public:
    ProgramApp(Platform& platform, AppOptions options);

    FrmTitle& title();
    // The game window, or null while none is loaded.
    FrmGame* game();
};

}  // namespace korvane
