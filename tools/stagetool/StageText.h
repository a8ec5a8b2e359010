// The readable form of a stage and the checks a stage file has to pass.
//
// A stage in text:
//
//     # Title of the stage (the first comment line; later comments are notes)
//     bulb top 4          lit bulb: top, right, bottom or left, then its column or row 0..8
//     strikes 2           strikes allowed, 1..6
//     .........           nine rows of nine cells, top row first
//     ...rRr...
//     ...
//
// Cells (the characters of the tile table, core/Tiles.h): '.' empty, 'r' 'g' 'b' red, green
// and blue blocks, 'R' 'G' 'B' red, green and blue orbs, and the four elbows drawn by the corner
// they make: 'J' joins top and left, 'L' top and right, 'F' right and bottom, '7' left and
// bottom.
#pragma once

#include <iosfwd>
#include <string>
#include <vector>

#include "core/StageFile.h"

namespace korvane::stagetool {

struct TextStage {
    StageFile file;
    std::string title;
};

// The cell character of a kind (0 for ground), or '?' for anything else.
char cellChar(int kind);
// Every cell character, ground first, blocks, orbs and elbows, one space between.
std::string cellChars();
// The kind of a cell character, or -1 if it stands for none.
int kindOf(char c);
// "top", "right", "bottom", "left", or "" for a side outside 0..3.
const char* sideName(int side);

// Reads the text form. Each problem found is added to `errors` as "NAME:LINE: what".
// Returns true when there were none.
bool parseText(const std::string& name, std::istream& in, TextStage& out,
               std::vector<std::string>& errors);

// The problems of a stage as the game would read it; `name` starts every message. `bytes` is the
// length the file had (the values beyond it read as 0 and are not reported again).
void checkStage(const std::string& name, const StageFile& stage, size_t bytes,
                std::vector<std::string>& errors);

// Reads and checks a stage file (.stg) or a text form (any other name).
void checkPath(const std::string& path, std::vector<std::string>& errors);

// The text form of a stage that passes the check.
std::string formatText(const StageFile& stage, const std::string& title);

}  // namespace korvane::stagetool
