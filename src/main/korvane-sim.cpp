// korvane-sim [--app-dir DIR] [--seed N] [--stage CODE] [--symbols] [--mute] [--calm-title]
// [SCRIPT]: the game over the headless platform.
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <streambuf>
#include <vector>

#include "core/ExeFolder.h"
#include "forms/Text.h"
#include "main/Options.h"
#include "sim/Driver.h"

namespace {

using korvane::exeFolder;

// A stream whose first line, read ahead for its options, is handed out again first.
class LineAhead : public std::streambuf {
  public:
    LineAhead(std::string line, std::streambuf* rest) : line_(std::move(line)), rest_(rest) {
        setg(line_.data(), line_.data(), line_.data() + line_.size());
    }

  private:
    int_type underflow() override { return rest_->sgetc(); }
    int_type uflow() override { return rest_->sbumpc(); }
    std::string line_;
    std::streambuf* rest_;
};

}  // namespace

int main(int argc, char** argv) {
    korvane::Options given;
    if (auto status = korvane::handleOptions(korvane::Program::Driver, argc, argv, given))
        return *status;
    std::ifstream file;
    std::istream* in = &std::cin;
    if (!given.script.empty() && given.script != "-") {
        file.open(given.script);
        if (!file) {
            std::cerr << "korvane-sim: cannot read " << given.script << "\n";
            return 2;
        }
        in = &file;
    }
    // A script may carry its own options on a first line "#! ...", as a recorded session
    // carries its seed; the command line has the last word.
    std::string first;
    const bool has_first = static_cast<bool>(std::getline(*in, first));
    korvane::Options options;
    if (has_first && first.rfind("#!", 0) == 0) {
        std::istringstream words(first.substr(2));
        std::vector<std::string> args{std::istream_iterator<std::string>(words), {}};
        std::string error;
        const korvane::Parsed parsed =
            korvane::parseOptions(korvane::Program::Driver, args, false, options, error);
        if (parsed == korvane::Parsed::Refused) {
            std::cerr << "line 1: " << error << "\n";
            return 2;
        }
        // Where the game keeps between runs is the command line's to say, never a script's.
        if (parsed != korvane::Parsed::Run || options.keep) {
            std::cerr << "line 1: the options are --app-dir DIR, --seed N, --symbols, --mute "
                         "and --calm-title\n";
            return 2;
        }
    }
    if (given.appDir) options.appDir = given.appDir;
    if (given.seed) options.seed = given.seed;
    if (given.stage) options.stage = given.stage;
    if (given.keep) options.keep = given.keep;
    // A choice made on the command line, in the environment or on the script's first line holds.
    options.choices.symbols = options.choices.symbols || given.choices.symbols;
    options.choices.mute = options.choices.mute || given.choices.mute;
    options.choices.calmTitle = options.choices.calmTitle || given.choices.calmTitle;
    LineAhead ahead(has_first ? first + "\n" : std::string(), in->rdbuf());
    std::istream script(&ahead);
    try {
        korvane::AppOptions app{options.appDir.value_or(exeFolder()), options.seed};
        app.choices = options.choices;
        app.stage = options.stage;
        korvane::Driver driver(app, false, options.keep.value_or(""));
        return driver.run(script, std::cout, std::cerr);
    } catch (const korvane::forms::FontError& e) {
        std::cerr << "korvane-sim: " << e.what() << "\n";
        return 1;
    }
}
