// The relaxed problem below the search: tiles lifted anywhere between strikes, so what is left
// of a position is the set of orbs still standing, a count of each elbow and the lit bulb.
// Whether that can be cleared within n strikes is remembered, so the search can ask it of
// every position it meets for the price of a lookup once the few relaxed states are known.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "core/Solver.h"

namespace korvane::solver {

class Bound {
  public:
    // `stop`, if given, is asked every few thousand steps; once it says so the question being
    // answered is dropped, with nothing learnt from it kept (the answer given, true, bounds
    // nothing), and the next question starts afresh.
    explicit Bound(const Position& start, std::function<bool()> stop = {});

    // False when the relaxed problem has more than 24 orbs or 15 elbows of a kind, or more ways
    // than are worth walking; the bound then answers nothing (every position may be cleared).
    bool usable() const { return usable_; }
    // Whether the relaxed position of `p` can be cleared within `strikes` strikes. `p` must
    // come from the start position by moves (its orbs stand where the start's stood).
    bool clears(const Position& p, int strikes);
    // The fewest strikes up to `maxStrikes` that clear the start relaxed; 0 if none do. Only
    // a bound when not interrupted().
    int lowest(int maxStrikes);
    // Whether `stop` cut the last question short.
    bool interrupted() const { return interrupted_; }
    // Steps of the walks so far.
    long long steps() const { return steps_; }

  private:
    struct State {
        uint32_t orbs = 0;
        std::array<int8_t, tiles::kElbows> elbows{};
        int8_t side = 0, col = 0, row = 0;
        bool operator==(const State&) const = default;
        bool done() const;
        uint64_t key() const;
    };
    // What is known of a relaxed state: it fails within `failed` strikes, it is cleared
    // within `solved` (kNever when not known).
    struct Known {
        int8_t failed = 0, solved = kNever;
    };
    static constexpr int8_t kNever = 100;

    State relaxed(const Position& p) const;
    bool clears(const State& s, int strikes);
    // The states one relaxed strike from `before` can leave, each once, in the order found.
    class Found {
      public:
        // Adds `s` unless a state with its key is there already.
        void add(const State& s);
        const std::vector<State>& states() const { return states_; }

      private:
        std::vector<State> states_;
        std::vector<uint64_t> slots_;  // keys + 1 by open addressing, 0 for a free slot
    };
    void walk(const State& before, State now, int x, int y, int side, std::array<bool, 81>& placed,
              Found& out);

    std::array<int, 81> orbAt_{};
    std::vector<int> orbs_;
    State start_;
    bool usable_ = true, interrupted_ = false;
    long long steps_ = 0, nextAsk_ = kAskEvery;
    static constexpr long long kAskEvery = 4096;
    std::function<bool()> stop_;
    static constexpr long long kMaxSteps = 1'000'000;
    std::unordered_map<uint64_t, Known> known_;
};

}  // namespace korvane::solver
