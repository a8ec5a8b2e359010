// The stage tool's text form: whatever it parses, formatted and parsed again, is the same stage
// with the same title.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "StageText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane::stagetool;
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    TextStage first;
    std::vector<std::string> errors;
    // Input the parser refuses is skipped.
    if (!parseText("fuzz", in, first, errors)) return 0;

    // Formatting what the first parse gave must yield text that parses again.
    const std::string text = formatText(first.file, first.title);
    std::istringstream again(text);
    TextStage second;
    if (!parseText("formatted", again, second, errors)) {
        for (const std::string& e : errors)
            std::fprintf(stderr, "%s\n", e.c_str());
        std::fprintf(stderr, "the formatted stage does not parse:\n%s", text.c_str());
        std::abort();
    }
    // Only the stage's values and its title are compared, so the formatter may change spacing or
    // layout freely.
    if (second.file.values != first.file.values || second.title != first.title) {
        std::fprintf(stderr, "parsed again, the stage differs:\n%s", text.c_str());
        std::abort();
    }
    return 0;
}
