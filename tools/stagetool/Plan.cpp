#include "Plan.h"

#include <algorithm>
#include <array>
#include <istream>
#include <limits>
#include <sstream>

#include "core/Layout.h"

namespace korvane::stagetool {

using namespace board;

namespace {

constexpr const char* kSettle = "# let the blocks settle";
// The pointer and clock commands of a recorded solution, which the moves above them stand for.
constexpr const char* kEvents[] = {"down", "move", "up", "click", "wait"};

// Makes one move of the plan on the model and says how a player makes it; an error message
// if the move cannot be made.
std::string play(stagegame::Position& p, const std::string& verb,
                 const std::vector<std::string>& args, Action& action) {
    std::string text = verb;
    for (const std::string& a : args)
        text += " " + a;
    const stagegame::Parsed parsed = stagegame::parse(p, text);
    if (!parsed.move) return parsed.error;
    action = *parsed.move;
    p = stagegame::apply(p, action);
    return "";
}

}  // namespace

bool record(const Position& start, const std::string& name, std::istream& plan, Recording& out,
            std::vector<std::string>& errors) {
    out = Recording{};
    std::ostringstream script;
    script << kSettle << "\nwait 700\n";
    // As many strikes as the plan takes: the allowance is checked once it has run, so that the
    // message can say how many it took.
    stagegame::Position p = start.stage(std::numeric_limits<int>::max());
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
            out.cleared = p.cleared();
        }
        script << stagetool::script({action});
    }
    out.script = script.str();
    return true;
}

}  // namespace korvane::stagetool
