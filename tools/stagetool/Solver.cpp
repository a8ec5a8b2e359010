/*
 * Turns a list of solver moves into text. describe replays the moves on a staged copy of the start
 * so that each one is formatted against the board as it stands just before it. script maps each
 * move to korvane-sim pointer commands at pixel coordinates.
 */
#include "Solver.h"

#include <sstream>

#include "core/Layout.h"

namespace korvane::stagetool {

using namespace board;

std::string describe(const Position& start, const std::vector<Action>& plan) {
    std::string out;
    // An allowance of one strike per move can never run out before the plan ends.
    stagegame::Position p = start.stage(static_cast<int>(plan.size()));
    for (const Action& a : plan) {
        // Formatting comes before apply, so the text describes the board the move is made on.
        out += stagegame::format(p, a) + "\n";
        p = stagegame::apply(p, a);
    }
    return out;
}

std::string script(const std::vector<Action>& plan) {
    std::ostringstream out;
    // Cells are numbered row by row, nine to a row: cell 22 is column 4, row 2.
    auto centre = [](int cell) {
        return std::to_string(cellX(cell % 9) + 15) + " " + std::to_string(cellY(cell / 9) + 15);
    };
    for (const Action& a : plan) {
        switch (a.kind) {
            case Action::Slide:
                // A slide is a drag: press on the first cell, pass through each later cell in
                // order, release on the last.
                out << "down " << centre(a.path.front()) << "\n";
                for (size_t i = 1; i < a.path.size(); ++i)
                    out << "move " << centre(a.path[i]) << "\n";
                out << "up " << centre(a.path.back()) << "\n";
                break;
            case Action::Recolour:
                // One click per press the move needs to reach its colour.
                for (int i = 0; i < a.presses; ++i)
                    out << "click " << centre(a.cell) << "\n";
                break;
            case Action::Strike: {
                // The middle of the part of the lit bulb that takes a press.
                const Rect r = bulbHitRect(a.side, a.index);
                const int X = r.x + r.w / 2, Y = r.y + r.h / 2;
                // The wait gives the bursts after a strike time to end before the next command.
                out << "click " << X << " " << Y << "\nwait 600\n";
                break;
            }
        }
    }
    return out.str();
}

}  // namespace korvane::stagetool
