// Stage codes: whatever the reader takes is one stage, whose code is the text it was given (a
// stage has one code); and the input's first 170 bytes, read as a stage file, come back byte
// for byte from their code.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "core/StageCode.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane;
    const std::string text(reinterpret_cast<const char*>(data), size);
    StageFile stage;
    std::string error;
    if (stagecode::decode(text, stage, error)) {
        const std::string code = stagecode::encode(stage);
        const size_t from = text.find_first_not_of(" \t\n\r\v\f");
        const size_t to = text.find_last_not_of(" \t\n\r\v\f");
        if (from == std::string::npos || text.substr(from, to + 1 - from) != code) {
            std::fprintf(stderr, "taken, but the stage's code is %s\n", code.c_str());
            std::abort();
        }
    } else if (error.empty() || error.find('\n') != std::string::npos) {
        std::fprintf(stderr, "refused without one line: '%s'\n", error.c_str());
        std::abort();
    }

    const StageFile file = StageFile::fromBytes(std::vector<uint8_t>(data, data + size));
    StageFile back;
    const std::string code = stagecode::encode(file);
    if (!stagecode::decode(code, back, error) || back.values != file.values) {
        std::fprintf(stderr, "the stage file does not come back from %s: %s\n", code.c_str(),
                     error.c_str());
        std::abort();
    }
    return 0;
}
