// The editor's check of a stage being made: the fewest slides that clear it within its
// strikes, and the fewest strikes with them, searched one allowance of slides at a time so
// that the window can run it in slices on its timers, answer between them and be told to stop.
// The core reads no clock: the caller passes its own.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include "core/StageFile.h"

namespace korvane::editor {

class StageCheck {
  public:
    // The slides searched at most, and the time the whole check may take.
    static constexpr int kMaxSlides = 6;
    static constexpr int64_t kMillis = 2000;

    enum class State { Running, Solved, NoSolution, GaveUp, Cancelled };

    // A check of `stage` (its cells, lit bulb and strikes) started at `now` by `clock`, which
    // gives milliseconds.
    StageCheck(const StageFile& stage, std::function<int64_t()> clock);

    // One slice: the search with the next allowance of slides. False once the check is over.
    bool step();
    void cancel();

    State state() const { return state_; }
    bool running() const { return state_ == State::Running; }
    // Solved: the fewest slides, and the fewest strikes with them.
    int strikes() const { return strikes_; }
    int slides() const { return slides_; }
    // The answer as the editor shows it: "2 strikes, 1 slide", "no solution within 6 slides",
    // "checking: 3 slides", "gave up after 2 s" or "check stopped".
    std::string message() const;

  private:
    StageFile stage_;
    std::function<int64_t()> clock_;
    int64_t started_ = 0;
    State state_ = State::Running;
    int next_ = 0;  // the allowance of slides the next slice searches
    int strikes_ = 0, slides_ = 0;
};

}  // namespace korvane::editor
