// korvane-sim [--app-dir DIR] [--seed N] [SCRIPT]: the game over the headless platform.
#include <charconv>
#include <filesystem>
#include <fstream>
#include <iostream>

#include "forms/Text.h"
#include "sim/Driver.h"

namespace {

std::string exeFolder() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : p.parent_path().string();
}

int usage() {
    std::cerr << "usage: korvane-sim [--app-dir DIR] [--seed N] [SCRIPT]\n";
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    korvane::AppOptions options;
    options.appDir = exeFolder();
    std::string script;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--app-dir" && i + 1 < argc) {
            options.appDir = argv[++i];
        } else if (a == "--seed" && i + 1 < argc) {
            const std::string s = argv[++i];
            uint32_t v = 0;
            auto [p, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
            if (ec != std::errc() || p != s.data() + s.size()) return usage();
            options.seed = v;
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            return usage();
        } else if (script.empty()) {
            script = a;
        } else {
            return usage();
        }
    }
    try {
        korvane::Driver driver(options);
        if (script.empty() || script == "-") return driver.run(std::cin, std::cout, std::cerr);
        std::ifstream in(script);
        if (!in) {
            std::cerr << "korvane-sim: cannot read " << script << "\n";
            return 2;
        }
        return driver.run(in, std::cout, std::cerr);
    } catch (const korvane::forms::FontError& e) {
        std::cerr << "korvane-sim: " << e.what() << "\n";
        return 1;
    }
}
