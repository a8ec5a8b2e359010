// The hint of the stage game: H shows the next move of a solution from the position on the
// board within the strikes left, as a mark over the board (the tile and where it goes, the orb
// to press, or the lit bulb) and a line under it, with the stage's teaching line. The search
// runs on the game's own rules with a fixed budget of work and time, so it answers at once;
// the solution found is kept, and while the player follows it the next hint needs no search.
// Nothing here changes a cell: the mark is drawn over the visible surface only, and goes with
// the next move.
#include <algorithm>
#include <string>

#include "app/App.h"
#include "core/SafeFile.h"
#include "core/Solver.h"
#include "game/FrmGame.h"

namespace korvane {

using namespace board;

namespace {

// The time a hint may take on the platform's clock, beside its budget of work, so that on a
// slow machine too the answer comes at once (the script driver's clock stands still while the
// game thinks, so there the answer depends on the work alone and is the same every time).
constexpr int64_t kHintMillis = 250;

constexpr uint32_t kMarkFrom = forms::rgb(255, 255, 0);
constexpr uint32_t kMarkTo = forms::rgb(0, 255, 255);
// The hint's lines stand under the board, right of the stage number.
constexpr int kHintWidth = 325;

// A square outline `t` pixels thick just inside the rectangle.
void outline(forms::Picture& p, const forms::Rect& r, uint32_t c, int t) {
    p.fillRect(r.x, r.y, r.w, t, c);
    p.fillRect(r.x, r.y + r.h - t, r.w, t, c);
    p.fillRect(r.x, r.y, t, r.h, c);
    p.fillRect(r.x + r.w - t, r.y, t, r.h, c);
}

}  // namespace

void FrmGame::ShowHint() {
    Module1& m = module();
    if (m.GameMode != 1 || Dragging || Frame1->Visible()) return;
    const stagegame::Position now = PositionNow();
    // The solution found last time, if the board is one of its positions.
    std::optional<stagegame::Move> next;
    if (const stagegame::Move* planned = plan_.next(now)) next = *planned;
    if (!next) next = SolveHint(now);
    hint_ = next ? Hint{now, *next, stagegame::format(now, *next)} : Hint{now, {}, ""};
    ShowHintText();
    DrawHintMark();
    picSurface0->Refresh();
}

std::optional<stagegame::Move> FrmGame::SolveHint(const stagegame::Position& now) {
    plan_.clear();
    hintGaveUp_ = false;
    if (now.cleared() || now.strikesLeft <= 0) return std::nullopt;
    solver::Options o = solver::hintOptions(now.strikesLeft);
    const int64_t started = app_.platform().now();
    o.limits.stop = [this, started] { return app_.platform().now() - started >= kHintMillis; };
    // The search asks the relaxed bound first: not even with every tile lifted freely is no
    // solution at all.
    const solver::Result r = solver::solve(solver::Position::of(now), o);
    hintGaveUp_ = r.outcome == solver::Outcome::GaveUp;
    if (r.outcome != solver::Outcome::Solved) return std::nullopt;
    // Keep the whole solution with the position before each of its moves.
    plan_.follow(now, r.moves);
    return r.moves.front();
}

std::string FrmGame::HintState() const {
    if (!hint_) return "";
    if (hint_->text.empty()) return hintGaveUp_ ? "not found" : "none";
    return hint_->text;
}

void FrmGame::ShowHintText() {
    std::string line;
    if (!hint_->text.empty()) {
        const stagegame::Move& mv = hint_->move;
        if (mv.kind == stagegame::Move::Slide)
            line = "Hint: slide the marked tile to the blue square";
        else if (mv.kind == stagegame::Move::Recolour)
            line = std::string("Hint: press the marked orb until it turns ") +
                   tiles::colourName(stagegame::colourAfter(hint_->before, mv));
        else
            line = "Hint: press the lit bulb";
    } else {
        line = hintGaveUp_ ? "No solution found from here:" : "No solution from here:";
        line += "\nBackspace takes a move back, Reset starts over";
    }
    const std::string teaching = TeachingLine();
    lblHint->setCaption(Wrap(teaching.empty() ? line : teaching + "\n" + line));
    lblHint->setVisible(true);
}

std::string FrmGame::Wrap(const std::string& text) {
    forms::TextRenderer& t = app_.text();
    const int px = lblHint->FontSize();
    std::string out, line;
    auto flush = [&] {
        out += (out.empty() ? "" : "\n") + line;
        line.clear();
    };
    size_t start = 0;
    while (start <= text.size()) {
        const size_t nl = text.find('\n', start);
        const std::string para = text.substr(start, nl == std::string::npos ? nl : nl - start);
        size_t w = 0;
        while (w < para.size()) {
            size_t end = para.find(' ', w);
            if (end == std::string::npos) end = para.size();
            const std::string word = para.substr(w, end - w);
            const std::string joined = line.empty() ? word : line + " " + word;
            if (!line.empty() && t.textWidth(joined, px, false) > kHintWidth) {
                flush();
                line = word;
            } else {
                line = joined;
            }
            w = end + 1;
        }
        flush();
        if (nl == std::string::npos) break;
        start = nl + 1;
    }
    return out;
}

std::string FrmGame::TeachingLine() {
    // The teaching lines belong to the numbered stages.
    if (module().PlayedStage) return "";
    const core::FileRead f =
        core::readFile(app_.GetAppPath() + "teach/" + std::to_string(module().StageNo) + ".txt",
                       1024, core::Oversize::Truncate);
    if (!f.ok) return "";
    std::string line(f.bytes.begin(), f.bytes.end());
    line = line.substr(0, line.find('\n'));
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // Only printable text: a hand-edited file cannot put control codes on the screen.
    for (char& c : line)
        if (static_cast<unsigned char>(c) < 32 || c == 127) c = ' ';
    return line;
}

void FrmGame::DrawHintMark() {
    if (!hint_ || hint_->text.empty()) return;
    forms::Picture& s = picSurface0->image();
    const stagegame::Move& mv = hint_->move;
    auto cellRect = [](int cell) {
        return forms::Rect{cellX(cell % kSize), cellY(cell / kSize), kCell, kCell};
    };
    switch (mv.kind) {
        case stagegame::Move::Slide:
            outline(s, cellRect(mv.from), kMarkFrom, 3);
            for (size_t i = 1; i + 1 < mv.path.size(); ++i) {
                const forms::Rect r = cellRect(mv.path[i]);
                s.fillRect(r.x + 13, r.y + 13, 4, 4, kMarkTo);
            }
            outline(s, cellRect(mv.to), kMarkTo, 3);
            break;
        case stagegame::Move::Recolour:
            outline(s, cellRect(mv.cell), kMarkFrom, 3);
            break;
        case stagegame::Move::Strike: {
            const Rect b = bulbHitRect(BulbSide, bulbIndex(BulbSide, BulbCol, BulbRow));
            outline(s, {b.x, b.y, b.w, b.h}, kMarkFrom, 3);
            break;
        }
    }
}

void FrmGame::HideHint() {
    if (!hint_) return;
    hint_.reset();
    lblHint->setVisible(false);
    // The next tick copies the back buffer over the mark.
    CopyPlayArea();
    picSurface0->Refresh();
}

}  // namespace korvane
