// korvane-sim [--app-dir DIR] [--seed N] [SCRIPT]: the game over the headless platform.
#include <charconv>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <streambuf>
#include <vector>

#include "forms/Text.h"
#include "main/ExeFolder.h"
#include "sim/Driver.h"

namespace {

using korvane::exeFolder;

int usage() {
    std::cerr << "usage: korvane-sim [--app-dir DIR] [--seed N] [SCRIPT]\n";
    return 2;
}

// The options, from the command line or from a script's first line "#! --seed N".
struct Options {
    std::optional<std::string> appDir;
    std::optional<uint32_t> seed;
    std::string script;
};

// Reads options from args; a word that is no option is the script, where one is allowed.
bool parse(const std::vector<std::string>& args, bool script_allowed, Options& o) {
    for (size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (a == "--app-dir" && i + 1 < args.size()) {
            o.appDir = args[++i];
        } else if (a == "--seed" && i + 1 < args.size()) {
            const std::string& s = args[++i];
            uint32_t v = 0;
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
            if (ec != std::errc() || p != s.data() + s.size()) return false;
            o.seed = v;
        } else if (!script_allowed || (!a.empty() && a[0] == '-' && a != "-") ||
                   !o.script.empty()) {
            return false;
        } else {
            o.script = a;
        }
    }
    return true;
}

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
    Options given;
    if (!parse(std::vector<std::string>(argv + 1, argv + argc), true, given)) return usage();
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
    Options options;
    if (has_first && first.rfind("#!", 0) == 0) {
        std::istringstream words(first.substr(2));
        std::vector<std::string> args{std::istream_iterator<std::string>(words), {}};
        if (!parse(args, false, options)) {
            std::cerr << "line 1: the options are --app-dir DIR and --seed N\n";
            return 2;
        }
    }
    if (given.appDir) options.appDir = given.appDir;
    if (given.seed) options.seed = given.seed;
    LineAhead ahead(has_first ? first + "\n" : std::string(), in->rdbuf());
    std::istream script(&ahead);
    try {
        korvane::Driver driver(
            korvane::AppOptions{options.appDir.value_or(exeFolder()), options.seed});
        return driver.run(script, std::cout, std::cerr);
    } catch (const korvane::forms::FontError& e) {
        std::cerr << "korvane-sim: " << e.what() << "\n";
        return 1;
    }
}
