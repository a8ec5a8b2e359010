/*
 * Reads the command line for the two programs, the game and the script driver, into Options, and
 * writes their usage, help and version text. handleOptions is the entry: it first takes the
 * choices from the environment, then parseOptions walks the arguments left to right, so a flag can
 * only add to those choices, and the outcome becomes either a go-ahead or an exit code. The shared
 * flags go through choice; the rest are gated on which program is parsing.
 */
#include "main/Options.h"

#include <charconv>
#include <cstdlib>
#include <iostream>

#include "core/StageCode.h"

#ifndef KORVANE_VERSION
#error "KORVANE_VERSION must name the program's version"
#endif

namespace korvane {

namespace {

const char* name(Program p) {
    return p == Program::Game ? "korvane" : "korvane-sim";
}

// Only the exact value 1 turns a choice on; unset, empty, 0 or any other text leaves it off.
bool on(const char* variable) {
    const char* v = std::getenv(variable);
    return v && std::string(v) == "1";
}

// One of the choices both programs share; false if `a` is none of them.
bool choice(const std::string& a, Choices& c) {
    // Flags only ever set a choice, so one turned on from the environment cannot be turned off
    // here.
    if (a == "--symbols")
        c.symbols = true;
    else if (a == "--mute")
        c.mute = true;
    else if (a == "--calm-title")
        c.calmTitle = true;
    else
        return false;
    return true;
}

const char* kChoicesHelp =
    "  --symbols        a small shape on every colour of the blocks and orbs\n"
    "  --mute           no sound at all; the audio device is not opened\n"
    "  --calm-title     the title's flash is only a dim change\n"
    "  --stage CODE     play the stage of that code (as Share shows it) at once\n"
    "  --help           print this help and exit\n"
    "  --version        print the version and exit\n";

const char* kEnvironmentHelp =
    "Environment:\n"
    "  KORVANE_SYMBOLS=1  as --symbols\n"
    "  KORVANE_MUTE=1     as --mute\n"
    "  KORVANE_CALM=1     as --calm-title\n";

const char* kKeysHelp =
    "Keys:\n"
    "  F11, Alt+Enter   full screen on and off\n"
    "  Esc              back to the title from a game\n"
    "  Enter            endless game: a new game while one is on (none once it is over);\n"
    "                   stage game: one stage back\n"
    "  right button     pause: the exit dialog (No, Yes, Reset)\n"
    "  Backspace, Ctrl+Z  stage game: take back the last move\n"
    "  H                stage game: a hint\n"
    "  D                stage menu: the stage of the day (by the UTC date)\n"
    "  M                sound on and off\n"
    "  S                colour symbols on and off\n"
    "  (M, S and H are letters like any other while the name box has the focus)\n";

}  // namespace

Parsed parseOptions(Program program, const std::vector<std::string>& args, bool scriptAllowed,
                    Options& o, std::string& error) {
    const bool driver = program == Program::Driver;
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        const bool has_value = i + 1 < args.size();
        // Help and version end the walk at once, but only if no bad argument came before them:
        // --bogus --help is refused as bad.
        if (a == "--help") return Parsed::Help;
        if (a == "--version") return Parsed::Version;
        if (choice(a, o.choices)) continue;
        // Without a following value --stage falls through to the chain below, which ends in the
        // unknown-or-incomplete error; a later --stage replaces an earlier one.
        if (a == "--stage" && has_value) {
            StageFile stage;
            std::string why;
            // A code that does not decode is Refused, which prints the reason without the usage
            // text.
            if (!stagecode::decode(args[++i], stage, why)) {
                error = "--stage: " + why;
                return Parsed::Refused;
            }
            o.stage = stage;
            continue;
        }
        // Only the game takes --record, and only once: a second one matches nothing below and is
        // an error, while a repeated --keep simply overwrites.
        if (!driver && a == "--record" && has_value && !o.record) {
            o.record = args[++i];
        } else if (a == "--keep" && has_value) {
            o.keep = args[++i];
        } else if (driver && a == "--app-dir" && has_value) {
            o.appDir = args[++i];
        } else if (driver && a == "--seed" && has_value) {
            const std::string& s = args[++i];
            uint32_t v = 0;
            // The whole text must be an unsigned decimal: 12x leaves p short, -1 and +1 are not
            // parsed, and 4294967296 is out of range, each giving Bad.
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
            if (ec != std::errc() || p != s.data() + s.size()) {
                error = "--seed takes a whole number from 0 to 4294967295";
                return Parsed::Bad;
            }
            o.seed = v;
        } else if (driver && scriptAllowed && o.script.empty() &&
                   (a == "-" || a.empty() || a[0] != '-')) {
            o.script = a;
        } else {
            error = "unknown or incomplete option: " + a;
            return Parsed::Bad;
        }
    }
    return Parsed::Run;
}

Choices choicesFromEnvironment() {
    return Choices{on("KORVANE_SYMBOLS"), on("KORVANE_MUTE"), on("KORVANE_CALM")};
}

// Each word carries its own leading space, so symbols and mute give " --symbols --mute" and no
// choices give an empty string.
std::string choiceWords(const Choices& c) {
    std::string words;
    if (c.symbols) words += " --symbols";
    if (c.mute) words += " --mute";
    if (c.calmTitle) words += " --calm-title";
    return words;
}

std::string usageText(Program program) {
    if (program == Program::Game)
        return "usage: korvane [--record FILE] [--keep FILE] [--stage CODE] [--symbols] [--mute] "
               "[--calm-title]\n"
               "       korvane --help | --version\n";
    return "usage: korvane-sim [--app-dir DIR] [--seed N] [--keep FILE] [--stage CODE] [--symbols] "
           "[--mute] "
           "[--calm-title] [SCRIPT]\n"
           "       korvane-sim --help | --version\n";
}

// The help is built in a fixed order: usage, the program's own paragraph and options, the shared
// choices, the environment variables with the game's extra scale line, then the keys with the
// driver's note on key codes.
std::string helpText(Program program) {
    std::string text = usageText(program) + "\n";
    if (program == Program::Game) {
        text +=
            "A puzzle game of lightning, blocks and orbs.\n\nOptions:\n"
            "  --record FILE    write the session as a korvane-sim script to FILE; a recorded\n"
            "                   session starts as new and keeps nothing\n"
            "  --keep FILE      remember the stage reached and the choices made with M and S in\n"
            "                   FILE (default: $XDG_STATE_HOME/korvane/keep, or\n"
            "                   ~/.local/state/korvane/keep)\n";
    } else {
        text +=
            "Plays the game without a window from a script (or standard input), one command "
            "a line.\n\nOptions:\n"
            "  --app-dir DIR    the program folder with stage/ and oto/ (default: beside the "
            "program)\n"
            "  --seed N         the number every game window seeds its random blocks with\n"
            "  --keep FILE      start from what FILE keeps and keep there (default: nothing)\n"
            "  SCRIPT           the script to run; - or none: standard input\n";
    }
    text += kChoicesHelp;
    text += "\n";
    text += kEnvironmentHelp;
    if (program == Program::Game)
        text += "  KORVANE_SCALE=N    show every game pixel as N by N screen pixels (1 to 16)\n";
    text += "\n";
    text += kKeysHelp;
    if (program == Program::Driver)
        text += "  (the driver takes them as `key N` lines: 77 or 109 for M, 83 or 115 for S)\n";
    return text;
}

std::string versionText(Program program) {
    return std::string(name(program)) + " " + KORVANE_VERSION + "\n";
}

// Returns no value when the program should run, 0 after printing help or version, and 2 after an
// error on standard error.
std::optional<int> handleOptions(Program program, int argc, char** argv, Options& o) {
    o.choices = choicesFromEnvironment();
    std::string error;
    switch (
        parseOptions(program, std::vector<std::string>(argv + 1, argv + argc), true, o, error)) {
        case Parsed::Run:
            return std::nullopt;
        case Parsed::Help:
            std::cout << helpText(program);
            return 0;
        case Parsed::Version:
            std::cout << versionText(program);
            return 0;
        case Parsed::Bad:
            break;
        case Parsed::Refused:
            std::cerr << name(program) << ": " << error << "\n";
            return 2;
    }
    // Only a Bad outcome reaches here, so an unknown or incomplete option is followed by the usage
    // text.
    std::cerr << name(program) << ": " << error << "\n" << usageText(program);
    return 2;
}

}  // namespace korvane
