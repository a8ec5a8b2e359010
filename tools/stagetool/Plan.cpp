#include "Plan.h"

#include <algorithm>
#include <array>
#include <istream>
#include <sstream>

#include "core/Layout.h"

namespace korvane::stagetool {

using namespace board;

namespace {

constexpr const char* kSettle = "# let the blocks settle";
// The pointer and clock commands of a recorded solution, which the moves above them stand for.
constexpr const char* kEvents[] = {"down", "move", "up", "click", "wait"};

bool parseCell(const std::string& s, int& cell) {
    int x = -1, y = -1;
    char comma = 0, extra = 0;
    std::istringstream in(s);
    if (!(in >> x >> comma >> y) || comma != ',' || (in >> extra) || !onBoard(x, y)) return false;
    cell = board::cellIndex(x, y);
    return true;
}

// The shortest way for the tile at `from` to `to` through empty cells, both ends included.
std::vector<int> way(const Position& p, int from, int to) {
    return slideTree(p, from).pathTo(to);
}

// Makes one move of the plan on the model and says how a player makes it; an error message
// if the move cannot be made.
std::string play(Position& p, const std::string& verb, const std::vector<std::string>& args,
                 Action& action) {
    if (verb == "slide") {
        int from = 0, to = 0;
        if (args.size() != 2 || !parseCell(args[0], from) || !parseCell(args[1], to))
            return "write a slide as 'slide X,Y X,Y'";
        if (!isDraggable(p.cells[static_cast<size_t>(from)]))
            return "no block or elbow at " + args[0] + " to slide";
        action.kind = Action::Slide;
        action.from = from;
        action.to = to;
        action.path = way(p, from, to);
        if (action.path.size() < 2)
            return "no way through empty cells from " + args[0] + " to " + args[1];
        rules::moveTile(p.cells, {from % 9, from / 9}, {to % 9, to / 9});
    } else if (verb == "colour") {
        int cell = 0;
        static constexpr const char* kColours[] = {"red", "green", "blue"};
        const auto want = args.size() == 2
                              ? std::find(std::begin(kColours), std::end(kColours), args[1])
                              : std::end(kColours);
        if (args.size() != 2 || !parseCell(args[0], cell) || want == std::end(kColours))
            return "write a colour as 'colour X,Y red|green|blue'";
        int16_t& orb = p.cells[static_cast<size_t>(cell)];
        if (!isOrb(orb)) return "no orb at " + args[0];
        const int target = orbFor(kRed + static_cast<int>(want - std::begin(kColours)));
        action.kind = Action::Recolour;
        action.cell = cell;
        action.presses = presses(orb, target);
        orb = static_cast<int16_t>(target);
    } else if (verb == "strike") {
        if (!args.empty()) return "'strike' takes nothing after it";
        action.side = p.side;
        action.index = bulbIndex(p.side, p.col, p.row);
        p = strike(p);
    } else {
        return "'" + verb + "' is not slide, colour or strike";
    }
    return "";
}

}  // namespace

bool record(const Position& start, const std::string& name, std::istream& plan, Recording& out,
            std::vector<std::string>& errors) {
    out = Recording{};
    std::ostringstream script;
    script << kSettle << "\nwait 700\n";
    Position p = start;
    int lineNo = 0;
    auto fail = [&](const std::string& what) {
        errors.push_back(name + ":" + std::to_string(lineNo) + ": " + what);
        return false;
    };
    for (std::string line; std::getline(plan, line);) {
        ++lineNo;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        // A recorded solution is a plan too: its moves are the "#>" lines.
        if (line.starts_with("#>")) line.erase(0, 2);
        if (line == kSettle) continue;
        std::istringstream in(line);
        std::string verb;
        if (!(in >> verb)) continue;
        if (verb[0] == '#') {
            script << line << "\n";
            continue;
        }
        if (std::find(std::begin(kEvents), std::end(kEvents), verb) != std::end(kEvents)) continue;
        if (out.cleared) return fail("the stage is already cleared");
        std::vector<std::string> args;
        for (std::string a; in >> a;)
            args.push_back(a);
        script << "#> " << verb;
        for (const std::string& a : args)
            script << " " << a;
        script << "\n";
        Action action;
        if (const std::string error = play(p, verb, args, action); !error.empty())
            return fail(error);
        if (action.kind == Action::Strike) {
            ++out.strikes;
            out.cleared = p.empty();
        }
        script << stagetool::script({action});
    }
    out.script = script.str();
    return true;
}

}  // namespace korvane::stagetool
