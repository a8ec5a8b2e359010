#include "core/SolverSlides.h"

#include <algorithm>
#include <bit>
#include <cstdlib>

#include "core/SplitMix.h"

namespace korvane::solver {

using namespace board;

namespace {

struct Zobrist {
    uint64_t elbow[81][tiles::kElbows];
    uint64_t bulb[4][9][9];
    uint64_t block[81];  // a colour block that must move to free its cell
    uint64_t taken[81];
    Zobrist() {
        core::SplitMix64 random(0x656c626f77732121ull);
        auto next = [&random] { return random.next(); };
        for (auto& cell : elbow)
            for (uint64_t& v : cell)
                v = next();
        for (auto& side : bulb)
            for (auto& col : side)
                for (uint64_t& v : col)
                    v = next();
        for (uint64_t& v : block)
            v = next();
        for (uint64_t& v : taken)
            v = next();
    }
};
const Zobrist& zobrist() {
    static const Zobrist z;
    return z;
}

// Four counts of a nibble each: the key has room for 16 bits of them.
static_assert(tiles::kElbows <= 4);
uint64_t packCounts(const std::array<int8_t, tiles::kElbows>& c) {
    uint64_t v = 0;
    for (int8_t n : c)
        v = v * 16 + static_cast<uint64_t>(n);
    return v;
}

constexpr int8_t kUnknown = 127;

// The cells round each cell, by side or by corner.
struct Around {
    std::array<std::array<int8_t, 8>, 81> cells{};
    std::array<int8_t, 81> count{};
    Around() {
        for (int c = 0; c < 81; ++c)
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    if ((dx || dy) && onBoard(c % 9 + dx, c / 9 + dy))
                        cells[static_cast<size_t>(c)]
                             [static_cast<size_t>(count[static_cast<size_t>(c)]++)] =
                                 static_cast<int8_t>(cellIndex(c % 9 + dx, c / 9 + dy));
    }
};
const Around& around() {
    static const Around a;
    return a;
}

}  // namespace

// What is known of relaxed states, for each number of strikes: the fewest lifts proven needed
// at least, and the fewest found enough. A fixed block with open addressing; a full run of
// slots forgets its first entry, which costs a walk again, never a wrong answer.
class SlideBound::Memo {
  public:
    struct Entry {
        Key key;
        std::array<int8_t, kMaxStrikes + 1> atLeast;  // [0] marks the slot in use
        std::array<int8_t, kMaxStrikes + 1> enough;
        uint8_t dear;  // a bit for each number of strikes the question took too long with
    };

    explicit Memo(int maxBits)
        : maxSlots_(size_t{1} << std::clamp(maxBits, 12, 24)),
          slots_(static_cast<Entry*>(std::calloc(mask_ + 1, sizeof(Entry)))) {}
    ~Memo() { std::free(slots_); }
    Memo(const Memo&) = delete;
    Memo& operator=(const Memo&) = delete;
    bool ok() const { return slots_ != nullptr; }

    const Entry* find(const Key& k) const {
        for (size_t i = 0, at = k.a & mask_; i < kRun; ++i, at = (at + 1) & mask_) {
            const Entry& e = slots_[at];
            if (!e.atLeast[0]) return nullptr;
            if (e.key == k) return &e;
        }
        return nullptr;
    }

    Entry& slot(const Key& k) {
        if (used_ * 2 > mask_ && mask_ < maxSlots_ - 1) grow();
        Entry& e = *place(slots_, mask_, k);
        if (e.atLeast[0] && e.key == k) return e;
        used_ += !e.atLeast[0];
        e.key = k;
        e.atLeast.fill(0);
        e.atLeast[0] = 1;
        e.enough.fill(kUnknown);
        e.dear = 0;
        return e;
    }

  private:
    // The entry for a key: its own, the first free one in its run, or the run's first.
    static Entry* place(Entry* slots, size_t mask, const Key& k) {
        for (size_t i = 0, at = k.a & mask; i < kRun; ++i, at = (at + 1) & mask) {
            Entry& e = slots[at];
            if (!e.atLeast[0] || e.key == k) return &e;
        }
        return &slots[k.a & mask];
    }

    // Starts small and doubles as it fills: a short search touches little memory.
    void grow() {
        const size_t mask = mask_ * 2 + 1;
        Entry* bigger = static_cast<Entry*>(std::calloc(mask + 1, sizeof(Entry)));
        if (!bigger) return;
        used_ = 0;
        for (size_t i = 0; i <= mask_; ++i) {
            if (!slots_[i].atLeast[0]) continue;
            Entry* to = place(bigger, mask, slots_[i].key);
            used_ += !to->atLeast[0];
            *to = slots_[i];
        }
        std::free(slots_);
        slots_ = bigger;
        mask_ = mask;
    }

    static constexpr size_t kRun = 8;
    size_t maxSlots_;
    size_t mask_ = (size_t{1} << 12) - 1;
    size_t used_ = 0;
    Entry* slots_;
};

SlideBound::SlideBound(const Position& start, int memoBits)
    : memo_(std::make_unique<Memo>(memoBits)) {
    orbAt_.fill(-1);
    for (int i = 0; i < 81; ++i)
        if (isOrb(start.cells[static_cast<size_t>(i)]))
            orbAt_[static_cast<size_t>(i)] = orbCount_++;
    elbowAt_.fill(-1);
}

SlideBound::~SlideBound() = default;

// Of the colour blocks beside orbs, how many cannot burst where they stand, whatever colour
// each orb is struck in: every block counts for the blocks that are beside an orb of its
// colour then. Orbs that share no block are apart, so each group of orbs that do is tried on
// its own, in every colouring up to six orbs; a larger group counts only its blocks beside
// one orb, all but those of the colour most of them share.
int SlideBound::stuckBlocks(const std::vector<Beside>& blocks) {
    std::array<int, 24> group{};
    for (int i = 0; i < 24; ++i)
        group[static_cast<size_t>(i)] = i;
    auto root = [&group](int i) {
        while (group[static_cast<size_t>(i)] != i)
            i = group[static_cast<size_t>(i)] =
                group[static_cast<size_t>(group[static_cast<size_t>(i)])];
        return i;
    };
    for (const Beside& b : blocks) {
        const int first = std::countr_zero(b.orbs);
        for (uint32_t m = b.orbs & (b.orbs - 1); m; m &= m - 1)
            group[static_cast<size_t>(root(std::countr_zero(m)))] = root(first);
    }
    int stuck = 0;
    uint32_t done = 0;
    for (const Beside& b : blocks) {
        const int g = root(std::countr_zero(b.orbs));
        if ((done >> g) & 1) continue;
        done |= uint32_t{1} << g;
        uint32_t orbs = 0;
        for (const Beside& o : blocks)
            if (root(std::countr_zero(o.orbs)) == g) orbs |= o.orbs;
        std::array<int, 24> list{};
        int n = 0;
        for (uint32_t m = orbs; m; m &= m - 1)
            list[static_cast<size_t>(n++)] = std::countr_zero(m);
        if (n > 6) {
            std::array<std::array<int, 3>, 24> alone{};
            for (const Beside& o : blocks)
                if ((o.orbs & (o.orbs - 1)) == 0 && root(std::countr_zero(o.orbs)) == g)
                    ++alone[static_cast<size_t>(std::countr_zero(o.orbs))][o.colour];
            for (const auto& c : alone)
                stuck += c[0] + c[1] + c[2] - std::max({c[0], c[1], c[2]});
            continue;
        }
        int fewest = 81, ways = 1;
        for (int i = 0; i < n; ++i)
            ways *= 3;
        for (int w = 0; w < ways; ++w) {
            std::array<uint32_t, 3> struck{};
            for (int i = 0, v = w; i < n; ++i, v /= 3)
                struck[static_cast<size_t>(v % 3)] |= uint32_t{1} << list[static_cast<size_t>(i)];
            int left = 0;
            for (const Beside& o : blocks)
                if ((o.orbs & orbs) && !(o.orbs & struck[o.colour])) ++left;
            fewest = std::min(fewest, left);
        }
        stuck += fewest;
    }
    return stuck;
}

bool SlideBound::frame(const Position& p) {
    for (int i = 0; i < elbowCount_; ++i)
        elbowAt_[static_cast<size_t>(elbowCell_[static_cast<size_t>(i)])] = -1;
    elbowCount_ = 0;
    kindMask_.fill(0);
    colour_.fill(false);
    loose_ = 0;
    blocks_ = 0;
    beside_.clear();
    bool judged = true;
    for (int c = 0; c < 81; ++c) {
        const int kind = p.cells[static_cast<size_t>(c)];
        if (isOrb(kind) && orbAt_[static_cast<size_t>(c)] < 0) judged = false;
        if (isColour(kind)) {
            uint32_t beside = 0;
            bool foreign = false;
            const Around& a = around();
            for (int i = 0; i < a.count[static_cast<size_t>(c)]; ++i) {
                const int near = a.cells[static_cast<size_t>(c)][static_cast<size_t>(i)];
                if (!isOrb(p.cells[static_cast<size_t>(near)])) continue;
                // Beyond 24 orbs the bits run out: such an orb counts as one the bound
                // cannot follow (and with that many the elbows are not judged either).
                const int orb = orbAt_[static_cast<size_t>(near)];
                if (orb >= 0 && orb < 24)
                    beside |= uint32_t{1} << orb;
                else
                    foreign = true;
            }
            if (!beside && !foreign) {
                ++loose_;
                continue;
            }
            // A block beside an orb the start did not have (or beyond the 24th) is left out of
            // the count.
            if (!foreign) beside_.push_back({beside, tiles::colourOf(kind)});
            colour_[static_cast<size_t>(c)] = true;
            orbsBeside_[static_cast<size_t>(c)] = beside;
            blocks_ ^= zobrist().block[c];
        }
        if (!isElbow(kind)) continue;
        if (elbowCount_ == 15) {
            judged = false;
            continue;
        }
        const auto e = static_cast<size_t>(elbowCount_);
        elbowAt_[static_cast<size_t>(c)] = static_cast<int8_t>(elbowCount_);
        elbowCell_[e] = static_cast<int8_t>(c);
        elbowKind_[e] = static_cast<int8_t>(kind);
        kindMask_[static_cast<size_t>(tiles::elbowIndex(kind))] |=
            static_cast<uint16_t>(1u << elbowCount_);
        ++elbowCount_;
    }
    stuck_ = stuckBlocks(beside_);
    return judged;
}

SlideBound::Key SlideBound::keyOf(const State& s) const {
    Key k;
    k.a = zobrist().bulb[s.side][s.col][s.row];
    for (uint32_t m = s.standing; m; m &= m - 1) {
        const auto e = static_cast<size_t>(std::countr_zero(m));
        k.a ^= zobrist().elbow[static_cast<size_t>(elbowCell_[e])]
                              [static_cast<size_t>(tiles::elbowIndex(elbowKind_[e]))];
    }
    for (uint64_t m = s.taken.lo; m; m &= m - 1)
        k.a ^= zobrist().taken[std::countr_zero(m)];
    for (uint64_t m = s.taken.hi; m; m &= m - 1)
        k.a ^= zobrist().taken[64 + std::countr_zero(m)];
    // What a cell of a colour block costs depends on the blocks and on which orbs stood beside
    // them when the question was asked.
    k.a ^= blocks_ ^ (frameOrbs_ + 1) * 0x9e3779b97f4a7c15ull;
    k.b = s.orbs | packCounts(s.held) << 24 | packCounts(s.owed) << 40 |
          static_cast<uint64_t>(std::min(stuck_, 255)) << 56;
    return k;
}

int SlideBound::standingOf(const State& s, int kind) const {
    // Without a popcount instruction to count on, the bits are few.
    int n = 0;
    for (unsigned m = s.standing & kindMask_[static_cast<size_t>(tiles::elbowIndex(kind))]; m;
         m &= m - 1)
        ++n;
    return n;
}

bool SlideBound::done(const State& s) const {
    if (s.orbs != 0) return false;
    for (int k = 0; k < tiles::kElbows; ++k)
        if (s.held[static_cast<size_t>(k)] != 0 ||
            standingOf(s, tiles::elbowCode(k)) != s.owed[static_cast<size_t>(k)])
            return false;
    return true;
}

bool SlideBound::fits(const Position& p, int strikes, int slides) {
    return needed(p, strikes, slides) <= slides;
}

int SlideBound::needed(const Position& p, int strikes, int most) {
    const bool judged = frame(p);
    const int blocks = loose_ + stuck_;
    if (blocks > most) return most + 1;
    // The elbows, where they can be judged; otherwise they are taken to need nothing.
    if (!judged || !memo_->ok() || orbCount_ > 24 || strikes > kMaxStrikes || strikes < 0)
        return blocks;
    if (p.side < 0 || p.side > 3 || p.col < 0 || p.col > 8 || p.row < 0 || p.row > 8) return blocks;
    State s;
    for (int c = 0; c < 81; ++c)
        if (isOrb(p.cells[static_cast<size_t>(c)]))
            s.orbs |= uint32_t{1} << orbAt_[static_cast<size_t>(c)];
    frameOrbs_ = s.orbs;
    s.standing = static_cast<uint16_t>((1u << elbowCount_) - 1);
    s.side = p.side;
    s.col = p.col;
    s.row = p.row;
    // A question that once took too long is not walked again.
    const Key key = keyOf(s);
    const uint8_t dear = uint8_t{1} << strikes;
    if (const Memo::Entry* e = memo_->find(key); e && (e->dear & dear)) return blocks;
    walkLimit_ = steps_ + kStepsPerQuestion;
    overflow_ = false;
    const int n = need(s, strikes, most - blocks);
    if (!overflow_) return blocks + n;
    memo_->slot(key).dear |= dear;
    return blocks;
}

// Whether `s` can be cleared within `strikes` by this bound with at most `most` further
// slides (elbows taken away, and colour blocks moved to free a cell beyond those counted
// already): some number of slides up to `most` that does, or `most` + 1 when none does. While a
// walk has run too long (overflow_) every answer is 0, which bounds nothing, and nothing is
// remembered.
int SlideBound::need(const State& s, int strikes, int most) {
    if (done(s)) return 0;
    if (strikes <= 0 || most < 0) return most + 1;
    const Key key = keyOf(s);
    const auto n = static_cast<size_t>(strikes);
    if (const Memo::Entry* e = memo_->find(key)) {
        if (e->enough[n] <= most) return e->enough[n];
        if (e->atLeast[n] > most) return most + 1;
    }
    // One list for each number of strikes: the calls below use those for fewer.
    std::vector<Next>& next = nexts_[n];
    next.clear();
    strikeOrbs_ = s.orbs;
    walk(s, Cells{}, s.col, s.row, s.side, 0, most, next);
    if (overflow_) return 0;
    // The cheapest way to each state, cheapest first.
    std::sort(next.begin(), next.end(), [](const Next& x, const Next& y) {
        return x.key.a != y.key.a   ? x.key.a < y.key.a
               : x.key.b != y.key.b ? x.key.b < y.key.b
                                    : x.cost < y.cost;
    });
    next.erase(std::unique(next.begin(), next.end(),
                           [](const Next& x, const Next& y) { return x.key == y.key; }),
               next.end());
    std::stable_sort(next.begin(), next.end(),
                     [](const Next& x, const Next& y) { return x.cost < y.cost; });
    int found = most + 1;
    for (const Next& x : next) {
        const int r = x.cost + need(x.state, strikes - 1, most - x.cost);
        if (overflow_) return 0;
        if (r <= most) {
            found = r;
            break;
        }
    }
    Memo::Entry& e = memo_->slot(key);
    if (found <= most)
        e.enough[n] = static_cast<int8_t>(std::min<int>(e.enough[n], found));
    else
        e.atLeast[n] = static_cast<int8_t>(std::max<int>(e.atLeast[n], most + 1));
    return found;
}

// One leg of a relaxed strike from (x, y), travelling as `side` says: at every free cell an
// elbow may be placed that turns the bolt; a standing elbow turns it, or had been moved.
void SlideBound::walk(State now, Cells busy, int x, int y, int side, int cost, int most,
                      std::vector<Next>& out) {
    if (overflow_ || ++steps_ > walkLimit_) {
        overflow_ = true;
        return;
    }
    const rules::Travel& d = rules::travel(side);
    for (; onBoard(x, y); x += d.dx, y += d.dy) {
        const int cell = cellIndex(x, y);
        if (busy.has(cell)) continue;
        const int orb = orbAt_[static_cast<size_t>(cell)];
        if (orb >= 0 && ((now.orbs >> orb) & 1)) {
            now.orbs &= ~(uint32_t{1} << orb);
            busy.add(cell);
            continue;
        }
        const int e = elbowAt_[static_cast<size_t>(cell)];
        if (e >= 0 && ((now.standing >> e) & 1)) {
            const int kind = elbowKind_[static_cast<size_t>(e)];
            const auto k = static_cast<size_t>(tiles::elbowIndex(kind));
            // Had it been moved away: one owed is settled by it, or it is a lift of its own.
            State gone = now;
            gone.standing = static_cast<uint16_t>(gone.standing & ~(1u << e));
            int goneCost = cost;
            if (gone.owed[k] > 0)
                --gone.owed[k];
            else
                ++gone.held[k], ++goneCost;
            const int turned = rules::turn(side, kind);
            if (turned >= 0) {
                State t = now;
                t.standing = gone.standing;
                if (standingOf(t, kind) >= t.owed[k]) {
                    Cells b = busy;
                    b.add(cell);
                    leave(t, b, x, y, turned, cost, most, out);
                }
                // Passing it means it had gone; an elbow of the same kind here would turn the
                // bolt just as it did.
                if (goneCost > most) return;
                now = gone;
                cost = goneCost;
                for (int other : d.elbows)
                    if (other != kind) place(now, busy, cell, x, y, side, other, cost, most, out);
                continue;
            }
            // It lets the bolt through; another kind can turn it here only if it had gone.
            if (goneCost <= most)
                for (int other : d.elbows)
                    place(gone, busy, cell, x, y, side, other, goneCost, most, out);
            continue;
        }
        for (int kind : d.elbows)
            place(now, busy, cell, x, y, side, kind, cost, most, out);
        if (overflow_) return;
    }
    const rules::Bulb exit = rules::exitBulb(side, x, y);
    now.side = static_cast<int8_t>(exit.side);
    now.col = static_cast<int8_t>(exit.col);
    now.row = static_cast<int8_t>(exit.row);
    out.push_back({now, keyOf(now), cost});
}

void SlideBound::leave(State now, Cells busy, int x, int y, int side, int cost, int most,
                       std::vector<Next>& out) {
    const rules::Travel& d = rules::travel(side);
    walk(now, busy, x + d.dx, y + d.dy, side, cost, most, out);
}

int SlideBound::clearing(State& now, int cell) const {
    const auto c = static_cast<size_t>(cell);
    // Empty, or a block beside no orb (counted as moving), or one that may have burst with an
    // orb struck before this strike, or one already moved.
    if (!colour_[c] || (orbsBeside_[c] & ~strikeOrbs_) != 0 || now.taken.has(cell)) return 0;
    now.taken.add(cell);
    ++now.cleared;
    // The first `stuck_` of them may be blocks counted as moving already.
    return now.cleared > stuck_ ? 1 : 0;
}

// An elbow of `kind` placed at `cell` and turning the bolt: one held, or one more lift.
void SlideBound::place(State now, Cells busy, int cell, int x, int y, int side, int kind, int cost,
                       int most, std::vector<Next>& out) {
    cost += clearing(now, cell);
    const auto k = static_cast<size_t>(tiles::elbowIndex(kind));
    if (now.held[k] > 0) {
        --now.held[k];
    } else {
        if (standingOf(now, kind) <= now.owed[k]) return;
        ++now.owed[k];
        ++cost;
    }
    if (cost > most) return;
    busy.add(cell);
    leave(now, busy, x, y, rules::turn(side, kind), cost, most, out);
}

}  // namespace korvane::solver
