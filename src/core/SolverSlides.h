// How many slides a position needs at least, for everything on it to be cleared within a
// number of strikes. Every slide moves one tile, so a solution needs at least one slide for
// each tile it moves, and this counts tiles that must move:
//  - colour blocks: a block that never moves bursts with an orb beside it struck in the
//    block's colour, and an orb is struck once, in one colour. So a block beside no orb moves,
//    and of the blocks beside one orb only, all but those of the colour most of them share.
//  - elbows, by the relaxed problem of SolverBound.h made dearer: an elbow left where it stands
//    turns every bolt that enters it by one of its two edges, and taking one away costs a
//    slide; once taken it may stand anywhere, whenever a bolt passes, for nothing. An elbow
//    can only stand on a free cell: where a colour block stands, the block must have moved
//    (or burst with an orb struck before), which costs its slide unless it is one already
//    counted as moving.
//
// An elbow taken away is named lazily: placing one of a kind where none is at hand owes one of
// that kind, and the debt is settled by any elbow of the kind the bolt later meets and passes
// as if it had gone, or by those left standing at the end. So the search never has to choose
// which of several alike elbows was the one moved.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "core/Solver.h"

namespace korvane::solver {

class SlideBound {
  public:
    // `start` names the orbs; every position asked about must come from it by moves. What the
    // bound has worked out is remembered in up to 2^memoBits entries (of 40 bytes).
    explicit SlideBound(const Position& start, int memoBits = 19);
    ~SlideBound();
    SlideBound(const SlideBound&) = delete;
    SlideBound& operator=(const SlideBound&) = delete;

    // False only when `p` cannot be cleared within `strikes` strikes and `slides` slides. What
    // the bound cannot judge cheaply (odd lit bulbs, too many orbs or elbows, too long a walk)
    // it takes to need no slides.
    bool fits(const Position& p, int strikes, int slides);
    // The fewest slides `p` needs by this bound within `strikes`, or `most` + 1 if more.
    int needed(const Position& p, int strikes, int most);

    long long steps() const { return steps_; }

  private:
    static constexpr int kMaxStrikes = 7;
    // The cells bursting during one strike, or the colour blocks' cells taken for elbows.
    struct Cells {
        uint64_t lo = 0, hi = 0;
        bool has(int c) const { return c < 64 ? (lo >> c) & 1 : (hi >> (c - 64)) & 1; }
        void add(int c) { (c < 64 ? lo : hi) |= uint64_t{1} << (c & 63); }
    };
    struct State {
        uint32_t orbs = 0;                          // the start's orbs still standing
        uint16_t standing = 0;                      // the frame's elbows still where they stood
        std::array<int8_t, tiles::kElbows> held{};  // elbows taken away and not yet used, by kind
        std::array<int8_t, tiles::kElbows>
            owed{};                         // elbows placed that a standing one of the kind owes
        int8_t side = 0, col = 0, row = 0;  // the lit bulb
        int8_t cleared = 0;                 // colour blocks moved to free a cell
        Cells taken;                        // their cells
    };
    struct Key {
        uint64_t a = 0, b = 0;
        bool operator==(const Key&) const = default;
    };
    struct Next {
        State state;
        Key key;
        int cost;
    };
    class Memo;
    // A colour block beside orbs: which (as bits of the start's orbs) and its colour, 0..2.
    struct Beside {
        uint32_t orbs;
        int colour;
    };
    static int stuckBlocks(const std::vector<Beside>& blocks);

    // The counts for the colour blocks, and the frame for the elbows; false if the elbows
    // cannot be judged.
    bool frame(const Position& p);
    Key keyOf(const State& s) const;
    bool done(const State& s) const;
    int standingOf(const State& s, int kind) const;
    int need(const State& s, int strikes, int most);
    void walk(State now, Cells busy, int x, int y, int side, int cost, int most,
              std::vector<Next>& out);
    void leave(State now, Cells busy, int x, int y, int side, int cost, int most,
               std::vector<Next>& out);
    void place(State now, Cells busy, int cell, int x, int y, int side, int kind, int cost,
               int most, std::vector<Next>& out);
    // The price of standing an elbow on `cell`, in slides beyond those counted already; -1
    // where nothing can stand.
    int clearing(State& now, int cell) const;

    std::array<int, 81> orbAt_{};
    int orbCount_ = 0;
    // The frame: the position asked about.
    std::array<int8_t, 81> elbowAt_{};
    std::array<int8_t, 16> elbowCell_{}, elbowKind_{};
    std::array<uint16_t, tiles::kElbows> kindMask_{};
    int elbowCount_ = 0;
    std::array<uint32_t, 81> orbsBeside_{};  // colour blocks: the orbs standing beside them
    std::array<bool, 81> colour_{};
    int loose_ = 0;  // colour blocks beside no orb
    int stuck_ = 0;  // blocks beside orbs that cannot all burst where they stand
    std::vector<Beside> beside_;
    uint64_t blocks_ = 0;      // the key of the blocks that cost a slide to move
    uint32_t frameOrbs_ = 0;   // the orbs standing in the position asked about
    uint32_t strikeOrbs_ = 0;  // the orbs standing when the strike being walked began

    std::unique_ptr<Memo> memo_;
    std::array<std::vector<Next>, kMaxStrikes + 1> nexts_;
    long long steps_ = 0, walkLimit_ = 0;
    bool overflow_ = false;
    static constexpr long long kStepsPerQuestion = 20'000;
};

}  // namespace korvane::solver
