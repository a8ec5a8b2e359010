// The search for the fewest strikes. It deepens one strike at a time from the relaxed bound
// (and, if asked, one slide at a time before that), and at every position it meets it
//  - looks the position up in a table of refuted positions, keyed by two incremental hashes of
//    the cells and the lit bulb (120 bits in all), where a position refuted with k strikes and
//    s slides also refutes it with fewer of either;
//  - gives up a branch whose relaxed problem (SolverBound.h) cannot be cleared within the
//    strikes left, or that needs more slides than are left (SolverSlides.h);
//  - strikes, with only the orb colours that burst something different, then slides any tile
//    but the one that has just slid (two slides of a tile in a row reach no more than one).
#include "core/Solver.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <memory>

#include "core/SolverBound.h"
#include "core/SolverSlides.h"
#include "core/SplitMix.h"

namespace korvane::solver {

using namespace board;

namespace {

// Two independent random numbers for every kind in every cell and for every lit bulb.
struct Zobrist {
    uint64_t cellA[81][tiles::kCount + 1];
    uint32_t cellB[81][tiles::kCount + 1];
    uint64_t bulbA[4][9][9];
    uint32_t bulbB[4][9][9];

    Zobrist() {
        core::SplitMix64 random(0x6b6f7276616e6521ull);
        auto next = [&random] { return random.next(); };
        for (auto& cell : cellA)
            for (uint64_t& v : cell)
                v = next();
        for (auto& cell : cellB)
            for (uint32_t& v : cell)
                v = static_cast<uint32_t>(next() >> 32);
        for (auto& side : bulbA)
            for (auto& col : side)
                for (uint64_t& v : col)
                    v = next();
        for (auto& side : bulbB)
            for (auto& col : side)
                for (uint32_t& v : col)
                    v = static_cast<uint32_t>(next() >> 32);
        // An empty cell adds nothing, so a slide changes two terms.
        for (size_t c = 0; c < 81; ++c)
            cellA[c][0] = 0, cellB[c][0] = 0;
    }
};
const Zobrist& zobrist() {
    static const Zobrist z;
    return z;
}

struct Hash {
    uint64_t a = 0;
    uint32_t b = 0;
    bool operator==(const Hash&) const = default;
    void flip(size_t cell, int kind) {
        a ^= zobrist().cellA[cell][kind];
        b ^= zobrist().cellB[cell][kind];
    }
};

Hash hashOf(const Position& p) {
    Hash h;
    for (size_t c = 0; c < 81; ++c)
        h.flip(c, p.cells[c]);
    const auto side = static_cast<size_t>(p.side & 3);
    const auto col = static_cast<size_t>(p.col % 9), row = static_cast<size_t>(p.row % 9);
    h.a ^= zobrist().bulbA[side][col][row];
    h.b ^= zobrist().bulbB[side][col][row];
    return h;
}

// Positions refuted: for each, the most strikes it failed with, for each number of slides left
// up to 7 (one nibble each). Open addressing over a power-of-two block; a full run of slots
// loses its first entry, which costs only a search again, never a wrong answer.
class Table {
  public:
    // Starts small and doubles as it fills, up to 2^maxBits entries: a short search touches
    // little memory.
    explicit Table(int maxBits)
        : maxBits_(maxBits),
          bits_(std::min(maxBits, 16)),
          mask_((size_t{1} << bits_) - 1),
          slots_(static_cast<Slot*>(std::calloc(mask_ + 1, sizeof(Slot)))) {}

    bool ok() const { return slots_ != nullptr; }
    size_t bytes() const { return (mask_ + 1) * sizeof(Slot); }

    bool refuted(Hash h, int strikes, int slides) const {
        if (slides > kMaxSlides) return false;
        const uint64_t a = h.a | 1;
        for (size_t i = 0, at = a & mask_; i < kRun; ++i, at = (at + 1) & mask_) {
            const Slot& s = slots_.get()[at];
            if (s.a == 0) return false;
            if (s.a != a || s.b != h.b) continue;
            for (int n = slides; n <= kMaxSlides; ++n)
                if (static_cast<int>((s.failed >> (4 * n)) & 15) >= strikes) return true;
            return false;
        }
        return false;
    }

    void refute(Hash h, int strikes, int slides) {
        if (slides > kMaxSlides) return;
        if (used_ * 2 > mask_ && bits_ < maxBits_) grow();
        const uint64_t a = h.a | 1;
        Slot* hit = find(slots_.get(), mask_, a, h.b);
        if (hit->a == 0) ++used_;
        if (hit->a != a || hit->b != h.b) *hit = Slot{a, h.b, 0};
        const int shift = 4 * slides;
        if (static_cast<int>((hit->failed >> shift) & 15) < strikes)
            hit->failed =
                (hit->failed & ~(15u << shift)) | (static_cast<uint32_t>(strikes) << shift);
    }

  private:
    static constexpr int kMaxSlides = 7;
    static constexpr size_t kRun = 8;
    struct Slot {
        uint64_t a;
        uint32_t b;
        uint32_t failed;
    };
    struct Free {
        void operator()(Slot* s) const { std::free(s); }
    };

    // The slot for a key: its own, or the first free one in its run, or the run's first.
    static Slot* find(Slot* slots, size_t mask, uint64_t a, uint32_t b) {
        for (size_t i = 0, at = a & mask; i < kRun; ++i, at = (at + 1) & mask) {
            Slot& s = slots[at];
            if (s.a == 0 || (s.a == a && s.b == b)) return &s;
        }
        return &slots[a & mask];
    }

    void grow() {
        const size_t mask = mask_ * 2 + 1;
        Slot* bigger = static_cast<Slot*>(std::calloc(mask + 1, sizeof(Slot)));
        if (!bigger) {
            maxBits_ = bits_;
            return;
        }
        used_ = 0;
        for (size_t i = 0; i <= mask_; ++i) {
            const Slot& s = slots_.get()[i];
            if (s.a == 0) continue;
            Slot* to = find(bigger, mask, s.a, s.b);
            used_ += to->a == 0;
            *to = s;
        }
        slots_.reset(bigger);
        mask_ = mask;
        ++bits_;
    }

    int maxBits_, bits_;
    size_t mask_;
    std::unique_ptr<Slot, Free> slots_;
    size_t used_ = 0;
};

bool besideOrb(const Position& p, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && onBoard(x + dx, y + dy) && isOrb(p.at(x + dx, y + dy))) return true;
    return false;
}

// The colours worth giving the orb at `cell` before a strike: one for each colour of block
// beside it, and one colour that takes nothing, if any colour does (an orb the bolt crosses
// bursts whatever its colour, so every colour that takes nothing does the same). Its own
// colour comes first, as it costs no press.
int orbChoices(const Position& p, int cell, std::array<int, 3>& out) {
    bool beside[3] = {false, false, false};
    const int x = cell % 9, y = cell / 9;
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && onBoard(x + dx, y + dy) && isColour(p.at(x + dx, y + dy)))
                beside[tiles::colourOf(p.at(x + dx, y + dy))] = true;
    const int own = p.cells[static_cast<size_t>(cell)];
    int n = 0;
    bool takesNothing = false;
    for (int i = 0; i < tiles::kColours; ++i) {
        const int colour = (tiles::colourOf(own) + i) % tiles::kColours;
        const int orb = tiles::orbOf(colour);
        if (beside[colour])
            out[static_cast<size_t>(n++)] = orb;
        else if (!takesNothing)
            takesNothing = true, out[static_cast<size_t>(n++)] = orb;
    }
    return n;
}

// The last move, if it was a slide: where the tile came from and went.
struct Slid {
    int from = -1, to = -1;
};

class Search {
  public:
    Search(const Position& start, const Options& o)
        : opt_(o),
          table_(std::clamp(o.tableBits, 10, 28)),
          // The bound's walks ask the same stop (and the pause).
          bound_(start, [this] { return stopNow(); }),
          slides_(start, o.memoBits),
          nodeLimit_(o.limits.nodes),
          stepLimit_(o.limits.steps) {}

    bool ok() const { return table_.ok(); }
    Bound& bound() { return bound_; }
    // Whether the search ended short: its limits, the caller's stop or a pause.
    bool gaveUp() const { return gaveUp_; }
    // Whether it was a pause: the search may go on.
    bool paused() const { return paused_ && !stopped_; }
    // Sets the pause at `nodes` more positions or `steps` more steps of the two bounds' walks
    // (negative: none) and lets a paused search go on: the next run from the same start, with
    // the same strikes and slides, goes straight back down to the position it paused at,
    // passing over the moves it had tried before it (they were searched to the end), and
    // searches on from there.
    void resume(long long nodes, long long steps) {
        resuming_ = paused_ && !resume_.empty();
        if (!resuming_) resume_.clear();
        gaveUp_ = paused_ = false;
        pauseNodes_ = nodes < 0 ? kNone : nodes_ + nodes;
        pauseSteps_ = steps < 0 ? kNone : allSteps() + steps;
    }
    long long allSteps() const { return slides_.steps() + bound_.steps(); }
    long long nodes() const { return nodes_; }
    long long steps() const { return slides_.steps(); }
    size_t tableBytes() const { return table_.bytes(); }
    const std::vector<Move>& plan() const { return plan_; }
    // The search from the start, with the plan of any solution found before forgotten.
    bool runFrom(const Position& start, int strikes, int slides) {
        plan_.clear();
        return run(start, hashOf(start), strikes, slides, Slid{});
    }
    // Lets the search go on for at most `nodes` positions and `steps` steps from here (a
    // negative count: no change), within the limits it started with.
    void allowMore(long long nodes, long long steps) {
        if (nodes >= 0) nodeLimit_ = std::min(nodeLimit_, nodes_ + nodes);
        if (steps >= 0) stepLimit_ = std::min(stepLimit_, slides_.steps() + steps);
    }

    bool run(const Position& p, Hash h, int strikes, int slides, Slid last) {
        if (p.empty()) return true;
        if (strikes == 0) return false;
        if (++nodes_ > nodeLimit_ || slides_.steps() > stepLimit_ || stopped_ || paused_ ||
            stopAsked()) {
            return giveUp();
        }
        // Back at the position where the search paused: from here on it searches afresh.
        if (resuming_ && depth_ >= resume_.size()) resuming_ = false;
        if (table_.refuted(h, strikes, slides)) return false;
        if (!bound_.clears(p, strikes)) return false;
        // Stopped (or paused) in the bound's walks: nothing is known here yet.
        if (bound_.interrupted()) return giveUp();
        if (opt_.slideBound && !slides_.fits(p, strikes, slides)) return false;
        if (tryStrikes(p, strikes, slides, last)) return true;
        if (slides > 0 && trySlides(p, h, strikes, slides, last)) return true;
        if (!gaveUp_) table_.refute(h, strikes, slides);
        return false;
    }

  private:
    // Ends the search here; on the first pause, notes the way down to this position, the move
    // tried at each level, for the run that goes on.
    bool giveUp() {
        if (paused_ && !stopped_ && !gaveUp_) resume_.assign(at_.begin(), at_.begin() + depth_);
        gaveUp_ = true;
        return false;
    }

    // The move to go back to at this level while going back down after a pause, in the order
    // the moves are tried: the strike with the k-th choice of orb colours is k, the slide of
    // the tile at `from` to its i-th cell in reach is kSlide + (pass * 81 + from) * 81 + i. -1
    // when not going back.
    int resumeAt() const { return resuming_ ? resume_[depth_] : -1; }
    static constexpr int kSlide = 1 << 20;

    // The caller's own limit, asked every 64 positions or every 4096 steps of the slide bound's
    // walks, whichever comes first: on a crowded board a position can cost a millisecond.
    bool stopAsked() {
        if (nodes_ < nextAskNodes_ && slides_.steps() < nextAskSteps_) return false;
        nextAskNodes_ = nodes_ + 64;
        nextAskSteps_ = slides_.steps() + 4096;
        return stopNow();
    }

    // Asks the caller's stop until it says yes once; from then on the search is stopped. A
    // pause holds until the search is resumed; none comes on the way back down to the last
    // one, so every run gets further than the one before.
    bool stopNow() {
        if (!stopped_ && opt_.limits.stop && opt_.limits.stop()) stopped_ = true;
        if (!paused_ && !resuming_ && (nodes_ >= pauseNodes_ || allSteps() >= pauseSteps_))
            paused_ = true;
        return stopped_ || paused_;
    }

    // A slide just before a strike that the strike leaves alone could as well follow it; the
    // search makes it there (from the position before the slide), so not here.
    static bool commutes(const Position& q, const Position& after, Slid last) {
        if (last.to < 0) return false;
        Position before = q;
        rules::moveTile(before.cells, {last.to % 9, last.to / 9}, {last.from % 9, last.from / 9});
        Position struck = strike(before);
        const auto from = static_cast<size_t>(last.from), to = static_cast<size_t>(last.to);
        if (struck.cells[from] != q.cells[to] || struck.cells[to] != 0) return false;
        std::swap(struck.cells[from], struck.cells[to]);
        return struck.cells == after.cells && struck.bulb() == after.bulb();
    }

    bool tryStrikes(const Position& p, int strikes, int slides, Slid last) {
        const int back = resumeAt();
        if (back >= kSlide) return false;  // every strike was tried before the pause
        std::vector<int> orbs;
        const Position plain = strike(p, &orbs);
        if (!opt_.recolour || orbs.empty())
            return !commutes(p, plain, last) && strikeWith(p, plain, {}, strikes, slides, 0);
        // Every combination of the colours worth trying, the first orb's changing fastest.
        const size_t n = orbs.size();
        std::vector<std::array<int, 3>> choices(n);
        std::vector<int> count(n), pick(n, 0);
        for (size_t i = 0; i < n; ++i)
            count[i] = orbChoices(p, orbs[i], choices[i]);
        std::vector<Hash> seen;
        for (int k = 0;; ++k) {
            // The choices tried before the pause were searched to the end.
            if (k < back) {
                size_t i = 0;
                while (i < n && ++pick[i] == count[i])
                    pick[i++] = 0;
                if (i == n) return false;
                continue;
            }
            Position q = p;
            std::vector<Move> recolours;
            for (size_t i = 0; i < n; ++i) {
                int16_t& orb = q.cells[static_cast<size_t>(orbs[i])];
                const int want = choices[i][static_cast<size_t>(pick[i])];
                if (want == orb) continue;
                recolours.push_back(Move::recolour(orbs[i], presses(orb, want)));
                orb = static_cast<int16_t>(want);
            }
            const Position after = strike(q);
            const Hash h = hashOf(after);
            if (std::find(seen.begin(), seen.end(), h) == seen.end()) {
                seen.push_back(h);
                if (!commutes(q, after, last) &&
                    strikeWith(p, after, recolours, strikes, slides, k))
                    return true;
                if (gaveUp_) return false;
            }
            size_t i = 0;
            while (i < n && ++pick[i] == count[i])
                pick[i++] = 0;
            if (i == n) return false;
        }
    }

    bool strikeWith(const Position& p, const Position& after, const std::vector<Move>& recolours,
                    int strikes, int slides, int move) {
        const size_t mark = plan_.size();
        plan_.insert(plan_.end(), recolours.begin(), recolours.end());
        plan_.push_back(Move::strike(p.bulb()));
        if (down(move, after, hashOf(after), strikes - 1, slides, Slid{})) return true;
        plan_.resize(mark);
        return false;
    }

    // The search one move further down, the move being the `move`-th tried here.
    bool down(int move, const Position& p, Hash h, int strikes, int slides, Slid last) {
        if (depth_ == at_.size()) at_.push_back(0);
        at_[depth_++] = move;
        const bool found = run(p, h, strikes, slides, last);
        --depth_;
        resuming_ = false;
        return found;
    }

    // Elbows first, as they change the bolt's way, then colour blocks.
    bool trySlides(const Position& p, Hash h, int strikes, int slides, Slid last) {
        const int back = resumeAt() - kSlide;
        for (int pass = 0; pass < (opt_.elbowsOnly ? 1 : 2); ++pass)
            for (int from = 0; from < 81; ++from) {
                const int tile = pass * 81 + from;
                if (tile < back / 81) continue;  // slid to the end before the pause
                const int kind = p.cells[static_cast<size_t>(from)];
                if (!(pass == 0 ? isElbow(kind) : isColour(kind)) || from == last.to) continue;
                if (slideFrom(p, h, from, strikes, slides, tile, tile == back / 81 ? back % 81 : 1))
                    return true;
                if (gaveUp_) return false;
            }
        return false;
    }

    bool slideFrom(const Position& p, Hash h, int from, int strikes, int slides, int tile,
                   int first) {
        const int kind = p.cells[static_cast<size_t>(from)];
        const stagegame::SlideTree reach = stagegame::slideTree(p.cells, from);
        for (int i = std::max(first, 1); i < reach.count; ++i) {
            const int to = reach.order[static_cast<size_t>(i)];
            if (isColour(kind) && !opt_.anyTarget && !besideOrb(p, to % 9, to / 9)) continue;
            Position q = p;
            rules::moveTile(q.cells, {from % 9, from / 9}, {to % 9, to / 9});
            Hash g = h;
            g.flip(static_cast<size_t>(from), kind);
            g.flip(static_cast<size_t>(to), kind);
            plan_.push_back(Move::slide(from, to));
            if (down(kSlide + tile * 81 + i, q, g, strikes, slides - 1, Slid{from, to}))
                return true;
            plan_.pop_back();
            if (gaveUp_) return false;
        }
        return false;
    }

    const Options& opt_;
    Table table_;
    Bound bound_;
    SlideBound slides_;
    std::vector<Move> plan_;
    long long nodeLimit_, stepLimit_;
    long long nodes_ = 0, nextAskNodes_ = 64, nextAskSteps_ = 4096;
    static constexpr long long kNone = std::numeric_limits<long long>::max();
    long long pauseNodes_ = kNone, pauseSteps_ = kNone;
    bool gaveUp_ = false, stopped_ = false, paused_ = false;
    // The way down: the move tried at each level above the position being searched; at a
    // pause, the way to the position it paused at, and whether the search is going back there.
    std::vector<int> at_, resume_;
    size_t depth_ = 0;
    bool resuming_ = false;
};

// The ways of the slides of a plan, found by playing it from the start on the model.
void addPaths(const Position& start, std::vector<Move>& plan) {
    stagegame::Position p = start.stage(static_cast<int>(plan.size()));
    for (Move& m : plan) {
        if (m.kind == Move::Slide) m.path = stagegame::slideTree(p.cells, m.from).pathTo(m.to);
        p = stagegame::apply(p, m);
    }
}

}  // namespace

bool Position::empty() const {
    return std::all_of(cells.begin(), cells.end(), [](int8_t c) { return c == 0; });
}

Position Position::of(const StageFile& stage) {
    return of(stagegame::Position::of(stage));
}

// The one place the search's compact position and the model's meet.
Position Position::of(const stagegame::Position& p) {
    return of(p.cells, p.bulb);
}

Position Position::of(const rules::Cells& cells, rules::Bulb bulb) {
    Position c;
    c.cells = cells;
    c.side = static_cast<int8_t>(bulb.side);
    c.col = static_cast<int8_t>(bulb.col);
    c.row = static_cast<int8_t>(bulb.row);
    return c;
}

stagegame::Position Position::stage(int strikesLeft) const {
    return {cells, bulb(), strikesLeft};
}

Position strike(const Position& from, std::vector<int>* orbsCrossed) {
    const stagegame::Struck s = stagegame::strikeOut(from.cells, from.bulb(), orbsCrossed);
    return Position::of(s.cells, s.bulb);
}

bool hopeless(const Position& p, bool recolour) {
    std::array<bool, tiles::kColours> blocks{}, orbs{};
    bool anyOrb = false;
    for (int16_t c : p.cells) {
        if (isColour(c)) blocks[static_cast<size_t>(tiles::colourOf(c))] = true;
        if (isOrb(c)) orbs[static_cast<size_t>(tiles::colourOf(c))] = anyOrb = true;
    }
    // Only an orb bursts a colour block, and no move makes an orb; one that cannot be pressed
    // keeps its colour.
    for (size_t c = 0; c < blocks.size(); ++c)
        if (blocks[c] && !(recolour ? anyOrb : orbs[c])) return true;
    return false;
}

Result solve(const Position& start, const Options& options) {
    Session session(start, options);
    session.run();
    return session.result();
}

struct Session::Impl {
    Impl(const Position& s, const Options& o) : start(s), options(o) {}

    bool runStart();
    bool runPlain();
    bool runDeepening();

    const Position start;
    const Options options;  // the search keeps a reference
    std::unique_ptr<Search> search;
    Result r;
    enum class Phase { Start, Search, Done } phase = Phase::Start;
    // Where the search stands: the lower bound of the strikes, the allowance of slides and the
    // strikes being searched, the fewest found so far (when deepening).
    int from = 0, slides = 0, n = 0, best = 0;
};

Session::Session(const Position& start, const Options& options)
    : impl_(std::make_unique<Impl>(start, options)) {
    Impl& s = *impl_;
    s.r.outcome = Outcome::NoSolution;
    s.r.provenSlides = options.slides;
    s.phase = Impl::Phase::Done;
    if (start.empty()) {
        s.r.outcome = Outcome::Solved;
        return;
    }
    if (hopeless(start, options.recolour)) return;
    s.search = std::make_unique<Search>(start, s.options);
    if (!s.search->ok()) {
        s.r = Result{};
        return;
    }
    s.r.tableBytes = s.search->tableBytes();
    s.r.provenSlides = -1;
    s.phase = Impl::Phase::Start;
}

Session::~Session() = default;

bool Session::run(long long nodes, long long steps) {
    Impl& s = *impl_;
    if (s.phase == Impl::Phase::Done) return true;
    s.search->resume(nodes, steps);
    if (!s.runStart()) return false;
    const bool over = s.options.deepen && !s.options.fewestSlides ? s.runDeepening() : s.runPlain();
    if (!over) return false;
    s.r.nodes = s.search->nodes();
    s.r.steps = s.search->steps();
    s.phase = Impl::Phase::Done;
    return true;
}

// No solution needs fewer strikes than the relaxed problem; a pause in working that out asks
// it again next time (the bound remembers what it had learnt).
bool Session::Impl::runStart() {
    if (phase != Phase::Start) return true;
    from = search->bound().lowest(options.maxStrikes);
    if (search->paused()) return false;
    phase = Phase::Search;
    slides = options.fewestSlides || options.deepen ? 0 : options.slides;
    n = std::max(from, 1);
    return true;
}

// One search for every number of slides: what it refutes with fewer slides stays refuted.
bool Session::Impl::runPlain() {
    for (; from > 0 && slides <= options.slides; ++slides, n = std::max(from, 1))
        for (; n <= options.maxStrikes; ++n) {
            if (search->runFrom(start, n, slides)) {
                r.outcome = Outcome::Solved;
                r.strikes = n;
                r.provenSlides = slides;
                r.moves = search->plan();
                addPaths(start, r.moves);
                return true;
            }
            if (search->paused()) return false;
            if (search->gaveUp()) {
                r.outcome = Outcome::GaveUp;
                return true;
            }
        }
    r.provenSlides = options.slides;
    return true;
}

// The fewest strikes within options.slides, one allowance of slides after another from none:
// with each further slide only fewer strikes than the best found are searched for, so a
// solution found with fewer slides is kept when a larger allowance runs out of the limits.
// The table carries what each allowance refuted to the next.
bool Session::Impl::runDeepening() {
    for (; from > 0 && slides <= options.slides; ++slides, n = std::max(from, 1)) {
        for (; n <= (best ? best - 1 : options.maxStrikes); ++n) {
            if (search->runFrom(start, n, slides)) {
                best = n;
                r.moves = search->plan();
                search->allowMore(options.limits.nodesAfterFound, options.limits.stepsAfterFound);
                break;
            }
            if (search->paused()) return false;
            if (search->gaveUp()) {
                r.outcome = best ? Outcome::Found : Outcome::GaveUp;
                r.strikes = best;
                if (best) addPaths(start, r.moves);
                return true;
            }
        }
        r.provenSlides = slides;
        // No solution has fewer strikes than the relaxed problem, with any slides.
        if (best == from) break;
    }
    r.provenSlides = options.slides;
    if (best) {
        r.outcome = Outcome::Solved;
        r.strikes = best;
        addPaths(start, r.moves);
    }
    return true;
}

bool Session::done() const {
    return impl_->phase == Impl::Phase::Done;
}

const Result& Session::result() const {
    return impl_->r;
}

int Session::slides() const {
    return impl_->slides;
}

long long Session::nodes() const {
    return impl_->search ? impl_->search->nodes() : 0;
}

long long Session::steps() const {
    return impl_->search ? impl_->search->allSteps() : 0;
}

Options hintOptions(int strikesLeft) {
    Options o;
    o.maxStrikes = strikesLeft;
    o.slides = 8;
    o.fewestSlides = true;
    o.tableBits = 18;
    // Positions searched and steps of the slide bound's walks, in all.
    o.limits.nodes = 300'000;
    o.limits.steps = 3'000'000;
    return o;
}

int strikeBound(const Position& start, int maxStrikes) {
    return Bound(start).lowest(maxStrikes);
}

}  // namespace korvane::solver
