// The editor's check of a stage being made: the fewest slides that clear it within its
// strikes, and the fewest strikes with them. The search runs in slices of a fixed share of
// work, each going on where the last one stood, so that the window can run it on its timers,
// answer between them and be told to stop, however hard the board. The core reads no clock:
// the caller passes its own.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "core/Solver.h"
#include "core/StageFile.h"

namespace korvane::editor {

// A slice's share of work: positions searched and steps of the solver's bounds' walks (a
// slice may go past it by solver::Session::kOverNodes and kOverSteps). Either takes some 5 to
// 10 ms of a desktop machine of today, so the editor runs a slice every kSliceMillis.
struct SliceShare {
    long long nodes = 4'000;
    long long steps = 50'000;
};

class StageCheck {
  public:
    // The slides searched at most, and the time the whole check may take.
    static constexpr int kMaxSlides = 6;
    static constexpr int64_t kMillis = 2000;
    static constexpr int kSliceMillis = 10;
    enum class State { Running, Solved, NoSolution, GaveUp, Cancelled };

    // A check of `stage` (its cells, lit bulb and strikes) started at `now` by `clock`, which
    // gives milliseconds.
    StageCheck(const StageFile& stage, std::function<int64_t()> clock, SliceShare share = {});
    StageCheck(const StageCheck&) = delete;
    StageCheck& operator=(const StageCheck&) = delete;

    // One slice: the search goes on for a share of work. False once the check is over.
    bool step();
    void cancel();

    State state() const { return state_; }
    bool running() const { return state_ == State::Running; }
    // Solved: the fewest slides, and the fewest strikes with them.
    int strikes() const { return strikes_; }
    int slides() const { return slides_; }
    // The work done so far (solver::Session::nodes and steps).
    long long nodes() const { return session_ ? session_->nodes() : 0; }
    long long steps() const { return session_ ? session_->steps() : 0; }
    // The answer as the editor shows it: "2 strikes, 1 slide", "no solution within 6 slides",
    // "checking: 3 slides", "gave up after 2 s" or "check stopped".
    std::string message() const;

  private:
    bool timeUp() const { return clock_() - started_ >= kMillis; }

    std::function<int64_t()> clock_;
    int64_t started_ = 0;
    SliceShare share_;
    std::unique_ptr<solver::Session> session_;
    State state_ = State::Running;
    int strikes_ = 0, slides_ = 0;
};

}  // namespace korvane::editor
