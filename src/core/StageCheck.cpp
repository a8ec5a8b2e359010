#include "core/StageCheck.h"

#include "core/Solver.h"

namespace korvane::editor {

namespace {

std::string count(int n, const char* one) {
    return std::to_string(n) + " " + one + (n == 1 ? "" : "s");
}

}  // namespace

StageCheck::StageCheck(const StageFile& stage, std::function<int64_t()> clock, SliceShare share)
    : clock_(std::move(clock)), started_(clock_()), share_(share) {
    const stagegame::Position start = stagegame::Position::of(stage);
    solver::Options o;
    o.maxStrikes = start.strikesLeft;
    o.slides = kMaxSlides;
    o.fewestSlides = true;
    // Small enough that doubling a table, which moves every entry at once, fits in a slice.
    o.tableBits = 18;
    o.memoBits = 17;
    session_ = std::make_unique<solver::Session>(solver::Position::of(start), o);
}

bool StageCheck::step() {
    if (state_ != State::Running) return false;
    if (timeUp()) {
        state_ = State::GaveUp;
        return false;
    }
    // The platform's clock stands still while a tick is handled: the time is looked at
    // between slices, and a slice is held short by its share of work instead.
    if (!session_->run(share_.nodes, share_.steps)) return true;
    const solver::Result& r = session_->result();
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
            state_ = State::NoSolution;
            break;
        case solver::Outcome::GaveUp:
            state_ = State::GaveUp;
            break;
    }
    return false;
}

void StageCheck::cancel() {
    if (state_ == State::Running) state_ = State::Cancelled;
}

std::string StageCheck::message() const {
    switch (state_) {
        case State::Running:
            return "checking: " + count(session_->slides(), "slide");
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
