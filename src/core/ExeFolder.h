// Where the programs (the game, the driver, the ranking server) find their program folder.
#pragma once

#include <filesystem>
#include <string>

namespace korvane {

// The folder of the running executable: the stages, sounds and settings live beside it.
inline std::string exeFolder() {
    std::error_code ec;
    auto p = std::filesystem::read_symlink("/proc/self/exe", ec);
    return ec ? std::string(".") : p.parent_path().string();
}

}  // namespace korvane
