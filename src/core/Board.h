// Board cells and their codes, apart from where anything is drawn.
#pragma once

#include <cstdint>

namespace korvane::board {

constexpr int kSize = 9;

// Board(x, y) is element 9y + x of the cells.
constexpr int cellIndex(int x, int y) {
    return kSize * y + x;
}
constexpr bool onBoard(int x, int y) {
    return x >= 0 && x < kSize && y >= 0 && y < kSize;
}

// Kinds of block.
constexpr int kRed = 1, kGreen = 2, kBlue = 3;
constexpr int kElbowTopLeft = 4, kElbowTopRight = 5, kElbowRightBottom = 6, kElbowLeftBottom = 7;
constexpr int kRedOrb = 8, kGreenOrb = 9, kBlueOrb = 10;

// Sides of the board, which are also the sides a bolt enters from.
constexpr int kTop = 0, kRight = 1, kBottom = 2, kLeft = 3;

// Cell codes: 0 empty, 1..10 settled, 10k + f appearing, 100 + 10k + f bursting (f = 5..1).
constexpr bool isSettled(int code) {
    return code >= 1 && code <= 10;
}
constexpr bool isAppearing(int code) {
    return code >= 11 && code <= 109;
}
constexpr bool isBursting(int code) {
    return code >= 111;
}
constexpr bool isOrb(int code) {
    return code >= kRedOrb && code <= kBlueOrb;
}
constexpr bool isDraggable(int code) {
    return code >= 1 && code <= 7;
}
constexpr bool isColour(int code) {
    return code >= kRed && code <= kBlue;
}
constexpr bool isElbow(int code) {
    return code >= kElbowTopLeft && code <= kElbowLeftBottom;
}
// The kind a code stands for, settled, appearing or bursting; 0 for empty ground.
constexpr int codeKind(int code) {
    if (code >= 111) return (code - 100) / 10;
    if (code >= 11) return code / 10;
    return code;
}
// The frame, 5 down to 1, of an appearing or bursting block; 0 for any other cell.
constexpr int codeFrame(int code) {
    return code > 10 ? code % 10 : 0;
}
// The orb that takes blocks of a colour with it: red 1 goes with orb 8, green 9, blue 10.
constexpr int orbFor(int colour) {
    return colour + 7;
}
// The colour a pressed orb turns: red to green to blue to red.
constexpr int nextOrb(int orb) {
    return (orb - 7) % 3 + 8;
}
constexpr int appearingCode(int kind) {
    return kind * 10 + 5;
}
constexpr int burstCode(int settled) {
    return settled * 10 + 105;
}
// A code that can stand in a cell at all.
constexpr bool isValidCode(int code) {
    if (code >= 0 && code <= 10) return true;
    const int f = code % 10;
    if (code >= 11 && code <= 105) return f >= 1 && f <= 5;
    if (code >= 111 && code <= 205) return f >= 1 && f <= 5;
    return false;
}

}  // namespace korvane::board
