#include "game/GameWindow.h"

#include "game/FrmGame.h"

namespace korvane {

namespace {

// The game's variables as stored, in the order the driver's `state` shows them.
struct Variable {
    const char* name;
    long long (*get)(const FrmGame&);
};

const Variable kVariables[] = {
    {"BoltActive", [](const FrmGame& g) -> long long { return g.BoltActive; }},
    {"BulbSide", [](const FrmGame& g) -> long long { return g.BulbSide; }},
    {"BulbCol", [](const FrmGame& g) -> long long { return g.BulbCol; }},
    {"BulbRow", [](const FrmGame& g) -> long long { return g.BulbRow; }},
    {"StrikesLeft", [](const FrmGame& g) -> long long { return g.StrikesLeft; }},
    {"Dragging", [](const FrmGame& g) -> long long { return g.Dragging; }},
    {"DragCol", [](const FrmGame& g) -> long long { return g.DragCol; }},
    {"DragRow", [](const FrmGame& g) -> long long { return g.DragRow; }},
    {"SpawnCount", [](const FrmGame& g) -> long long { return g.SpawnCount; }},
    {"BlockCount", [](const FrmGame& g) -> long long { return g.BlockCount; }},
    {"BreakCount", [](const FrmGame& g) -> long long { return g.BreakCount; }},
    {"GroundTile", [](const FrmGame& g) -> long long { return g.GroundTile; }},
    {"GameOver", [](const FrmGame& g) -> long long { return g.GameOver; }},
};

const char* const kTimers[] = {"tmrAni", "tmrIsiLoad", "tmrLv", "tmrScore"};

forms::Timer* timer(const FrmGame& g, size_t i) {
    const std::array<forms::Timer*, 4> timers{g.tmrAni, g.tmrIsiLoad, g.tmrLv, g.tmrScore};
    return timers[i];
}

// What the driver's `state` shows of the game window: its variables, its timers, the dialogs,
// the name box, where it stands and the hint. Without a game window (`g` null) the numbers
// read 0 and the texts are empty.
std::vector<StateLine> gameLines(const FrmGame* g) {
    std::vector<StateLine> lines;
    auto number = [&](const std::string& name, long long value) {
        lines.push_back({name, std::to_string(g ? value : 0)});
    };
    for (const Variable& v : kVariables)
        number(v.name, g ? v.get(*g) : 0);
    for (size_t i = 0; i < std::size(kTimers); ++i) {
        const forms::Timer* t = g ? timer(*g, i) : nullptr;
        number(std::string(kTimers[i]) + ".Enabled", t && t->Enabled() ? 1 : 0);
        number(std::string(kTimers[i]) + ".Interval", t ? t->Interval() : 0);
    }
    number("Frame1.Visible", g && g->Frame1->Visible() ? 1 : 0);
    number("Frame2.Visible", g && g->Frame2->Visible() ? 1 : 0);
    number("lblExit(0).Enabled", g && g->lblExit[0]->Enabled() ? 1 : 0);
    lines.push_back({"txtName.Text", g ? g->txtName->Text() : std::string()});
    number("frmGame.Left", g ? g->Left() : 0);
    number("frmGame.Top", g ? g->Top() : 0);
    // The hint shown (H in the stage game): the move as the stage tool writes it, "none" when
    // there is no solution, "not found" when the search ran out, empty while none is shown.
    lines.push_back({"Hint", g ? g->HintState() : std::string()});
    return lines;
}

std::vector<StateLine> gameState(FrmGame& g) {
    return gameLines(&g);
}

}  // namespace

WindowKind gameWindow() {
    return {"game",
            [](App& app) -> std::unique_ptr<Window> {
                return std::make_unique<FormWindow<FrmGame>>(std::make_unique<FrmGame>(app),
                                                             gameState);
            },
            gameLines(nullptr)};
}

}  // namespace korvane
