#include "Solver.h"

#include <algorithm>
#include <sstream>
#include <unordered_map>

#include "StageText.h"
#include "core/Layout.h"

namespace korvane::stagetool {

using namespace board;

namespace {

bool besideOrb(const Position& p, int x, int y) {
    for (int dy = -1; dy <= 1; ++dy)
        for (int dx = -1; dx <= 1; ++dx)
            if ((dx || dy) && onBoard(x + dx, y + dy) && isOrb(p.at(x + dx, y + dy))) return true;
    return false;
}

const char* colourName(int orb) {
    return orb == kRedOrb ? "red" : orb == kGreenOrb ? "green" : "blue";
}

// A searched position: the board, the lit bulb and the slides still allowed.
struct Key {
    std::array<int8_t, 85> v{};
    bool operator==(const Key&) const = default;
};
struct KeyHash {
    size_t operator()(const Key& k) const {
        uint64_t h = 1469598103934665603ull;
        for (int8_t c : k.v)
            h = (h ^ static_cast<uint8_t>(c)) * 1099511628211ull;
        return static_cast<size_t>(h);
    }
};

class Search {
  public:
    explicit Search(const SolveOptions& o) : opt_(o) {}

    bool run(const Position& p, int strikes, int slides, std::vector<Action>& plan) {
        if (p.empty()) return true;
        if (strikes == 0) return false;
        if (++nodes_ > opt_.nodeLimit) {
            gaveUp_ = true;
            return false;
        }
        if (slides == 0 && stuck(p)) return false;
        const Key key = keyOf(p, slides);
        auto it = failed_.find(key);
        if (it != failed_.end() && it->second >= strikes) return false;

        if (tryStrikes(p, strikes, slides, plan)) return true;
        if (slides > 0 && trySlides(p, strikes, slides, plan)) return true;
        if (!gaveUp_) {
            int& f = failed_[key];
            f = std::max(f, strikes);
        }
        return false;
    }

    bool gaveUp() const { return gaveUp_; }

  private:
    static Key keyOf(const Position& p, int slides) {
        Key k;
        std::copy(p.cells.begin(), p.cells.end(), k.v.begin());
        k.v[81] = p.side;
        k.v[82] = p.col;
        k.v[83] = p.row;
        k.v[84] = static_cast<int8_t>(slides);
        return k;
    }

    // Without slides, a colour block that touches no orb stays for ever.
    static bool stuck(const Position& p) {
        for (int y = 0; y < 9; ++y)
            for (int x = 0; x < 9; ++x)
                if (isColour(p.at(x, y)) && !besideOrb(p, x, y)) return true;
        return false;
    }

    bool tryStrikes(const Position& p, int strikes, int slides, std::vector<Action>& plan) {
        std::vector<int> orbs;
        strike(p, &orbs);
        // Each orb the bolt reaches may be given any colour first.
        std::vector<Key> seen;
        const size_t n = orbs.size();
        size_t combos = 1;
        if (opt_.recolour)
            for (size_t i = 0; i < n; ++i)
                combos *= 3;
        for (size_t c = 0; c < combos; ++c) {
            Position q = p;
            size_t code = c;
            std::vector<Action> recolours;
            for (size_t i = 0; i < n && opt_.recolour; ++i) {
                const int want = kRedOrb + static_cast<int>(code % 3);
                code /= 3;
                const int now = q.cells[static_cast<size_t>(orbs[i])];
                if (want != now) {
                    Action a{Action::Recolour, {}, orbs[i], presses(now, want), 0, 0};
                    recolours.push_back(a);
                    q.cells[static_cast<size_t>(orbs[i])] = static_cast<int16_t>(want);
                }
            }
            const Position after = strike(q);
            const Key k = keyOf(after, 0);
            if (std::find(seen.begin(), seen.end(), k) != seen.end()) continue;
            seen.push_back(k);
            const size_t mark = plan.size();
            plan.insert(plan.end(), recolours.begin(), recolours.end());
            plan.push_back(
                Action{Action::Strike, {}, 0, 0, p.side, bulbIndex(p.side, p.col, p.row)});
            if (run(after, strikes - 1, slides, plan)) return true;
            plan.resize(mark);
            if (gaveUp_) return false;
        }
        return false;
    }

    bool trySlides(const Position& p, int strikes, int slides, std::vector<Action>& plan) {
        for (int from = 0; from < 81; ++from) {
            const int kind = p.cells[static_cast<size_t>(from)];
            if (!isDraggable(kind) || (opt_.elbowsOnly && isColour(kind))) continue;
            const SlideTree tree = slideTree(p, from);
            for (size_t qi = 1; qi < tree.order.size(); ++qi) {
                const int to = tree.order[qi];
                if (isColour(kind) && !opt_.anyTarget && !besideOrb(p, to % 9, to / 9)) continue;
                Position q = p;
                q.cells[static_cast<size_t>(to)] = static_cast<int16_t>(kind);
                q.cells[static_cast<size_t>(from)] = 0;
                Action a{Action::Slide, tree.pathTo(to), 0, 0, 0, 0};
                plan.push_back(a);
                if (run(q, strikes, slides - 1, plan)) return true;
                plan.pop_back();
                if (gaveUp_) return false;
            }
        }
        return false;
    }

    const SolveOptions& opt_;
    long long nodes_ = 0;
    bool gaveUp_ = false;
    std::unordered_map<Key, int, KeyHash> failed_;
};

}  // namespace

// The search behind strikeBound: what is left is a set of orbs and a count of each elbow.
class Bound {
  public:
    explicit Bound(const Position& p) {
        for (int i = 0; i < 81; ++i) {
            const int k = p.cells[static_cast<size_t>(i)];
            if (isOrb(k)) {
                orbAt_[static_cast<size_t>(i)] = static_cast<int>(orbs_.size());
                orbs_.push_back(i);
            } else if (isElbow(k)) {
                ++start_.elbows[static_cast<size_t>(k - kElbowTopLeft)];
            }
        }
        start_.orbs = orbs_.empty() ? 0 : (uint32_t{1} << orbs_.size()) - 1;
        start_.side = p.side;
        start_.col = p.col;
        start_.row = p.row;
    }

    int run(int maxStrikes) {
        if (orbs_.size() > 24 || std::any_of(start_.elbows.begin(), start_.elbows.end(),
                                             [](int8_t e) { return e > 15; }))
            return 0;
        for (int n = 0; n <= maxStrikes; ++n)
            if (clears(start_, n)) return n;
        return 0;
    }

  private:
    struct State {
        uint32_t orbs = 0;
        std::array<int8_t, 4> elbows{};
        int8_t side = 0, col = 0, row = 0;
        bool operator==(const State&) const = default;
        bool done() const {
            return orbs == 0 &&
                   std::all_of(elbows.begin(), elbows.end(), [](int8_t e) { return e == 0; });
        }
        uint64_t key() const {
            uint64_t k = orbs;
            for (int8_t e : elbows)
                k = k * 16 + static_cast<uint64_t>(e);
            return ((k * 4 + static_cast<uint64_t>(side)) * 16 + static_cast<uint64_t>(col)) * 16 +
                   static_cast<uint64_t>(row);
        }
    };

    bool clears(const State& s, int strikes) {
        if (s.done()) return true;
        if (strikes == 0) return false;
        auto it = failed_.find(s.key());
        if (it != failed_.end() && it->second >= strikes) return false;
        std::vector<State> next;
        std::array<bool, 81> placed{};
        walk(s, s, s.col, s.row, s.side, placed, next);
        for (const State& n : next)
            if (clears(n, strikes - 1)) return true;
        int& f = failed_[s.key()];
        f = std::max(f, strikes);
        return false;
    }

    // One leg from (x, y) travelling as `side` says, trying an elbow in every free cell on it.
    void walk(const State& before, State now, int x, int y, int side, std::array<bool, 81>& placed,
              std::vector<State>& out) {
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
                const size_t e = static_cast<size_t>(elbow - kElbowTopLeft);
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
        if (std::find(out.begin(), out.end(), now) == out.end()) out.push_back(now);
    }

    std::array<int, 81> orbAt_ = [] {
        std::array<int, 81> a;
        a.fill(-1);
        return a;
    }();
    std::vector<int> orbs_;
    State start_;
    std::unordered_map<uint64_t, int> failed_;
};

bool Position::empty() const {
    return std::all_of(cells.begin(), cells.end(), [](int8_t c) { return c == 0; });
}

Position Position::of(const StageFile& stage) {
    Position p;
    for (size_t i = 0; i < 81; ++i)
        p.cells[i] = stage.values[i];
    p.side = static_cast<int8_t>(stage.values[StageFile::kBulbSide]);
    p.col = static_cast<int8_t>(stage.values[StageFile::kBulbCol]);
    p.row = static_cast<int8_t>(stage.values[StageFile::kBulbRow]);
    return p;
}

SlideTree slideTree(const Position& p, int from) {
    SlideTree t;
    t.parent.fill(-2);
    t.parent[static_cast<size_t>(from)] = -1;
    t.order.push_back(from);
    for (size_t i = 0; i < t.order.size(); ++i) {
        const int c = t.order[i];
        const rules::Cell held{c % 9, c / 9};
        // The pointer one cell away, across or up and down: the game's own slide decides.
        static constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
        for (const auto& s : kSteps) {
            const rules::Cell towards{held.col + s[0], held.row + s[1]};
            if (!onBoard(towards.col, towards.row)) continue;
            const int n = 9 * towards.row + towards.col;
            if (t.parent[static_cast<size_t>(n)] != -2 ||
                rules::slide(p.cells, held, towards) != towards)
                continue;
            t.parent[static_cast<size_t>(n)] = c;
            t.order.push_back(n);
        }
    }
    return t;
}

std::vector<int> SlideTree::pathTo(int to) const {
    std::vector<int> path;
    if (to < 0 || to >= 81 || parent[static_cast<size_t>(to)] == -2) return path;
    for (int c = to; c != -1; c = parent[static_cast<size_t>(c)])
        path.push_back(c);
    std::reverse(path.begin(), path.end());
    return path;
}

Position strike(const Position& from, std::vector<int>* orbsCrossed) {
    const rules::Trace t = rules::strike(from.cells, from.bulb());
    Position p = from;
    // Every burst has played out by the next move.
    for (size_t i = 0; i < p.cells.size(); ++i)
        p.cells[i] = isBursting(t.board[i]) ? int16_t{0} : t.board[i];
    p.side = static_cast<int8_t>(t.exit.side);
    p.col = static_cast<int8_t>(t.exit.col);
    p.row = static_cast<int8_t>(t.exit.row);
    if (orbsCrossed)
        for (const rules::OrbBurst& o : t.orbs)
            orbsCrossed->push_back(rules::cellIndex(o.col, o.row));
    return p;
}

int presses(int from, int to) {
    int n = 0;
    for (int orb = from; orb != to && n < 3; orb = nextOrb(orb))
        ++n;
    return n;
}

SolveResult solve(const Position& start, const SolveOptions& options) {
    SolveResult r;
    Search search(options);
    for (int n = 1; n <= options.maxStrikes; ++n) {
        std::vector<Action> plan;
        if (search.run(start, n, options.slides, plan)) {
            r.found = true;
            r.strikes = n;
            r.plan = plan;
            return r;
        }
        if (search.gaveUp()) {
            r.gaveUp = true;
            return r;
        }
    }
    return r;
}

int strikeBound(const Position& start, int maxStrikes) {
    return Bound(start).run(maxStrikes);
}

std::string describe(const Position& start, const std::vector<Action>& plan) {
    std::ostringstream out;
    Position p = start;
    auto cell = [](int i) { return std::to_string(i % 9) + "," + std::to_string(i / 9); };
    for (const Action& a : plan) {
        switch (a.kind) {
            case Action::Slide: {
                const int kind = p.cells[static_cast<size_t>(a.path.front())];
                out << "slide " << cell(a.path.front()) << " " << cell(a.path.back()) << "\n";
                p.cells[static_cast<size_t>(a.path.back())] = static_cast<int16_t>(kind);
                p.cells[static_cast<size_t>(a.path.front())] = 0;
                break;
            }
            case Action::Recolour: {
                int16_t& c = p.cells[static_cast<size_t>(a.cell)];
                for (int i = 0; i < a.presses; ++i)
                    c = static_cast<int16_t>(nextOrb(c));
                out << "colour " << cell(a.cell) << " " << colourName(c) << "\n";
                break;
            }
            case Action::Strike:
                out << "strike\n";
                p = strike(p);
                break;
        }
    }
    return out.str();
}

std::string script(const std::vector<Action>& plan) {
    std::ostringstream out;
    auto centre = [](int cell) {
        return std::to_string(cellX(cell % 9) + 15) + " " + std::to_string(cellY(cell / 9) + 15);
    };
    for (const Action& a : plan) {
        switch (a.kind) {
            case Action::Slide:
                out << "down " << centre(a.path.front()) << "\n";
                for (size_t i = 1; i < a.path.size(); ++i)
                    out << "move " << centre(a.path[i]) << "\n";
                out << "up " << centre(a.path.back()) << "\n";
                break;
            case Action::Recolour:
                for (int i = 0; i < a.presses; ++i)
                    out << "click " << centre(a.cell) << "\n";
                break;
            case Action::Strike: {
                // The middle of the part of the lit bulb that takes a press.
                const Rect r = bulbHitRect(a.side, a.index);
                const int X = r.x + r.w / 2, Y = r.y + r.h / 2;
                out << "click " << X << " " << Y << "\nwait 600\n";
                break;
            }
        }
    }
    return out.str();
}

}  // namespace korvane::stagetool
