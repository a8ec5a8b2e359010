// The variables both windows share: mode, stage, level and score.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "core/StageFile.h"

namespace korvane {

struct Module1 {
    int16_t GameMode = 0;    // 0 endless, 1 stages
    int16_t StageNo = 0;     // current stage, 0 .. StageCount - 1
    int16_t StageCount = 0;  // stage files found at start
    int16_t Level = 0;       // endless level, 1 .. 51
    int32_t Score = 0;       // endless score, never negative
    int32_t ApiRet = 0;      // result of drawing and sound calls, never read
    // A stage played that is none of the numbered files (from a code, the day's, the
    // editor's): the stage game plays it in place of stage StageNo while it is set.
    std::optional<StageFile> PlayedStage;
    bool PlayedStageCleared = false;  // set when the played stage is cleared
    std::string PlayedDaily;          // the played stage is the one of this day (YYYY-MM-DD)
};

// Moves StageNo `by` stages on, or back if negative, round from the last stage to the first
// and back; without any stage file only stage 0 exists.
inline void StepStage(Module1& m, int by) {
    const int count = m.StageCount;
    m.StageNo =
        count > 0 ? static_cast<int16_t>(((m.StageNo + by) % count + count) % count) : int16_t{0};
}

}  // namespace korvane
