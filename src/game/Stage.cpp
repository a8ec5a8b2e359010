// The stage game: reading the stage file and setting up its board, bulbs, strikes and number.
#include "app/App.h"
#include "assets/Pictures.h"
#include "core/StageFile.h"
#include "game/FrmGame.h"

namespace korvane {

using assets::Pic;
using forms::BitBlt;
using forms::Rop;

void FrmGame::LoadStage() {
    Module1& m = module();
    tmrAni->setEnabled(false);
    tmrAni->setInterval(100);
    Dragging = 0;
    BlockCount = 0;
    ClearMoves();

    const StageFile file =
        m.PlayedStage
            ? *m.PlayedStage
            : StageFile::read(app_.GetAppPath() + "stage/" + std::to_string(m.StageNo) + ".stg");
    GroundTile = static_cast<int16_t>(app_.rng().below(6));
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const int16_t v = file.cell(x, y);
            PaintGround(picSurface1, x, y);
            // Only the ten kinds become blocks; anything else in the file is empty ground.
            Board(x, y) =
                board::isSettled(v) ? static_cast<int16_t>(board::appearingCode(v)) : int16_t{0};
        }
    BulbCol = file.values[StageFile::kBulbCol];
    BulbRow = file.values[StageFile::kBulbRow];
    BulbSide = file.values[StageFile::kBulbSide];
    StrikesLeft = std::max<int16_t>(0, file.values[StageFile::kStrikes]);

    DrawBulbFrame();

    DrawStrikeStrip();

    // The stage number, straight onto the visible surface, over whatever the last one left.
    forms::Picture& surface = picSurface0->image();
    surface.fillRect(175, 430, 125, 40, picSurface0->BackColor());
    // A stage of no number shows none.
    if (!m.PlayedStage) DrawDigits(surface, 175, 430, m.StageNo, 1);

    CopyPlayArea();
    picSurface0->Refresh();
    picScore->Refresh();
    picScore->setVisible(true);
    tmrAni->setEnabled(true);
    app_.sound().play(Cue::Load);
}

void FrmGame::StageCleared() {
    Module1& m = module();
    m.PlayedStageCleared = true;
    if (!m.PlayedDaily.empty()) app_.keep().clearedDaily(m.PlayedDaily);
    app_.unload(*this);
}

void FrmGame::DrawStrikeStrip() {
    Module1& m = module();
    forms::Picture& strip = picScore->image();
    m.ApiRet = BitBlt(strip, 0, 0, 270, 45, strip, 0, 0, Rop::Blackness);
    for (int i = 0; i < StrikesLeft && 45 * i < strip.width(); ++i)
        m.ApiRet =
            BitBlt(strip, 45 * i, 0, 45, 45, assets::picture(Pic::Nokori), 0, 0, Rop::SrcCopy);
}

}  // namespace korvane
