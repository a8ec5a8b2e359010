#include "title/TitleWindow.h"

#include "title/FrmTitle.h"

namespace korvane {

namespace {

// What the driver's `state` shows of the title: its screen, its timer, the menu's bold entries,
// its captions and where it stands. Without a title window (`t` null) the numbers read 0 and
// the texts are empty.
std::vector<StateLine> titleLines(const FrmTitle* t) {
    std::vector<StateLine> lines;
    auto number = [&](const std::string& name, long long value) {
        lines.push_back({name, std::to_string(t ? value : 0)});
    };
    lines.push_back({"title", t ? t->menuState() : std::string()});
    number("tmrKirikae.Enabled", t && t->tmrKirikae->Enabled() ? 1 : 0);
    number("tmrKirikae.Interval", t ? t->tmrKirikae->Interval() : 0);
    for (size_t i = 0; i < 4; ++i)
        number("Label1(" + std::to_string(i) + ").FontBold", t && t->Label1[i]->FontBold() ? 1 : 0);
    lines.push_back({"lblMsg.Caption", t ? t->lblMsg->Caption() : std::string()});
    lines.push_back({"lblStage.Caption", t ? t->lblStage->Caption() : std::string()});
    number("frmTitle.Left", t ? t->Left() : 0);
    number("frmTitle.Top", t ? t->Top() : 0);
    return lines;
}

std::vector<StateLine> titleState(FrmTitle& t) {
    return titleLines(&t);
}

}  // namespace

WindowKind titleWindow() {
    return {"title",
            [](App& app) -> std::unique_ptr<Window> {
                return std::make_unique<FormWindow<FrmTitle>>(std::make_unique<FrmTitle>(app),
                                                              titleState);
            },
            titleLines(nullptr)};
}

}  // namespace korvane
