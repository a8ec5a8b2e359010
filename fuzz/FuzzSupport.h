// What the fuzz targets share: the headless program in a scratch program folder, and running
// driver lines that must all be accepted.
#pragma once

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include "sim/Driver.h"

namespace korvane::fuzz {

// A program folder of its own for the life of the process, removed at exit.
class ScratchFolder {
  public:
    ScratchFolder() {
        std::string pattern =
            (std::filesystem::temp_directory_path() / "korvane-fuzz-XXXXXX").string();
        if (!::mkdtemp(pattern.data())) std::abort();
        path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    const std::filesystem::path& path() const { return path_; }

  private:
    std::filesystem::path path_;
};

// Runs a line the target made itself: the driver must take it.
inline void run(Driver& driver, const std::string& line) {
    std::ostringstream out;
    std::string error;
    if (!driver.execute(line, out, error)) {
        std::fprintf(stderr, "the driver refused '%s': %s\n", line.c_str(), error.c_str());
        std::abort();
    }
}

}  // namespace korvane::fuzz
