// Where everything sits on the 640 by 480 surface: the board's cells, the bulbs, the burst
// frames. Only drawing and hit tests need this; the rules do not.
#pragma once

#include "core/Board.h"

namespace korvane::board {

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
