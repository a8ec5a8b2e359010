// The command line and the environment of both programs, read by one parser.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "app/Choices.h"
#include "core/StageFile.h"

namespace korvane {

// Which program reads the options: each has a few of its own.
enum class Program { Game, Driver };

struct Options {
    Choices choices;
    std::optional<std::string> record;  // the game: where the session is written
    std::optional<std::string> keep;    // the file kept between runs (the game has a default)
    std::optional<std::string> appDir;  // the driver: the program folder
    std::optional<uint32_t> seed;       // the driver: the game windows' seed
    std::string script;                 // the driver: the script, "" or "-" for standard input
    std::optional<StageFile> stage;     // --stage CODE: the stage to play at once
};

// Bad: an option unknown or incomplete (the usage follows the error); Refused: an option's value
// refused, `error` says all there is to say in one line.
enum class Parsed { Run, Help, Version, Bad, Refused };

// Reads `args` (without the program's name) over what `o` already holds. A word that is no
// option is the driver's script where `scriptAllowed`. On Bad, `error` says what was wrong.
Parsed parseOptions(Program program, const std::vector<std::string>& args, bool scriptAllowed,
                    Options& o, std::string& error);

// KORVANE_SYMBOLS, KORVANE_MUTE and KORVANE_CALM: "1" turns a choice on. Read before the
// command line, which can only add to them.
Choices choicesFromEnvironment();

// The words that give these choices on a command line, each with a leading space ("" for none).
std::string choiceWords(const Choices& c);

std::string usageText(Program program);
std::string helpText(Program program);
std::string versionText(Program program);

// The whole of a main's option handling: prints help, version or usage as asked and returns
// the exit status to end with, or nothing to go on.
std::optional<int> handleOptions(Program program, int argc, char** argv, Options& o);

}  // namespace korvane
