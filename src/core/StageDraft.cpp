/*
 * Holds the editor's stage and guards it. place, light and setStrikes check their input and change
 * nothing when they refuse, so a draft's cells hold only kinds or ground, its bulb stands on the
 * edge of its own side and its strikes stay within kMinStrikes..kMaxStrikes. toFile copies the
 * cells to the front of a stage file's values and the bulb and strikes to their slots. fromFile
 * brings any file back within those rules.
 */
#include "core/StageDraft.h"

#include <algorithm>

#include "core/Board.h"
#include "core/Tiles.h"

namespace korvane::editor {

namespace {

// The bulb `index` of `side`, with the cell the bolt enters the board by.
rules::Bulb bulbAt(int side, int index) {
    // The bulb stands on its side's edge cell, e.g. kLeft with index 4 is column 0, row 4. Any
    // side not matched above is taken as the right, so callers check validBulb first.
    const int last = board::kSize - 1;
    switch (side) {
        case board::kTop:
            return {side, index, 0};
        case board::kBottom:
            return {side, index, last};
        case board::kLeft:
            return {side, 0, index};
        default:
            return {side, last, index};
    }
}

bool validBulb(int side, int index) {
    // Accepts sides from kTop to kLeft and indexes from 0 to kSize-1.
    return side >= board::kTop && side <= board::kLeft && index >= 0 && index < board::kSize;
}

}  // namespace

int StageDraft::at(int x, int y) const {
    // A cell off the board reads as ground rather than failing.
    return board::onBoard(x, y) ? cells_[static_cast<size_t>(board::cellIndex(x, y))] : kGround;
}

bool StageDraft::place(int x, int y, int code) {
    if (!board::onBoard(x, y) || (code != kGround && !tiles::isKind(code))) return false;
    cells_[static_cast<size_t>(board::cellIndex(x, y))] = static_cast<int16_t>(code);
    return true;
}

void StageDraft::clearAll() {
    cells_.fill(kGround);
}

int StageDraft::tileCount() const {
    return static_cast<int>(
        std::count_if(cells_.begin(), cells_.end(), [](int16_t c) { return c != kGround; }));
}

int StageDraft::blockCount() const {
    return static_cast<int>(std::count_if(cells_.begin(), cells_.end(), [](int16_t c) {
        // isKind is tested first so tiles::kind is asked only about a tile, never about ground.
        return tiles::isKind(c) && tiles::kind(c).role == tiles::Role::Block;
    }));
}

bool StageDraft::light(int side, int index) {
    if (!validBulb(side, index)) return false;
    bulb_ = bulbAt(side, index);
    return true;
}

int StageDraft::bulbIndex() const {
    // The column on the top and bottom and the row on the sides, matching the index that light
    // takes.
    return bulb_.side == board::kTop || bulb_.side == board::kBottom ? bulb_.col : bulb_.row;
}

bool StageDraft::setStrikes(int n) {
    if (n < kMinStrikes || n > kMaxStrikes) return false;
    strikes_ = n;
    return true;
}

StageFile StageDraft::toFile() const {
    StageFile f;
    std::copy(cells_.begin(), cells_.end(), f.values.begin());
    f.values[StageFile::kBulbCol] = static_cast<int16_t>(bulb_.col);
    f.values[StageFile::kBulbRow] = static_cast<int16_t>(bulb_.row);
    f.values[StageFile::kBulbSide] = static_cast<int16_t>(bulb_.side);
    f.values[StageFile::kStrikes] = static_cast<int16_t>(strikes_);
    return f;
}

StageDraft StageDraft::fromFile(const StageFile& file) {
    StageDraft d;
    for (size_t i = 0; i < d.cells_.size(); ++i) {
        const int16_t v = file.values[i];
        d.cells_[i] = tiles::isKind(v) ? v : int16_t{kGround};
    }
    const int side = file.values[StageFile::kBulbSide];
    const int col = file.values[StageFile::kBulbCol], row = file.values[StageFile::kBulbRow];
    const int index = side == board::kTop || side == board::kBottom ? col : row;
    // Only a bulb that stands on its own side is taken; any other lit bulb sends the bolt
    // nowhere, so the editor starts such a stage from the first bulb of the top.
    if (validBulb(side, index) && bulbAt(side, index) == rules::Bulb{side, col, row})
        d.bulb_ = bulbAt(side, index);
    // Strikes outside the range are pulled to its nearer end, e.g. 0 becomes 1 and 9 becomes 7.
    d.strikes_ = std::clamp<int>(file.values[StageFile::kStrikes], kMinStrikes, kMaxStrikes);
    return d;
}

}  // namespace korvane::editor
