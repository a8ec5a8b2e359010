/*
 * Holds the designed controls and timers of the title and game windows as constant tables, handed
 * out as spans over static arrays that live for the whole program. buildForm reads each row: the
 * kind says which fields matter, a container name puts the control inside a row earlier in the
 * same table, and the order sets which control covers which. In the title table picSelect comes
 * first and is hidden, its labels sit inside it, and of the two title pictures only picTitle(0)
 * starts visible.
 */
#include "assets/Layouts.h"

#include <array>

#include "forms/Picture.h"

namespace korvane::assets {

namespace {

using forms::rgb;
// Black and white are the fore and back colours of most rows, fixed at compile time through rgb.
constexpr uint32_t kBlack = rgb(0, 0, 0);
constexpr uint32_t kWhite = rgb(255, 255, 255);

// name, kind, container, left, top, width, height, caption, fore, back, font px, bold,
// auto-size, border, visible, max length
constexpr std::array kTitle{
    ControlLayout{"picSelect", Kind::PictureBox, nullptr, 0, 0, 640, 480, "", kWhite, kBlack, 0,
                  false, false, false, false, 0},
    ControlLayout{"Label1(0)", Kind::Label, "picSelect", 150, 100, 0, 0, "A  m o d e",
                  rgb(255, 192, 192), kBlack, 32, false, true, false, true, 0},
    ControlLayout{"Label1(1)", Kind::Label, "picSelect", 325, 300, 0, 0, "B  m o d e",
                  rgb(192, 255, 255), kBlack, 32, false, true, true, true, 0},
    ControlLayout{"Label1(2)", Kind::Label, "picSelect", 530, 430, 0, 0, "E n d",
                  rgb(192, 255, 192), kBlack, 24, false, true, false, true, 0},
    ControlLayout{"Label1(3)", Kind::Label, "picSelect", 270, 275, 0, 0, "S t a r t",
                  rgb(192, 192, 255), kBlack, 32, false, true, false, true, 0},
    ControlLayout{"lblStage", Kind::Label, "picSelect", 305, 180, 0, 0, "lblStage",
                  rgb(255, 255, 192), kBlack, 64, true, true, false, true, 0},
    ControlLayout{"lblMsg", Kind::Label, "picSelect", 200, 210, 0, 0,
                  "ゲームモードを選んでください。", kWhite, kBlack, 21, true, true, false, true, 0},
    ControlLayout{"picTitle(1)", Kind::PictureBox, nullptr, 0, 0, 640, 480, "", kWhite, kBlack, 0,
                  false, false, false, false, 0},
    ControlLayout{"picTitle(0)", Kind::PictureBox, nullptr, 0, 0, 640, 480, "", kWhite, kBlack, 0,
                  false, false, false, true, 0},
};

// The title's only timer, tmrKirikae, fires every 150 ms and is enabled from the start, while
// every game timer starts disabled.
constexpr std::array kTitleTimers{TimerLayout{"tmrKirikae", 150, true}};

// Rows with autoSize set carry 0 for width and height. Frame1 and Frame2 start hidden with their
// labels and text box inside them, and txtName takes at most 20 characters. lblHint also starts
// hidden. Sheet rows give only the size of a picture and become no control. picSurface(0) is the
// one visible full-window picture box, and only a sheet follows it, so every other game control
// that is created covers it.
constexpr std::array kGame{
    // The hint of the stage game, shown only when the player asks for one.
    ControlLayout{"lblHint", Kind::Label, nullptr, 308, 424, 0, 0, "", rgb(255, 255, 192), kBlack,
                  12, false, true, false, false, 0},
    ControlLayout{"Frame2", Kind::Frame, nullptr, 205, 190, 233, 121, "", kWhite, kBlack, 0, false,
                  false, false, false, 0},
    ControlLayout{"Label2", Kind::Label, "Frame2", 72, 8, 89, 17, "NetRanking", rgb(255, 255, 192),
                  kBlack, 16, true, false, false, true, 0},
    ControlLayout{"Label3", Kind::Label, "Frame2", 16, 32, 201, 41,
                  "ネットランキングに参加しますか？\r\n参加する場合は名前を入力してYesを\r\n"
                  "クリックしてください。",
                  rgb(224, 224, 224), kBlack, 12, false, false, false, true, 0},
    ControlLayout{"txtName", Kind::TextBox, "Frame2", 16, 72, 201, 22, "", kBlack,
                  rgb(255, 224, 192), 15, false, false, false, true, 20},
    ControlLayout{"lblRank(0)", Kind::Label, "Frame2", 136, 96, 0, 0, "Yes", kWhite, kBlack, 19,
                  false, true, false, true, 0},
    ControlLayout{"lblRank(1)", Kind::Label, "Frame2", 192, 96, 0, 0, "No", kWhite, kBlack, 19,
                  false, true, false, true, 0},
    ControlLayout{"picNokori", Kind::Sheet, nullptr, 0, 0, 45, 45, "", kWhite, kBlack, 0, false,
                  false, false, false, 0},
    ControlLayout{"Frame1", Kind::Frame, nullptr, 280, 190, 81, 129, "", kWhite, kBlack, 0, false,
                  false, false, false, 0},
    ControlLayout{"Label1", Kind::Label, "Frame1", 8, 8, 73, 17, "E X I T ?", rgb(192, 255, 192),
                  kBlack, 16, true, false, false, true, 0},
    ControlLayout{"lblExit(0)", Kind::Label, "Frame1", 16, 32, 0, 0, "No", kWhite, kBlack, 19,
                  false, true, false, true, 0},
    ControlLayout{"lblExit(1)", Kind::Label, "Frame1", 16, 64, 0, 0, "Yes", kWhite, kBlack, 19,
                  false, true, false, true, 0},
    ControlLayout{"lblExit(2)", Kind::Label, "Frame1", 16, 96, 0, 0, "Reset", kWhite, kBlack, 19,
                  false, true, false, true, 0},
    ControlLayout{"picScore", Kind::PictureBox, nullptr, 195, 10, 250, 40, "", kWhite, kBlack, 0,
                  false, false, false, false, 0},
    ControlLayout{"picSuzi", Kind::Sheet, nullptr, 0, 0, 250, 70, "", kWhite, kBlack, 0, false,
                  false, false, false, 0},
    ControlLayout{"picDenkyu(1)", Kind::Sheet, nullptr, 0, 0, 90, 60, "", kWhite, kBlack, 0, false,
                  false, false, false, 0},
    ControlLayout{"picDenkyu(0)", Kind::Sheet, nullptr, 0, 0, 60, 90, "", kWhite, kBlack, 0, false,
                  false, false, false, 0},
    ControlLayout{"picZimen", Kind::Sheet, nullptr, 0, 0, 30, 180, "", kWhite, kBlack, 0, false,
                  false, false, false, 0},
    ControlLayout{"picBakuhatu", Kind::Sheet, nullptr, 0, 0, 660, 300, "", kWhite, kBlack, 0, false,
                  false, false, false, 0},
    ControlLayout{"picInazuma(0)", Kind::Sheet, nullptr, 0, 0, 60, 270, "", kWhite, kBlack, 0,
                  false, false, false, false, 0},
    ControlLayout{"picInazuma(1)", Kind::Sheet, nullptr, 0, 0, 270, 60, "", kWhite, kBlack, 0,
                  false, false, false, false, 0},
    ControlLayout{"picSurface(0)", Kind::PictureBox, nullptr, 0, 0, 640, 480, "", kWhite, kBlack, 0,
                  false, false, false, true, 0},
    ControlLayout{"picIsi", Kind::Sheet, nullptr, 0, 0, 300, 150, "", kWhite, kBlack, 0, false,
                  false, false, false, 0},
};

// In the order the window creates them, which decides who fires first on a tie.
constexpr std::array kGameTimers{
    TimerLayout{"tmrAni", 100, false},
    TimerLayout{"tmrIsiLoad", 5000, false},
    TimerLayout{"tmrLv", 10000, false},
    TimerLayout{"tmrScore", 1, false},
};

}  // namespace

// The title table has nine rows, all of which become controls.
std::span<const ControlLayout> titleControls() {
    return kTitle;
}
std::span<const TimerLayout> titleTimers() {
    return kTitleTimers;
}
// Of the twenty-three game rows, nine are sheets that buildForm skips, so fourteen controls are
// made.
std::span<const ControlLayout> gameControls() {
    return kGame;
}
// tmrScore has the shortest interval, 1 ms, and tmrLv the longest, 10 s. The order of the span is
// the order buildForm creates them in.
std::span<const TimerLayout> gameTimers() {
    return kGameTimers;
}

}  // namespace korvane::assets
