// A stage being made in the editor: the cells (any kind of tile, or ground), the lit bulb on
// one of the four sides and the strikes the stage allows. Every change keeps it a stage the
// game can play and a stage code can carry in its short form; it reads from and writes to a
// stage file.
#pragma once

#include "core/Rules.h"
#include "core/StageFile.h"

namespace korvane::editor {

// What a cell holds when it holds no tile.
constexpr int kGround = 0;
// The strikes a made stage may allow.
constexpr int kMinStrikes = 1, kMaxStrikes = 7;

class StageDraft {
  public:
    // An empty board, the first bulb of the top side lit, one strike.
    StageDraft() = default;

    int at(int x, int y) const;
    // Puts the tile `code` (a kind, or kGround to clear the cell) at (x, y), over whatever was
    // there. False, and nothing changed, off the board or for a code that is no kind.
    bool place(int x, int y, int code);
    bool clear(int x, int y) { return place(x, y, kGround); }
    void clearAll();
    // The number of tiles on the board, and of colour blocks among them.
    int tileCount() const;
    int blockCount() const;

    // Lights bulb `index` (0..8: its column on the top and bottom, its row on the sides) of
    // `side`. False, and nothing changed, for a bulb that does not exist.
    bool light(int side, int index);
    rules::Bulb bulb() const { return bulb_; }
    // The lit bulb's side and its index on that side.
    int bulbSide() const { return bulb_.side; }
    int bulbIndex() const;

    int strikes() const { return strikes_; }
    // False, and nothing changed, outside kMinStrikes..kMaxStrikes.
    bool setStrikes(int n);

    StageFile toFile() const;
    // The stage of a file, as far as the editor can hold it: anything but a kind is ground, a
    // lit bulb that is not on its side lights the first bulb of the top, and the strikes are
    // brought within kMinStrikes..kMaxStrikes.
    static StageDraft fromFile(const StageFile& file);

    bool operator==(const StageDraft&) const = default;

  private:
    rules::Cells cells_{};
    rules::Bulb bulb_{0, 0, 0};
    int strikes_ = kMinStrikes;
};

}  // namespace korvane::editor
