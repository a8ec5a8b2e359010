// The kinds of tile, in one table: what the stage file stores for each, how the stage text
// writes it, whether a held one slides, its colour, an elbow's two open edges and where its
// pictures stand in the sheets. The board's cell codes, the rules, the solver and its bounds, the
// stage text and the art tests all ask this table; a new kind is a new row here (and its
// pictures in the sheets).
#pragma once

#include <array>
#include <bit>
#include <cstdint>

namespace korvane::tiles {

// What a tile does on the board.
enum class Role : int8_t {
    Block,  // a colour block: bursts with an orb of its colour beside it
    Elbow,  // turns the bolt that enters it by one of its open edges, and bursts
    Orb,    // bursts when the bolt crosses it, taking the blocks of its colour round it
};

// The colours a block or an orb can have; kNoColour for the elbows.
constexpr int kColours = 3;
constexpr int kNoColour = -1;

// The open edges of an elbow, one bit per side of the cell (top, right, bottom, left: the
// board's side numbers 0..3).
constexpr uint8_t edge(int side) {
    return static_cast<uint8_t>(1u << side);
}

struct Kind {
    int code;       // in the stage file and on the board, settled
    char text;      // in the stage text
    Role role;      //
    bool slides;    // a held tile of this kind follows the pointer
    int colour;     // 0 red, 1 green, 2 blue; kNoColour
    uint8_t edges;  // an elbow's two open edges, as edge(side) bits; 0 for other kinds
    int blockCell;  // its column of 30-pixel cells in the block sheet (rows: appearing frames)
    int burstCell;  // its column of 60-pixel cells in the burst sheet (column 0 is the mask)
};

// The sides, as the board names them (board::kTop and so on are the same numbers).
constexpr int kSideTop = 0, kSideRight = 1, kSideBottom = 2, kSideLeft = 3;

// Indexed by code - 1: the codes run 1..kCount without a gap.
inline constexpr std::array<Kind, 10> kKinds = {{
    {1, 'r', Role::Block, true, 0, 0, 0, 1},
    {2, 'g', Role::Block, true, 1, 0, 1, 2},
    {3, 'b', Role::Block, true, 2, 0, 2, 3},
    {4, 'J', Role::Elbow, true, kNoColour, edge(kSideTop) | edge(kSideLeft), 3, 4},
    {5, 'L', Role::Elbow, true, kNoColour, edge(kSideTop) | edge(kSideRight), 4, 5},
    {6, 'F', Role::Elbow, true, kNoColour, edge(kSideRight) | edge(kSideBottom), 5, 6},
    {7, '7', Role::Elbow, true, kNoColour, edge(kSideLeft) | edge(kSideBottom), 6, 7},
    {8, 'R', Role::Orb, false, 0, 0, 7, 8},
    {9, 'G', Role::Orb, false, 1, 0, 8, 9},
    {10, 'B', Role::Orb, false, 2, 0, 9, 10},
}};
constexpr int kCount = static_cast<int>(kKinds.size());

// The text character of empty ground.
constexpr char kGroundText = '.';

constexpr bool isKind(int code) {
    return code >= 1 && code <= kCount;
}
// The row of a kind; only for codes that pass isKind.
constexpr const Kind& kind(int code) {
    return kKinds[static_cast<size_t>(code - 1)];
}

namespace detail {
template <typename Pick>
constexpr uint64_t maskOf(Pick pick) {
    uint64_t m = 0;
    for (const Kind& k : kKinds)
        if (pick(k)) m |= uint64_t{1} << k.code;
    return m;
}
constexpr bool inMask(uint64_t mask, int code) {
    return code >= 0 && code < 64 && ((mask >> code) & 1);
}
// The kind of a role and a colour, or 0 if there is none.
constexpr int find(Role role, int colour) {
    for (const Kind& k : kKinds)
        if (k.role == role && k.colour == colour) return k.code;
    return 0;
}
}  // namespace detail

// The codes of each sort as bits, so that the search's questions cost one test.
constexpr uint64_t kBlockMask = detail::maskOf([](const Kind& k) { return k.role == Role::Block; });
constexpr uint64_t kElbowMask = detail::maskOf([](const Kind& k) { return k.role == Role::Elbow; });
constexpr uint64_t kOrbMask = detail::maskOf([](const Kind& k) { return k.role == Role::Orb; });
constexpr uint64_t kSlideMask = detail::maskOf([](const Kind& k) { return k.slides; });
static_assert(kCount < 64, "the masks hold one bit per code");

constexpr bool isBlock(int code) {
    return detail::inMask(kBlockMask, code);
}
constexpr bool isElbow(int code) {
    return detail::inMask(kElbowMask, code);
}
constexpr bool isOrb(int code) {
    return detail::inMask(kOrbMask, code);
}
constexpr bool slides(int code) {
    return detail::inMask(kSlideMask, code);
}
// The elbow kinds in the order of their codes: an elbow's index 0..kElbows - 1, for the
// searches that count elbows by kind.
constexpr int kElbows = std::popcount(kElbowMask);
// A table, not a bit count: without a popcount instruction a count is a library call, and the
// searches ask this at every step.
inline constexpr std::array<int8_t, kCount + 1> kElbowIndex = [] {
    std::array<int8_t, kCount + 1> index{};
    int8_t n = 0;
    for (const Kind& k : kKinds)
        if (k.role == Role::Elbow) index[static_cast<size_t>(k.code)] = n++;
    return index;
}();
constexpr int elbowIndex(int code) {
    return kElbowIndex[static_cast<size_t>(code)];
}
inline constexpr std::array<int, kElbows> kElbowCodes = [] {
    std::array<int, kElbows> codes{};
    size_t n = 0;
    for (const Kind& k : kKinds)
        if (k.role == Role::Elbow) codes[n++] = k.code;
    return codes;
}();
constexpr int elbowCode(int index) {
    return kElbowCodes[static_cast<size_t>(index)];
}
// The colour of a block or an orb, 0..2; kNoColour for anything else.
constexpr int colourOf(int code) {
    return isKind(code) ? kind(code).colour : kNoColour;
}
// The block and the orb of a colour 0..2.
constexpr int blockOf(int colour) {
    return detail::find(Role::Block, colour);
}
constexpr int orbOf(int colour) {
    return detail::find(Role::Orb, colour);
}
// The names of the colours, as the moves' text writes them.
constexpr const char* colourName(int colour) {
    constexpr const char* kNames[kColours] = {"red", "green", "blue"};
    return colour >= 0 && colour < kColours ? kNames[colour] : "";
}
// The code of a stage-text character, 0 for ground, or -1 if it stands for nothing.
constexpr int codeOfText(char c) {
    if (c == kGroundText) return 0;
    for (const Kind& k : kKinds)
        if (k.text == c) return k.code;
    return -1;
}
// The stage-text character of a code 0..kCount, or '?' for anything else.
constexpr char textOf(int code) {
    return code == 0 ? kGroundText : isKind(code) ? kind(code).text : '?';
}

// The table keeps its promises: codes without a gap, one block and one orb of each colour,
// elbows with two open edges, and every character and sheet cell its own.
constexpr bool wellFormed() {
    for (int i = 0; i < kCount; ++i) {
        const Kind& k = kKinds[static_cast<size_t>(i)];
        if (k.code != i + 1 || k.text == kGroundText) return false;
        const int edges =
            (k.edges & 1) + ((k.edges >> 1) & 1) + ((k.edges >> 2) & 1) + ((k.edges >> 3) & 1);
        if ((k.role == Role::Elbow) != (edges == 2) || k.edges > 15) return false;
        if ((k.role == Role::Elbow) != (k.colour == kNoColour)) return false;
        if (k.role == Role::Orb && k.slides) return false;
        for (int j = 0; j < i; ++j) {
            const Kind& o = kKinds[static_cast<size_t>(j)];
            if (o.text == k.text || o.blockCell == k.blockCell || o.burstCell == k.burstCell)
                return false;
        }
        if (k.burstCell < 1) return false;
    }
    for (int c = 0; c < kColours; ++c)
        if (blockOf(c) == 0 || orbOf(c) == 0) return false;
    return true;
}
static_assert(wellFormed(), "the tile table breaks one of its rules");

}  // namespace korvane::tiles
