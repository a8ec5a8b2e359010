/*
 * Builds the one-line hint shown under a stage's board from a solution's moves. teachingLine
 * counts the slides and strikes into a head such as "One slide, two strikes", then adds what the
 * first non-strike move asks of the player. firstAsk replays strikes on a copy of the start
 * position until that move, and ask phrases it from the position at that point. If the line is too
 * long for the room, a brief wording is tried, then the detail alone. Helpers format counts, test
 * a cell's neighbours and trace the bolt.
 */
#include "Teach.h"

#include <algorithm>

#include "core/Rules.h"

namespace korvane::stagetool {

using namespace board;

namespace {

// Counts from 0 to 8 are spelled out and others use digits: count(0, "slide", "slides") gives "No
// slides", count(1, ...) gives "One slide", and count(12, ...) gives "12 slides".
std::string count(int n, const char* one, const char* many) {
    static constexpr const char* kWords[] = {"No",   "One", "Two",   "Three", "Four",
                                             "Five", "Six", "Seven", "Eight"};
    const std::string word = n >= 0 && n <= 8 ? kWords[n] : std::to_string(n);
    return word + " " + (n == 1 ? one : many);
}

// Lowercases only the first letter, so a count can follow a comma: "Two strikes" becomes "two
// strikes".
std::string lower(std::string s) {
    if (!s.empty() && s[0] >= 'A' && s[0] <= 'Z') s[0] = static_cast<char>(s[0] - 'A' + 'a');
    return s;
}

// Any orb value other than red or green is named blue.
const char* colourName(int orb) {
    return orb == kRedOrb ? "red" : orb == kGreenOrb ? "green" : "blue";
}

// Whether the bolt from the lit bulb turns at an elbow.
bool turns(const Position& p) {
    const rules::Trace t = rules::strike(p.cells, p.bulb());
    return std::any_of(t.legs.begin(), t.legs.end(), [](const rules::Leg& l) { return l.turns; });
}

// Whether a colour block at `cell` has an orb of its colour beside it.
bool besideItsOrb(const Position& p, int cell, int kind) {
    // Cells are numbered row by row, nine to a row; the loops test the eight cells around the
    // block and skip the block itself.
    const int x = cell % 9, y = cell / 9;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && onBoard(x + dx, y + dy) && p.at(x + dx, y + dy) == orbFor(kind))
                return true;
    return false;
}

// What a move other than a strike asks, on the position it is made on; `brief` for less room.
std::string ask(const Position& p, const Action& a, bool brief) {
    if (a.kind == Action::Recolour) {
        // Each press steps the orb once through nextOrb, so the phrase names the colour after all
        // presses, not the starting one.
        int orb = p.cells[static_cast<size_t>(a.cell)];
        for (int i = 0; i < a.presses; ++i)
            orb = nextOrb(orb);
        return std::string("turn an orb ") + colourName(orb);
    }
    const int kind = p.cells[static_cast<size_t>(a.path.front())];
    if (isElbow(kind)) return brief ? "move an elbow" : "move an elbow into the bolt's way";
    if (brief) return "move a block";
    // The block is moved on a copy so that the test for its orb sees where it lands, with its old
    // cell emptied.
    Position after = p;
    after.cells[static_cast<size_t>(a.path.back())] = static_cast<int16_t>(kind);
    after.cells[static_cast<size_t>(a.path.front())] = 0;
    if (besideItsOrb(after, a.path.back(), kind)) return "bring a block to its orb";
    return "move a block out of the way";
}

// The first move that is not a strike, with the strikes before it.
std::string firstAsk(const Position& start, const std::vector<Action>& solution, bool brief) {
    Position p = start;
    int strikes = 0;
    for (const Action& a : solution) {
        if (a.kind != Action::Strike) {
            static constexpr const char* kBefore[] = {"", "strike, then ", "strike twice, then "};
            // Up to two strikes take their prefix from the table; any larger count gets the fixed
            // "three times" prefix.
            return (strikes <= 2 ? kBefore[strikes] : "strike three times, then ") +
                   ask(p, a, brief);
        }
        ++strikes;
        // Strikes change the board, so the non-strike move is phrased on the position it is made
        // on.
        p = strike(p);
    }
    // A solution made only of strikes is described by the bolt's path from the start position.
    return turns(start) ? "the elbows turn the bolt from orb to orb" : "the bolt runs straight";
}

}  // namespace

std::string teachingLine(const Position& start, const std::vector<Action>& solution) {
    // Moves that are neither slides nor strikes, such as recolours, are counted in neither total.
    int slides = 0, strikes = 0;
    for (const Action& a : solution) {
        slides += a.kind == Action::Slide;
        strikes += a.kind == Action::Strike;
    }
    // With no slide: "Two strikes, no slide"; with slides: "One slide, two strikes".
    const std::string head = slides == 0 ? count(strikes, "strike", "strikes") + ", no slide"
                                         : count(slides, "slide", "slides") + ", " +
                                               lower(count(strikes, "strike", "strikes"));
    if (solution.empty()) return head;
    // The line has to fit under the board.
    constexpr size_t kRoom = 63;
    std::string line = head + ": " + firstAsk(start, solution, false);
    if (line.size() > kRoom) line = head + ": " + firstAsk(start, solution, true);
    // If even the brief line does not fit, the head is dropped and the full detail is used alone,
    // with its first letter raised to a capital.
    if (line.size() > kRoom) {
        const std::string detail = firstAsk(start, solution, false);
        line = static_cast<char>(detail[0] - 'a' + 'A') + detail.substr(1);
    }
    return line;
}

}  // namespace korvane::stagetool
