#include "title/EditorWindow.h"

#include "title/FrmEditor.h"

namespace korvane {

namespace {

// What the driver's `state` shows of the editor while it is loaded: the palette's choice, the
// strikes, the lit bulb (side and index), the stage's code and the two lines of its message.
// Unloaded it shows nothing, so the state of a session that never opens it is unchanged.
std::vector<StateLine> editorState(FrmEditor& e) {
    const editor::StageDraft& d = e.draft();
    return {{"editor.Tool", std::to_string(e.tool())},
            {"editor.Strikes", std::to_string(d.strikes())},
            {"editor.Bulb", std::to_string(d.bulbSide()) + "," + std::to_string(d.bulbIndex())},
            {"editor.Code", e.code()},
            {"editor.Message", e.lblMsg[0]->Caption()},
            {"editor.Message2", e.lblMsg[1]->Caption()}};
}

}  // namespace

WindowKind editorWindow() {
    return {"editor",
            [](App& app) -> std::unique_ptr<Window> {
                return std::make_unique<FormWindow<FrmEditor>>(std::make_unique<FrmEditor>(app),
                                                               editorState);
            },
            {}};
}

}  // namespace korvane
