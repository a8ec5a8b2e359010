// The relaxed problem: every elbow may stand anywhere on a bolt's way, colour blocks are set
// aside and orbs take any colour. Each real strike is one of the relaxed strikes, so a position
// the relaxed problem cannot clear within n strikes cannot be cleared within n for real.
#include "core/SolverBound.h"

#include <algorithm>
#include <utility>

namespace korvane::solver {

using namespace board;

bool Bound::State::done() const {
    return orbs == 0 && std::all_of(elbows.begin(), elbows.end(), [](int8_t e) { return e == 0; });
}

uint64_t Bound::State::key() const {
    uint64_t k = orbs;
    for (int8_t e : elbows)
        k = k * 16 + static_cast<uint64_t>(e);
    return ((k * 4 + static_cast<uint64_t>(side)) * 16 + static_cast<uint64_t>(col)) * 16 +
           static_cast<uint64_t>(row);
}

Bound::Bound(const Position& p, std::function<bool()> stop) : stop_(std::move(stop)) {
    orbAt_.fill(-1);
    for (int i = 0; i < 81; ++i)
        if (isOrb(p.cells[static_cast<size_t>(i)])) {
            orbAt_[static_cast<size_t>(i)] = static_cast<int>(orbs_.size());
            orbs_.push_back(i);
        }
    start_ = relaxed(p);
    usable_ = orbs_.size() <= 24 && std::all_of(start_.elbows.begin(), start_.elbows.end(),
                                                [](int8_t e) { return e <= 15; });
}

Bound::State Bound::relaxed(const Position& p) const {
    State s;
    // Past 24 orbs the bound is not used, and the bits would run out.
    for (size_t i = 0; i < orbs_.size() && i < 24; ++i)
        if (isOrb(p.cells[static_cast<size_t>(orbs_[i])])) s.orbs |= uint32_t{1} << i;
    for (int16_t k : p.cells)
        if (isElbow(k)) ++s.elbows[static_cast<size_t>(tiles::elbowIndex(k))];
    s.side = p.side;
    s.col = p.col;
    s.row = p.row;
    return s;
}

void Bound::Found::add(const State& s) {
    // The key names the state whole (a usable bound keeps every count within its bits).
    if (states_.size() * 2 >= slots_.size()) {
        std::vector<uint64_t> bigger(std::max<size_t>(64, slots_.size() * 2), 0);
        for (uint64_t k : slots_)
            if (k != 0) {
                size_t at = (k * 0x9e3779b97f4a7c15ull) >> 20 & (bigger.size() - 1);
                while (bigger[at] != 0)
                    at = (at + 1) & (bigger.size() - 1);
                bigger[at] = k;
            }
        slots_.swap(bigger);
    }
    const uint64_t k = s.key() + 1;
    size_t at = (k * 0x9e3779b97f4a7c15ull) >> 20 & (slots_.size() - 1);
    for (; slots_[at] != 0; at = (at + 1) & (slots_.size() - 1))
        if (slots_[at] == k) return;
    slots_[at] = k;
    states_.push_back(s);
}

bool Bound::clears(const Position& p, int strikes) {
    interrupted_ = false;
    return !usable_ || clears(relaxed(p), strikes);
}

int Bound::lowest(int maxStrikes) {
    interrupted_ = false;
    if (!usable_) return 1;
    for (int n = 0; n <= maxStrikes; ++n)
        if (clears(start_, n)) return n;
    return 0;
}

bool Bound::clears(const State& s, int strikes) {
    if (!usable_ || s.done()) return true;
    if (strikes == 0) return false;
    const uint64_t key = s.key();
    if (auto it = known_.find(key); it != known_.end()) {
        if (it->second.solved <= strikes) return true;
        if (it->second.failed >= strikes) return false;
    }
    Found next;
    std::array<bool, 81> placed{};
    walk(s, s, s.col, s.row, s.side, placed, next);
    if (!usable_ || interrupted_) return true;
    bool found = false;
    for (const State& n : next.states())
        if (clears(n, strikes - 1)) {
            found = true;
            break;
        }
    // A question cut short learns nothing: what was found may rest on its dropped walks.
    if (interrupted_) return true;
    Known& k = known_[key];
    if (found)
        k.solved = static_cast<int8_t>(std::min<int>(k.solved, strikes));
    else
        k.failed = static_cast<int8_t>(std::max<int>(k.failed, strikes));
    return found;
}

// One leg from (x, y) travelling as `side` says, trying an elbow in every free cell on it.
void Bound::walk(const State& before, State now, int x, int y, int side,
                 std::array<bool, 81>& placed, Found& out) {
    // A board with many elbows has more ways than are worth walking: the bound gives up and
    // from then on bounds nothing. A caller's stop only drops the question being answered.
    if (++steps_ > kMaxSteps) usable_ = false;
    if (steps_ >= nextAsk_) {
        nextAsk_ = steps_ + kAskEvery;
        if (stop_ && stop_()) interrupted_ = true;
    }
    if (!usable_ || interrupted_) return;
    const rules::Travel& d = rules::travel(side);
    for (; onBoard(x, y); x += d.dx, y += d.dy) {
        const int cell = board::cellIndex(x, y);
        const int orb = orbAt_[static_cast<size_t>(cell)];
        if (orb >= 0) {
            now.orbs &= ~(uint32_t{1} << orb);
            if (before.orbs & (uint32_t{1} << orb)) continue;
        }
        if (placed[static_cast<size_t>(cell)]) continue;
        for (int elbow : d.elbows) {
            const size_t e = static_cast<size_t>(tiles::elbowIndex(elbow));
            if (now.elbows[e] == 0) continue;
            State turned = now;
            --turned.elbows[e];
            const int next = rules::turn(side, elbow);
            placed[static_cast<size_t>(cell)] = true;
            walk(before, turned, x + rules::travel(next).dx, y + rules::travel(next).dy, next,
                 placed, out);
            placed[static_cast<size_t>(cell)] = false;
        }
    }
    const rules::Bulb exit = rules::exitBulb(side, x, y);
    now.side = static_cast<int8_t>(exit.side);
    now.col = static_cast<int8_t>(exit.col);
    now.row = static_cast<int8_t>(exit.row);
    out.add(now);
}

}  // namespace korvane::solver
