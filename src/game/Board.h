// Board cells, their codes and where everything sits on the 640 by 480 surface.
#pragma once

#include <cstdint>

namespace korvane::board {

constexpr int kSize = 9;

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

// Geometry, in pixels of the client area.
constexpr int kBoardLeft = 185, kBoardTop = 105, kCell = 30;
constexpr int kBoardRight = kBoardLeft + kSize * kCell;  // 455, outside the board
constexpr int kBoardBottom = kBoardTop + kSize * kCell;  // 375, outside the board
constexpr int cellX(int x) {
    return kBoardLeft + kCell * x;
}
constexpr int cellY(int y) {
    return kBoardTop + kCell * y;
}
constexpr bool insideBoard(int X, int Y) {
    return X >= kBoardLeft && X < kBoardRight && Y >= kBoardTop && Y < kBoardBottom;
}
constexpr int columnAt(int X) {
    return (X - kBoardLeft) / kCell;
}
constexpr int rowAt(int Y) {
    return (Y - kBoardTop) / kCell;
}
constexpr bool onBoard(int x, int y) {
    return x >= 0 && x < kSize && y >= 0 && y < kSize;
}

// The play area: the board and the bulbs round it, copied from the back buffer every tick.
constexpr int kPlayLeft = 140, kPlayTop = 60, kPlaySize = 360;

// Bulbs: top row at y 60, bottom at 375 (30 by 45); right column at x 455, left at 140 (45 by 30).
struct BulbRect {
    int x, y, w, h;      // where it sits
    int unlitX, unlitY;  // source in its sheet, unlit
    int litX, litY;      // source, lit
    bool vertical;       // picDenkyu(0) for top and bottom, picDenkyu(1) for the sides
};
constexpr BulbRect bulb(int side, int m) {
    switch (side) {
        case kTop:
            return {cellX(m), 60, 30, 45, 0, 0, 0, 45, true};
        case kRight:
            return {455, cellY(m), 45, 30, 0, 0, 0, 30, false};
        case kBottom:
            return {cellX(m), 375, 30, 45, 30, 0, 30, 45, true};
        default:
            return {140, cellY(m), 45, 30, 45, 0, 45, 30, false};
    }
}

// The part of a lit bulb that takes a press: the middle 20 pixels across it and the 40 of its
// length away from the board. `m` is the bulb's column (top, bottom) or row (sides).
struct Rect {
    int x, y, w, h;
    constexpr bool contains(int X, int Y) const {
        return X >= x && X < x + w && Y >= y && Y < y + h;
    }
};
constexpr Rect bulbHitRect(int side, int m) {
    switch (side) {
        case kTop:
            return {190 + kCell * m, 60, 20, 40};
        case kRight:
            return {460, 110 + kCell * m, 40, 20};
        case kBottom:
            return {190 + kCell * m, 380, 20, 40};
        default:
            return {140, 110 + kCell * m, 40, 20};
    }
}
// The bulb index of a lit bulb: its column on the top and bottom, its row on the sides.
constexpr int bulbIndex(int side, int col, int row) {
    return side == kTop || side == kBottom ? col : row;
}

// The top-left corner of a burst frame (60 by 60) over cell (x, y).
constexpr int burstX(int x) {
    return 170 + kCell * x;
}
constexpr int burstY(int y) {
    return 95 + kCell * y;
}

}  // namespace korvane::board
