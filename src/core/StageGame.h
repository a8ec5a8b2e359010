// The stage game as positions and moves, apart from any drawing or timer: a position (the cells
// with every block settled, the lit bulb, the strikes left), the three moves a player makes
// (slide a tile, press an orb, press the lit bulb), whether a move can be made and what it
// leaves, one text form of a move, the moves taken back and the plan a hint follows. The game
// window, the hint, the solver and the stage tool all play on this model, with the rules of
// Rules.h.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "core/Rules.h"
#include "core/StageFile.h"

namespace korvane::stagegame {

// A position between moves: every cell settled (empty or a kind), the lit bulb, strikes left.
struct Position {
    rules::Cells cells{};
    rules::Bulb bulb;
    int strikesLeft = 0;

    bool operator==(const Position&) const = default;
    int16_t at(int cell) const { return cells[static_cast<size_t>(cell)]; }
    // No block is left: the stage is cleared.
    bool cleared() const { return rules::isClear(cells); }
    // A stage's start, as the game reads its file: anything but a kind is empty ground, and the
    // strikes are never fewer than none.
    static Position of(const StageFile& stage);
};

// One move. Cells are 9y + x.
struct Move {
    enum Kind { Slide, Recolour, Strike } kind = Strike;
    int from = 0, to = 0;     // Slide: the tile's cell and where it ends
    std::vector<int> path;    // Slide: the cells it passes, `from` and `to` included
    int cell = 0;             // Recolour: the orb
    int presses = 0;          // Recolour: how many presses (1 or 2)
    int side = 0, index = 0;  // Strike: the lit bulb pressed (its side and its index on it)

    bool operator==(const Move&) const = default;
    static Move slide(int from, int to);
    static Move recolour(int cell, int presses);
    // A press on the lit bulb `lit`.
    static Move strike(rules::Bulb lit);
};

// Every cell a tile at `from` can slide to through empty cells, nearest first (`from` itself
// leads), and the way to each: the pointer moved one cell at a time, across or up and down, as
// the game's own slide takes it. Nothing is allocated, so the search can ask it freely.
struct SlideTree {
    std::array<int8_t, 81> order{};  // cells in the order they are reached; `count` of them
    int count = 0;
    std::array<int8_t, 81> parent{};  // the cell each was reached from; -1 for `from`, -2 never
    bool reaches(int to) const;
    // The cells a tile passes from `from` to `to`, both included; empty if `to` is out of reach.
    std::vector<int> pathTo(int to) const;
};
SlideTree slideTree(const rules::Cells& cells, int from);

// Why `m` cannot be made from `p`, as one line, or "" when it can.
std::string refusal(const Position& p, const Move& m);
inline bool legal(const Position& p, const Move& m) {
    return refusal(p, m).empty();
}

// What a strike leaves once its bursts have ended: the cells and the lit bulb.
struct Struck {
    rules::Cells cells{};
    rules::Bulb bulb;
};
// The strike from `lit` on `cells`, every burst played out as the board's clock plays it.
// `orbsCrossed`, if given, receives the orbs the bolt reaches, in order, as 9y + x.
Struck strikeOut(const rules::Cells& cells, rules::Bulb lit,
                 std::vector<int>* orbsCrossed = nullptr);

// The position after a legal move: the tile moved, the orb pressed, or the bolt struck with
// its bursts ended and one strike fewer left.
Position apply(const Position& p, const Move& m);

// The colour (0..2) the orb of a recolour shows once it is made from `p`.
int colourAfter(const Position& p, const Move& m);
// How many presses turn the orb `from` into the orb `to`.
int presses(int from, int to);

// The text form of a move made from `p`: "slide X,Y X,Y", "colour X,Y red|green|blue" (the
// colour the orb ends with) or "strike".
std::string format(const Position& p, const Move& m);

// A move read from its text form at `p`, with its way, presses or bulb filled in from the
// position; or why it cannot be read or made there.
struct Parsed {
    std::optional<Move> move;
    std::string error;
};
Parsed parse(const Position& p, std::string_view text);

// The positions before the moves made so far, to take them back one at a time.
class History {
  public:
    void push(const Position& before) { before_.push_back(before); }
    // The position before the last move, which is forgotten; nothing if there was no move.
    std::optional<Position> pop();
    void clear() { before_.clear(); }
    size_t size() const { return before_.size(); }
    bool empty() const { return before_.empty(); }

  private:
    std::vector<Position> before_;
};

// A solution being followed: each of its moves with the position before it.
class Plan {
  public:
    struct Step {
        Position before;
        Move move;
    };
    // The moves from `start`, played on the model; a move that cannot be made ends the plan
    // there.
    void follow(const Position& start, const std::vector<Move>& moves);
    void clear() { steps_.clear(); }
    // The move the plan makes from `now`, if `now` is one of its positions.
    const Move* next(const Position& now) const;
    const std::vector<Step>& steps() const { return steps_; }

  private:
    std::vector<Step> steps_;
};

}  // namespace korvane::stagegame
