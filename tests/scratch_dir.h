// A program folder of a test's own: made fresh, holding an empty stage/ folder, removed at the
// end. Tests write the stage files and settings they need into it.
#pragma once

#include <stdlib.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "core/StageFile.h"

namespace korvane::testsupport {

class ScratchDir {
  public:
    ScratchDir() {
        std::string tmpl =
            (std::filesystem::temp_directory_path() / "korvane-test-XXXXXX").string();
        if (!mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a scratch folder");
        root_ = tmpl;
        std::filesystem::create_directories(root_ / "stage");
    }
    ~ScratchDir() {
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;

    const std::filesystem::path& root() const { return root_; }
    std::string path() const { return root_.string(); }
    std::filesystem::path stagePath(int n) const {
        return root_ / "stage" / (std::to_string(n) + ".stg");
    }

    // Any file below the folder, folders made as needed.
    void write(const std::string& relative, const std::string& bytes) const {
        const std::filesystem::path p = root_ / relative;
        std::filesystem::create_directories(p.parent_path());
        std::ofstream out(p, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
    // Stage n, as raw bytes (damaged files too) or as a stage.
    void writeBytes(int n, const std::vector<uint8_t>& bytes) const {
        write("stage/" + std::to_string(n) + ".stg", std::string(bytes.begin(), bytes.end()));
    }
    void write(int n, const StageFile& s) const { writeBytes(n, s.toBytes()); }
    void writeStage(int n, const StageFile& s) const { write(n, s); }

  private:
    std::filesystem::path root_;
};

}  // namespace korvane::testsupport
