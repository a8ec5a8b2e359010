// The board's clock: redraws the play area, plays appearing and bursting blocks frame by
// frame, ends the endless game on a full board and moves a cleared stage on.
#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

#include "app/App.h"
#include "assets/Pictures.h"
#include "game/FrmGame.h"

namespace korvane {

using namespace board;
using assets::Pic;
using forms::BitBlt;
using forms::Rop;

namespace {

// A burst frame is its mask ORed in and then its picture ANDed over it. Where the mask is
// black and the picture white, that leaves the pixel as it was (pictures hold 0x00RRGGBB
// colours), and the sheet's frames are mostly that: white ground round a small burst. So
// each frame is worked out once into the runs of pixels it does change, and a tick with the
// whole board bursting touches only those.
struct Run {
    int16_t row, x, len;
};

constexpr int kFrame = 60;

class BurstRuns {
  public:
    // The runs of kind k at frame f (1..5), or nullptr when the sheet has no such frame.
    const std::vector<Run>* get(const forms::Picture& sheet, int k, int f) {
        if (!tiles::isKind(k) || f < 1 || f > 5) return nullptr;
        const int column = tiles::kind(k).burstCell;
        if (kFrame * (column + 1) > sheet.width() || kFrame * f > sheet.height()) return nullptr;
        Slot& slot = slots_[static_cast<size_t>(tiles::kCount * (f - 1) + (k - 1))];
        if (!slot.built) {
            build(slot.runs, sheet, k, f);
            slot.built = true;
        }
        return &slot.runs;
    }

  private:
    static void build(std::vector<Run>& runs, const forms::Picture& sheet, int k, int f) {
        const int top = kFrame * (f - 1);
        auto changes = [&](int x, int j) {
            return !(sheet.pixel(x, top + j) == forms::kBlack &&
                     sheet.pixel(kFrame * tiles::kind(k).burstCell + x, top + j) == forms::kWhite);
        };
        // One span a row, from its first changed pixel to its last: the pixels between that
        // the frame leaves alone come out of the OR and AND as they went in, and one long
        // span is cheaper than many short ones.
        for (int j = 0; j < kFrame; ++j) {
            int first = -1, last = -1;
            for (int i = 0; i < kFrame; ++i)
                if (changes(i, j)) {
                    if (first < 0) first = i;
                    last = i;
                }
            if (first >= 0)
                runs.push_back({static_cast<int16_t>(j), static_cast<int16_t>(first),
                                static_cast<int16_t>(last - first + 1)});
        }
    }
    struct Slot {
        bool built = false;
        std::vector<Run> runs;
    };
    std::array<Slot, 5 * tiles::kCount> slots_{};
};

// (pixel OR mask) AND picture along a run; the sheet and the surface are different pictures.
void combine(uint32_t* __restrict d, const uint32_t* __restrict m, const uint32_t* __restrict p,
             int n) {
    // Four pixels at a time where the row allows.
    using V4 = uint32_t __attribute__((vector_size(16)));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        V4 dv, mv, pv;
        std::memcpy(&dv, d + i, sizeof dv);
        std::memcpy(&mv, m + i, sizeof mv);
        std::memcpy(&pv, p + i, sizeof pv);
        dv = (dv | mv) & pv;
        std::memcpy(d + i, &dv, sizeof dv);
    }
    for (; i < n; ++i)
        d[i] = (d[i] | m[i]) & p[i];
}

// Frame f of a kind-k burst over the 60 by 60 square at (x, y): the mask with SRCPAINT, then
// the frame with SRCAND.
// Both sets of burst sheets share their masks and so their runs.
int DrawBurst(forms::Picture& surface, const forms::Picture& sheet, int x, int y, int k, int f) {
    static BurstRuns cache;
    const std::vector<Run>* runs = cache.get(sheet, k, f);
    if (!runs || x < 0 || y < 0 || x + kFrame > surface.width() || y + kFrame > surface.height()) {
        // Not a whole frame on the surface: the two copies themselves, which clip.
        BitBlt(surface, x, y, kFrame, kFrame, sheet, 0, kFrame * (f - 1), Rop::SrcPaint);
        const int column = tiles::isKind(k) ? tiles::kind(k).burstCell : k;
        return BitBlt(surface, x, y, kFrame, kFrame, sheet, kFrame * column, kFrame * (f - 1),
                      Rop::SrcAnd);
    }
    const size_t sw = static_cast<size_t>(sheet.width()), dw = static_cast<size_t>(surface.width());
    const uint32_t* mask = sheet.data().data() + sw * static_cast<size_t>(kFrame * (f - 1));
    const uint32_t* picture = mask + static_cast<size_t>(kFrame * tiles::kind(k).burstCell);
    uint32_t* out = surface.data().data() + dw * static_cast<size_t>(y) + static_cast<size_t>(x);
    int left = kFrame, right = 0;
    for (const Run& r : *runs) {
        const size_t s = sw * static_cast<size_t>(r.row) + static_cast<size_t>(r.x);
        uint32_t* d = out + dw * static_cast<size_t>(r.row) + static_cast<size_t>(r.x);
        combine(d, mask + s, picture + s, r.len);
        left = std::min<int>(left, r.x);
        right = std::max<int>(right, r.x + r.len);
    }
    // Written past BitBlt, so the surface's logs are told here: the rows are in order.
    if (!runs->empty())
        surface.markDamage({x + left, y + runs->front().row, right - left,
                            runs->back().row - runs->front().row + 1});
    return 1;
}

}  // namespace

void FrmGame::tmrAni_Timer() {
    Module1& m = module();
    CopyPlayArea();
    forms::Picture& surface = picSurface0->image();
    const rules::TickResult t = rules::tick(board_, {BlockCount, GameOver != 0, m.GameMode == 1});
    bool filled = false;
    for (const rules::TickStep& s : t.steps) {
        const int x = s.cell % kSize, y = s.cell / kSize;
        const int k = codeKind(s.code), f = codeFrame(s.code);
        if (isAppearing(s.code)) {
            m.ApiRet = BitBlt(surface, cellX(x), cellY(y), 30, 30, app().sheet(Pic::Isi),
                              30 * tiles::kind(k).blockCell, 30 * (f - 1), Rop::SrcCopy);
            if (s.ends) PaintBlock(picSurface1, x, y, k);
            if (s.fillsBoard) {
                tmrIsiLoad->setEnabled(false);
                tmrLv->setEnabled(false);
                EndGame(t, s);
                filled = true;
            }
            continue;
        }
        // The mask, then the frame, over the 60 by 60 square round the cell.
        m.ApiRet = DrawBurst(surface, app().sheet(Pic::Bakuhatu), burstX(x), burstY(y), k, f);
        if (s.showsRanking && !Frame2->Visible()) {
            Frame2->setVisible(true);
            // The name box is ready for typing the moment the dialog comes up.
            setFocus(txtName);
        }
    }
    board_ = t.board;
    BlockCount = static_cast<int16_t>(t.clock.blockCount);
    GameOver = t.clock.gameOver ? int16_t{-1} : GameOver;
    // The held tile, if any, has just burst with the full board.
    if (filled && Dragging && !isDraggable(Board(DragCol, DragRow))) Dragging = 0;
    if (t.cleared) {
        // A stage of no number is played once: back to where it was started from.
        if (m.PlayedStage) {
            StageCleared();
            return;
        }
        app_.StepStage(1);
        LoadStage();
        return;
    }
    if (hint_) DrawHintMark();
    picSurface0->Refresh();
    // Take-backs asked for while the board moved, now that it is still.
    for (; undoWaiting_ > 0 && !rules::animates(board_); --undoWaiting_)
        TakeBack();
}

bool FrmGame::tmrAni_WouldAct() const {
    // A still board: the tick would copy nothing (neither surface drawn on since the last
    // copy), show nothing new (nothing drawn since the last refresh) and step no frame.
    const forms::Picture& surface = picSurface0->image();
    for (const forms::Picture* p : {&surface, &picSurface1})
        if (!p->watching(1) || !p->damage(1).empty()) return true;
    if (!surface.watching(0) || !surface.damage(0).empty()) return true;
    for (const int16_t c : board_)
        if (isAppearing(c) || isBursting(c)) return true;
    return false;
}

void FrmGame::EndGame(const rules::TickResult& t, const rules::TickStep& s) {
    GameOver = -1;
    tmrAni->setInterval(750);
    for (int i = s.fullBegin; i < s.fullEnd; ++i) {
        const int cell = t.fullBursts[static_cast<size_t>(i)];
        PaintGround(picSurface1, cell % kSize, cell / kSize);
    }
}

}  // namespace korvane
