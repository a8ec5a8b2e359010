/*
 * Models the stage game as positions and moves. A Position comes from a stage file. refusal tells
 * whether a move can be made, and apply makes it. Moves come from the Move factories or from
 * parse, which reads the words, fills in presses or the lit bulb, checks the move with refusal and
 * attaches a slide's way from slideTree. slideTree is a breadth-first search over neighbouring
 * cells that rules::slide lets the tile enter. History keeps positions for taking moves back, and
 * Plan replays a move list so the move for the current position can be looked up.
 */
#include "core/StageGame.h"

#include <algorithm>
#include <charconv>

#include "core/Layout.h"

namespace korvane::stagegame {

using namespace board;

namespace {

// Cell 23 is "5,2": the column is the remainder and the row the quotient.
std::string cellText(int cell) {
    return std::to_string(cell % kSize) + "," + std::to_string(cell / kSize);
}

bool onBoardCell(int cell) {
    return cell >= 0 && cell < kSize * kSize;
}

rules::Cell cellOf(int cell) {
    return {cell % kSize, cell / kSize};
}

// "X,Y" with both 0..8.
bool readCell(std::string_view s, int& cell) {
    const size_t comma = s.find(',');
    if (comma == std::string_view::npos) return false;
    int x = -1, y = -1;
    const auto rx = std::from_chars(s.data(), s.data() + comma, x);
    const auto ry = std::from_chars(s.data() + comma + 1, s.data() + s.size(), y);
    if (rx.ec != std::errc() || rx.ptr != s.data() + comma || ry.ec != std::errc() ||
        ry.ptr != s.data() + s.size() || !onBoard(x, y))
        return false;
    cell = cellIndex(x, y);
    return true;
}

// Runs of blanks give no empty words: "  slide 1,2\t3,4\n" gives three words.
std::vector<std::string_view> words(std::string_view s) {
    std::vector<std::string_view> out;
    size_t i = 0;
    auto blank = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (i < s.size()) {
        while (i < s.size() && blank(s[i]))
            ++i;
        size_t j = i;
        while (j < s.size() && !blank(s[j]))
            ++j;
        if (j > i) out.push_back(s.substr(i, j - i));
        i = j;
    }
    return out;
}

// Only a bulb on one of the four sides with an index inside the board's width is lit; any other
// values from the file mean no lit bulb.
bool bulbLive(const rules::Bulb& b) {
    const int index = bulbIndex(b.side, b.col, b.row);
    return b.side >= kTop && b.side <= kLeft && index >= 0 && index < kSize;
}

}  // namespace

Position Position::of(const StageFile& stage) {
    Position p;
    for (size_t i = 0; i < p.cells.size(); ++i) {
        const int16_t v = stage.values[i];
        // Only the kinds become tiles; anything else in the file is empty ground.
        p.cells[i] = isSettled(v) ? v : int16_t{0};
    }
    p.bulb = {stage.values[StageFile::kBulbSide], stage.values[StageFile::kBulbCol],
              stage.values[StageFile::kBulbRow]};
    // A negative count in the file reads as 0, e.g. -3 gives 0.
    p.strikesLeft = std::max<int>(0, stage.values[StageFile::kStrikes]);
    return p;
}

Move Move::slide(int from, int to) {
    Move m;
    m.kind = Slide;
    m.from = from;
    m.to = to;
    return m;
}

Move Move::recolour(int cell, int presses) {
    Move m;
    m.kind = Recolour;
    m.cell = cell;
    m.presses = presses;
    return m;
}

Move Move::strike(rules::Bulb lit) {
    Move m;
    m.kind = Strike;
    m.side = lit.side;
    // The bulb is kept as side and index, the same pair refusal compares.
    m.index = bulbIndex(lit.side, lit.col, lit.row);
    return m;
}

SlideTree slideTree(const rules::Cells& cells, int from) {
    SlideTree t;
    // -2 marks cells not yet reached, and the root gets -1 so pathTo's walk ends there.
    t.parent.fill(-2);
    // An off-board start leaves count 0 and every parent -2, so nothing is reached.
    if (!onBoardCell(from)) return t;
    t.parent[static_cast<size_t>(from)] = -1;
    t.order[0] = static_cast<int8_t>(from);
    t.count = 1;
    // The pointer one cell away, across or up and down: the game's own slide decides.
    static constexpr int kSteps[4][2] = {{1, 0}, {-1, 0}, {0, 1}, {0, -1}};
    // `order` is also the queue: the loop runs while count grows, so cells are taken in order of
    // distance and each parent is one step nearer the start.
    for (int i = 0; i < t.count; ++i) {
        const int c = t.order[static_cast<size_t>(i)];
        const rules::Cell held = cellOf(c);
        for (const auto& s : kSteps) {
            const rules::Cell towards{held.col + s[0], held.row + s[1]};
            if (!onBoard(towards.col, towards.row)) continue;
            const int n = cellIndex(towards.col, towards.row);
            // A neighbour joins only if it is unseen and rules::slide from the held cell ends
            // exactly on it.
            if (t.parent[static_cast<size_t>(n)] != -2 ||
                rules::slide(cells, held, towards) != towards)
                continue;
            t.parent[static_cast<size_t>(n)] = static_cast<int8_t>(c);
            t.order[static_cast<size_t>(t.count++)] = static_cast<int8_t>(n);
        }
    }
    return t;
}

bool SlideTree::reaches(int to) const {
    return onBoardCell(to) && parent[static_cast<size_t>(to)] != -2;
}

std::vector<int> SlideTree::pathTo(int to) const {
    std::vector<int> path;
    if (!reaches(to)) return path;
    // Parents are followed back to -1 and then reversed: 0 reached through 1 to 2 gives [0,1,2].
    for (int c = to; c != -1; c = parent[static_cast<size_t>(c)])
        path.push_back(c);
    std::reverse(path.begin(), path.end());
    return path;
}

std::string refusal(const Position& p, const Move& m) {
    switch (m.kind) {
        case Move::Slide: {
            if (!onBoardCell(m.from) || !onBoardCell(m.to)) return "a cell off the board";
            if (!isDraggable(p.at(m.from)))
                return "no block or elbow at " + cellText(m.from) + " to slide";
            const SlideTree t = slideTree(p.cells, m.from);
            // `from` is in its own tree, so it is refused explicitly as a destination.
            if (m.to == m.from || !t.reaches(m.to))
                return "no way through empty cells from " + cellText(m.from) + " to " +
                       cellText(m.to);
            // A way given must be one the tile can take, step by step.
            if (!m.path.empty()) {
                if (m.path.front() != m.from || m.path.back() != m.to) return "a way elsewhere";
                // Each step must be on the board, allowed by rules::slide and exactly one cell
                // across or up and down; 10 to 12 fails, since its distance is 2.
                for (size_t i = 1; i < m.path.size(); ++i) {
                    const int a = m.path[i - 1], b = m.path[i];
                    if (!onBoardCell(b) ||
                        rules::slide(p.cells, cellOf(a), cellOf(b)) != cellOf(b) ||
                        std::abs(a % kSize - b % kSize) + std::abs(a / kSize - b / kSize) != 1)
                        return "a way through a tile from " + cellText(a) + " to " + cellText(b);
                }
            }
            return "";
        }
        case Move::Recolour:
            if (!onBoardCell(m.cell) || !isOrb(p.at(m.cell)))
                return "no orb at " + (onBoardCell(m.cell) ? cellText(m.cell) : "that cell");
            if (m.presses < 1 || m.presses > 2) return "an orb takes 1 or 2 presses to recolour";
            return "";
        case Move::Strike:
            // Checked in order: a cleared stage, then the strikes, then a lit bulb, then whether
            // the move names that bulb.
            if (p.cleared()) return "the stage is already cleared";
            if (p.strikesLeft <= 0) return "no strikes left";
            if (!bulbLive(p.bulb)) return "no lit bulb to press";
            if (m.side != p.bulb.side || m.index != bulbIndex(p.bulb.side, p.bulb.col, p.bulb.row))
                return "that bulb is not lit";
            return "";
    }
    // Reached only by a kind outside the enum.
    return "not a move";
}

Struck strikeOut(const rules::Cells& cells, rules::Bulb lit, std::vector<int>* orbsCrossed) {
    const rules::Trace t = rules::strike(cells, lit);
    Struck s;
    // The bolt's board has its bursts settled, and the bolt's exit becomes the next lit bulb.
    s.cells = rules::settleAll(t.board);
    s.bulb = t.exit;
    // Orbs are appended, so whatever the caller's vector held stays in front.
    if (orbsCrossed)
        for (const rules::OrbBurst& o : t.orbs)
            orbsCrossed->push_back(cellIndex(o.col, o.row));
    return s;
}

// No checks are made here: the move must have passed refusal. A slide uses only from and to, not
// its path. `p` is left as it was.
Position apply(const Position& p, const Move& m) {
    Position q = p;
    switch (m.kind) {
        case Move::Slide:
            rules::moveTile(q.cells, cellOf(m.from), cellOf(m.to));
            break;
        case Move::Recolour:
            // Each press is one rules::recolour, so two presses recolour twice.
            for (int i = 0; i < m.presses; ++i)
                rules::recolour(q.cells, m.cell % kSize, m.cell / kSize);
            break;
        case Move::Strike: {
            const Struck s = strikeOut(q.cells, q.bulb);
            q.cells = s.cells;
            q.bulb = s.bulb;
            --q.strikesLeft;
            break;
        }
    }
    return q;
}

int colourAfter(const Position& p, const Move& m) {
    // Anything but an on-board recolour gives kNoColour, which colourName writes as "".
    if (m.kind != Move::Recolour || !onBoardCell(m.cell)) return tiles::kNoColour;
    int orb = p.at(m.cell);
    for (int i = 0; i < m.presses; ++i)
        orb = nextOrb(orb);
    return tiles::colourOf(orb);
}

int presses(int from, int to) {
    int n = 0;
    // Counts nextOrb steps up to kColours. An equal pair gives 0, and an orb that never reaches
    // `to` gives kColours.
    for (int orb = from; orb != to && n < tiles::kColours; orb = nextOrb(orb))
        ++n;
    return n;
}

std::string format(const Position& p, const Move& m) {
    switch (m.kind) {
        case Move::Slide:
            return "slide " + cellText(m.from) + " " + cellText(m.to);
        case Move::Recolour:
            // The text names the colour the orb ends with, not the presses, and parse turns it
            // back into presses.
            return "colour " + cellText(m.cell) + " " + tiles::colourName(colourAfter(p, m));
        case Move::Strike:
            return "strike";
    }
    return "";
}

Parsed parse(const Position& p, std::string_view text) {
    Parsed r;
    const std::vector<std::string_view> w = words(text);
    if (w.empty()) {
        r.error = "no move";
        return r;
    }
    const std::string verb(w[0]);
    Move m;
    if (verb == "slide") {
        int from = 0, to = 0;
        if (w.size() != 3 || !readCell(w[1], from) || !readCell(w[2], to)) {
            r.error = "write a slide as 'slide X,Y X,Y'";
            return r;
        }
        m = Move::slide(from, to);
    } else if (verb == "colour") {
        int cell = 0, colour = tiles::kNoColour;
        // The colour word is compared only when there are exactly three words. An unknown word
        // leaves kNoColour and is refused below.
        for (int c = 0; w.size() == 3 && c < tiles::kColours; ++c)
            if (w[2] == tiles::colourName(c)) colour = c;
        if (w.size() != 3 || !readCell(w[1], cell) || colour == tiles::kNoColour) {
            r.error = "write a colour as 'colour X,Y red|green|blue'";
            return r;
        }
        // The orb is checked before presses is counted, because the count only means anything
        // between orbs.
        if (!isOrb(p.at(cell))) {
            r.error = "no orb at " + std::string(w[1]);
            return r;
        }
        m = Move::recolour(cell, presses(p.at(cell), tiles::orbOf(colour)));
        // Zero presses means the orb already shows that colour. For example, asking a green orb
        // for green gives this error.
        if (m.presses == 0) {
            r.error = "the orb at " + std::string(w[1]) + " is " + std::string(w[2]) + " already";
            return r;
        }
    } else if (verb == "strike") {
        if (w.size() != 1) {
            r.error = "'strike' takes nothing after it";
            return r;
        }
        // A strike always names the bulb lit now, so refusal can only fail it for a cleared stage,
        // no strikes or no lit bulb.
        m = Move::strike(p.bulb);
    } else {
        r.error = "'" + verb + "' is not slide, colour or strike";
        return r;
    }
    // Every parsed move passes refusal, so a returned move is legal at `p`.
    if (std::string why = refusal(p, m); !why.empty()) {
        r.error = std::move(why);
        return r;
    }
    // The way comes from the breadth-first tree, so it has the fewest steps, and refusal has
    // already shown that `to` is reached.
    if (m.kind == Move::Slide) m.path = slideTree(p.cells, m.from).pathTo(m.to);
    r.move = std::move(m);
    return r;
}

std::optional<Position> History::pop() {
    if (before_.empty()) return std::nullopt;
    Position p = before_.back();
    before_.pop_back();
    return p;
}

// The previous steps are dropped. Moves are applied from the position each starts at, and the
// first illegal one ends the plan with the earlier steps kept.
void Plan::follow(const Position& start, const std::vector<Move>& moves) {
    steps_.clear();
    Position p = start;
    for (const Move& m : moves) {
        if (!legal(p, m)) break;
        steps_.push_back({p, m});
        p = apply(p, m);
    }
}

// The first step whose position equals `now` in cells, bulb and strikes wins, so a position that
// repeats gives its earliest move.
const Move* Plan::next(const Position& now) const {
    for (const Step& s : steps_)
        if (s.before == now) return &s.move;
    return nullptr;
}

}  // namespace korvane::stagegame
