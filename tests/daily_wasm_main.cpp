// The stage of the day as WebAssembly computes it: for each date given, the date and the code
// of its stage, one a line, as tests/daily.txt records them.
#include <cstdio>

#include "core/Daily.h"
#include "core/StageCode.h"

int main(int argc, char** argv) {
    using namespace korvane;
    for (int i = 1; i < argc; ++i) {
        const std::optional<int64_t> day = daily::dayNumber(argv[i]);
        if (!day) {
            std::fprintf(stderr, "%s: not a date\n", argv[i]);
            return 2;
        }
        const daily::Stage s = daily::stageOf(*day);
        std::printf("%s %s\n", argv[i], stagecode::encode(s.generated.stage).c_str());
    }
    return 0;
}
