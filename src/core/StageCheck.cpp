#include "core/StageCheck.h"

#include "core/Solver.h"

namespace korvane::editor {

namespace {

std::string count(int n, const char* one) {
    return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

}  // namespace

StageCheck::StageCheck(const StageFile& stage, std::function<int64_t()> clock)
    : stage_(stage), clock_(std::move(clock)), started_(clock_()) {}

bool StageCheck::step() {
    if (state_ != State::Running) return false;
    if (clock_() - started_ >= kMillis) {
        state_ = State::GaveUp;
        return false;
    }
    const stagegame::Position start = stagegame::Position::of(stage_);
    solver::Options o;
    o.maxStrikes = start.strikesLeft;
    o.slides = next_;
    o.limits.stop = [this] { return clock_() - started_ >= kMillis; };
    const solver::Position at = solver::Position::of(start);
    const solver::Result r = solver::solve(at, o);
    switch (r.outcome) {
        case solver::Outcome::Solved:
        case solver::Outcome::Found:
            state_ = State::Solved;
            strikes_ = r.strikes;
            slides_ = 0;
            for (const solver::Move& m : r.moves)
                slides_ += m.kind == solver::Move::Slide ? 1 : 0;
            break;
        case solver::Outcome::NoSolution:
            // Nothing within these slides: the next slice allows one more, up to the last.
            if (solver::hopeless(at, true) || next_ >= kMaxSlides)
                state_ = State::NoSolution;
            else
                ++next_;
            break;
        case solver::Outcome::GaveUp:
            state_ = State::GaveUp;
            break;
    }
    return state_ == State::Running;
}

void StageCheck::cancel() {
    if (state_ == State::Running) state_ = State::Cancelled;
}

std::string StageCheck::message() const {
    switch (state_) {
        case State::Running:
            return "checking: " + count(next_, "slide");
        case State::Solved:
            return count(strikes_, "strike") + ", " + count(slides_, "slide");
        case State::NoSolution:
            return "no solution within " + count(kMaxSlides, "slide");
        case State::GaveUp:
            return "gave up after " + std::to_string(kMillis / 1000) + " s";
        case State::Cancelled:
            return "check stopped";
    }
    return {};
}

}  // namespace korvane::editor
