/*
 * Lists the program's windows, with the title first, and gives the application typed access to the
 * title and game forms by looking their windows up by name.
 */
#include "program/ProgramApp.h"

#include "game/FrmGame.h"
#include "game/GameWindow.h"
#include "title/EditorWindow.h"
#include "title/FrmTitle.h"
#include "title/TitleWindow.h"

namespace korvane {

WindowList programWindows() {
    return {
        titleWindow(),
        gameWindow(),
        editorWindow(),
    };
}

ProgramApp::ProgramApp(Platform& platform, AppOptions options)
    : App(platform, std::move(options), programWindows()) {}

FrmTitle& ProgramApp::title() {
    // This does no null check, so a window named title must exist whenever this is called.
    return static_cast<FrmTitle&>(window("title")->form());
}

FrmGame* ProgramApp::game() {
    Window* w = window("game");
    return w ? static_cast<FrmGame*>(&w->form()) : nullptr;
}

}  // namespace korvane
