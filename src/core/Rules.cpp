// The bolt's walk, the bursts of orbs, the slide of a held tile, the recolouring of an orb, the
// board's clock, the score, the spawn and the level-up.
#include "core/Rules.h"

#include <algorithm>
#include <limits>

namespace korvane::rules {

using namespace board;

namespace {

// Travelling down, left, up and right, for the sides 0..3 the bolt enters by.
constexpr Travel kTravel[4] = {
    {0, 1, {kElbowTopLeft, kElbowTopRight}, kBottom},
    {-1, 0, {kElbowTopRight, kElbowRightBottom}, kLeft},
    {0, -1, {kElbowRightBottom, kElbowLeftBottom}, kTop},
    {1, 0, {kElbowLeftBottom, kElbowTopLeft}, kRight},
};

// The side the bolt enters the next cell by, for each side it enters a cell by and each code
// in the cell: an elbow open on that edge sends it out by its other open edge, into the next
// cell by the side facing it; anything else lets it pass (-1).
struct TurnTable {
    std::array<std::array<int8_t, tiles::kCount + 1>, 4> next{};
    constexpr TurnTable() {
        for (int side = 0; side < 4; ++side)
            for (int code = 0; code <= tiles::kCount; ++code) {
                int8_t& n = next[static_cast<size_t>(side)][static_cast<size_t>(code)];
                n = -1;
                if (!tiles::isElbow(code)) continue;
                const unsigned edges = tiles::kind(code).edges;
                if (!(edges & tiles::edge(side))) continue;
                for (int out = 0; out < 4; ++out)
                    if (out != side && (edges & tiles::edge(out)))
                        n = static_cast<int8_t>((out + 2) % 4);
            }
    }
};
constexpr TurnTable kTurns;

// Each way of travel names the elbows that turn it, and they are the ones open on its edge.
constexpr bool travelsAgree() {
    for (int side = 0; side < 4; ++side) {
        int open = 0;
        for (int code = 1; code <= tiles::kCount; ++code)
            open += kTurns.next[static_cast<size_t>(side)][static_cast<size_t>(code)] >= 0;
        if (open != 2) return false;
        for (int e : kTravel[side].elbows)
            if (kTurns.next[static_cast<size_t>(side)][static_cast<size_t>(e)] < 0) return false;
    }
    return true;
}
static_assert(travelsAgree(), "the ways of travel name the elbows open on their edge");

int16_t& at(Cells& b, int x, int y) {
    return b[static_cast<size_t>(cellIndex(x, y))];
}

// A cell starts to burst: its settled code becomes the burst code at the first frame.
void burst(Trace& t, int x, int y) {
    int16_t& c = at(t.board, x, y);
    c = static_cast<int16_t>(burstCode(c));
    t.bursts.push_back(cellIndex(x, y));
}

// The orb at (x, y) bursts with the blocks of its colour round it, side or corner, and nothing
// further: the row above left to right, then left and right, then the row below.
void burstOrb(Trace& t, int x, int y) {
    static constexpr int kAround[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {-1, 0},
                                          {1, 0},   {-1, 1}, {0, 1},  {1, 1}};
    OrbBurst ob{x, y, {}};
    const int orb = at(t.board, x, y);
    for (const auto& d : kAround) {
        const int nx = x + d[0], ny = y + d[1];
        if (!onBoard(nx, ny) || orbFor(at(t.board, nx, ny)) != orb) continue;
        ++t.breakCount;
        burst(t, nx, ny);
        ob.blocks.push_back(cellIndex(nx, ny));
    }
    burst(t, x, y);
    t.orbs.push_back(ob);
}

// Runs the leg that starts at (col, row) travelling as `side` says. Returns false when the
// bolt leaves the board; otherwise it turned, and side, col and row start the next leg.
bool runLeg(Trace& t, int& side, int& col, int& row) {
    const Travel& d = travel(side);
    Leg leg{side, col, row, col, row, false, false, static_cast<int>(t.orbs.size()), 0};
    // A leg that starts off the board along its way leaves at once.
    while (onBoard(col, row)) {
        const int code = at(t.board, col, row);
        const int next = turn(side, code);
        if (next >= 0) {
            leg.endCol = col, leg.endRow = row, leg.turns = true;
            burst(t, col, row);
            side = next;
            col += travel(next).dx;
            row += travel(next).dy;
            break;
        }
        if (isOrb(code)) burstOrb(t, col, row);
        col += d.dx;
        row += d.dy;
    }
    if (!leg.turns) leg.endCol = col, leg.endRow = row;
    leg.drawn = leg.endCol != leg.startCol || leg.endRow != leg.startRow;
    leg.orbsEnd = static_cast<int>(t.orbs.size());
    t.legs.push_back(leg);
    return leg.turns;
}

}  // namespace

const Travel& travel(int side) {
    return kTravel[side];
}

int turn(int side, int elbow) {
    if (elbow < 0 || elbow > tiles::kCount) return -1;
    return kTurns.next[static_cast<size_t>(side)][static_cast<size_t>(elbow)];
}

Bulb exitBulb(int side, int x, int y) {
    const Travel& d = travel(side);
    // Along the way it travels the bolt stands at the last cell it passed; across, it stays.
    if (d.dx == 0) return {d.exitSide, x, d.dy > 0 ? kSize - 1 : 0};
    return {d.exitSide, d.dx > 0 ? kSize - 1 : 0, y};
}

Trace strike(const Cells& board, Bulb lit) {
    Trace t;
    t.board = board;
    t.exit = lit;
    int side = lit.side, col = lit.col, row = lit.row;
    if (side < kTop || side > kLeft) return t;
    // The line the bolt runs along must cross the board; only a stage file can say otherwise,
    // and then the bolt goes nowhere. An elbow always leaves the next line on the board.
    const bool vertical = travel(side).dx == 0;
    const int across = vertical ? col : row;
    if (across < 0 || across >= kSize) return t;
    // Every turn bursts its elbow, so the walk ends.
    while (runLeg(t, side, col, row)) {
    }
    t.leaves = true;
    t.exit = exitBulb(side, col, row);
    return t;
}

Cell slide(const Cells& board, Cell held, Cell pointer) {
    auto free = [&](int x, int y) { return isFree(board[static_cast<size_t>(cellIndex(x, y))]); };
    Cell c = held;
    if (pointer.col > c.col && free(c.col + 1, c.row))
        ++c.col;
    else if (pointer.col < c.col && free(c.col - 1, c.row))
        --c.col;
    if (pointer.row > c.row && free(c.col, c.row + 1))
        ++c.row;
    else if (pointer.row < c.row && free(c.col, c.row - 1))
        --c.row;
    return c;
}

void moveTile(Cells& board, Cell from, Cell to) {
    if (from == to) return;
    at(board, to.col, to.row) = at(board, from.col, from.row);
    at(board, from.col, from.row) = 0;
}

int recolour(Cells& board, int x, int y) {
    int16_t& c = at(board, x, y);
    c = static_cast<int16_t>(nextOrb(c));
    return c;
}

namespace {

// The board has filled up: every settled block starts to burst, in visiting order.
void burstAllSettled(TickResult& r, TickStep& s) {
    s.fillsBoard = true;
    s.fullBegin = static_cast<int>(r.fullBursts.size());
    for (int i = 0; i < kSize * kSize; ++i) {
        int16_t& c = r.board[static_cast<size_t>(i)];
        if (!isSettled(c)) continue;
        c = static_cast<int16_t>(burstCode(c));
        r.fullBursts.push_back(i);
    }
    s.fullEnd = static_cast<int>(r.fullBursts.size());
    r.clock.gameOver = true;
}

}  // namespace

TickResult tick(const Cells& board, Clock clock) {
    TickResult r;
    r.board = board;
    r.clock = clock;
    for (int i = 0; i < kSize * kSize; ++i) {
        int16_t& c = r.board[static_cast<size_t>(i)];
        if (!isAppearing(c) && !isBursting(c)) continue;
        const int fill = static_cast<int>(r.fullBursts.size());
        TickStep s{i, c, codeFrame(c) == 1, false, false, false, fill, fill};
        if (!s.ends) {
            --c;
        } else if (isAppearing(c)) {
            c = static_cast<int16_t>(codeKind(c));
            // Cells visited after this one in the same tick already see the board full.
            if (++r.clock.blockCount >= kSize * kSize) burstAllSettled(r, s);
        } else {
            c = 0;
            --r.clock.blockCount;
            s.showsRanking = r.clock.gameOver && !r.clock.stageGame;
            // The stage is cleared by the burst that takes the count to nought; the rest of
            // the board is the next stage's business.
            if (r.clock.blockCount == 0 && r.clock.stageGame) {
                s.clearsStage = r.cleared = true;
                r.steps.push_back(s);
                return r;
            }
        }
        r.steps.push_back(s);
    }
    return r;
}

bool animates(const Cells& board) {
    return std::any_of(board.begin(), board.end(),
                       [](int16_t c) { return isAppearing(c) || isBursting(c); });
}

int countBlocks(const Cells& board) {
    return static_cast<int>(std::count_if(board.begin(), board.end(),
                                          [](int16_t c) { return isSettled(c) || isBursting(c); }));
}

bool isClear(const Cells& board) {
    return std::all_of(board.begin(), board.end(), [](int16_t c) { return c == 0; });
}

Cells settleAll(const Cells& board) {
    // With nothing appearing no block can settle, so the board cannot fill: each burst simply
    // plays out to empty ground. That is every board a strike leaves, and the common case.
    if (std::none_of(board.begin(), board.end(), [](int16_t c) { return isAppearing(c); })) {
        Cells out = board;
        for (int16_t& c : out)
            if (isBursting(c)) c = 0;
        return out;
    }
    TickResult r;
    r.board = board;
    r.clock.blockCount = countBlocks(board);
    // Every block appears and bursts in five ticks each, and a full board bursts only once.
    while (animates(r.board))
        r = tick(r.board, r.clock);
    return r.board;
}

int32_t scoreAfterStrike(int32_t score, int32_t breakCount) {
    const int64_t points = static_cast<int64_t>(breakCount) * breakCount * breakCount;
    const int64_t total = static_cast<int64_t>(score) + points;
    return static_cast<int32_t>(std::min<int64_t>(total, std::numeric_limits<int32_t>::max()));
}

int spawnCell(const Cells& board, int x, int y) {
    for (int tried = 0; tried < kSize * kSize; ++tried) {
        if (isFree(board[static_cast<size_t>(cellIndex(x, y))])) return cellIndex(x, y);
        if (++x >= kSize) {
            x = 0;
            if (++y >= kSize) y = 0;
        }
    }
    return -1;
}

int spawnChoices(int spawnCount) {
    return spawnCount == 0 ? 4 : 3;
}

int spawnKind(int spawnCount, int draw) {
    if (spawnCount == 0) return kElbowTopLeft + draw;
    if (spawnCount == 4) return kRedOrb + draw;
    return kRed + draw;
}

LevelUp levelUp(int level, int interval) {
    // A level timer started again after the last level-up (by "No") cannot push the interval
    // below zero or the level past 51.
    LevelUp l{std::min(51, level + 1), std::max(0, interval - 100), false};
    l.stops = l.level > 50;
    return l;
}

}  // namespace korvane::rules
