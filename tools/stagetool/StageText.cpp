/*
 * Converts stages between the text form and StageFile, and checks both forms. parseText feeds
 * TextParser one line at a time. The parser sends each line to its bulb, strikes or row handler,
 * which writes into the StageFile and records errors with line numbers; finish then reports
 * problems that concern the whole text. checkStage validates binary values only as far as the file
 * actually reached, checkPath picks the binary or text path by the ".stg" suffix, and formatText
 * writes the text form back out.
 */
#include "StageText.h"

#include <charconv>
#include <fstream>
#include <istream>
#include <sstream>

#include "core/Board.h"

namespace korvane::stagetool {

namespace {

// A name's position is the side value stored in a stage; bulb() and sideName rely on this order
// matching board::kTop, kRight, kBottom and kLeft.
constexpr const char* kSides[] = {"top", "right", "bottom", "left"};

// The white space a line is trimmed of is the white space its words are split on (as
// std::isspace has it): a line of only a vertical tab or a form feed is blank.
constexpr const char* kBlanks = " \t\n\v\f\r";

// An all-blank line gives ""; otherwise both ends are cut, so "  bulb top 4\r" becomes "bulb top
// 4" and the CR of CRLF lines goes too.
std::string trim(const std::string& s) {
    const auto b = s.find_first_not_of(kBlanks);
    if (b == std::string::npos) return "";
    const auto e = s.find_last_not_of(kBlanks);
    return s.substr(b, e - b + 1);
}

// Stream extraction skips runs of white space, so no word is ever empty.
std::vector<std::string> words(const std::string& s) {
    std::istringstream in(s);
    std::vector<std::string> out;
    for (std::string w; in >> w;)
        out.push_back(w);
    return out;
}

// Only a whole decimal string counts: "4" passes, while "4x", "" and "+4" fail, and a value too
// large for int fails as out of range.
bool toInt(const std::string& s, int& v) {
    const char* end = s.data() + s.size();
    auto [p, ec] = std::from_chars(s.data(), end, v);
    return ec == std::errc() && p == end;
}

std::string cellName(int x, int y) {
    return "cell (" + std::to_string(x) + "," + std::to_string(y) + ")";
}

}  // namespace

char cellChar(int kind) {
    return tiles::textOf(kind);
}

int kindOf(char c) {
    return tiles::codeOfText(c);
}

// The kind table is walked once per role, so the listing is grouped by role whatever order the
// table has.
std::string cellChars() {
    // Ground, then the blocks, the orbs and the elbows.
    std::string out(1, tiles::kGroundText);
    for (tiles::Role role : {tiles::Role::Block, tiles::Role::Orb, tiles::Role::Elbow})
        for (const tiles::Kind& k : tiles::kKinds)
            if (k.role == role) out += std::string(" ") + k.text;
    return out;
}

const char* sideName(int side) {
    // The range check keeps an out-of-range side from indexing past kSides.
    return side >= 0 && side <= 3 ? kSides[side] : "";
}

namespace {

// The text form read line by line; every problem goes to `errors` with the line it is on.
class TextParser {
  public:
    TextParser(const std::string& name, TextStage& out, std::vector<std::string>& errors)
        : name_(name), out_(out), errors_(errors) {}

    void line(const std::string& raw) {
        ++lineNo_;
        // Lines are trimmed first, so indented comments and rows are recognised the same as the
        // rest.
        const std::string line = trim(raw);
        if (line.empty()) return;
        if (line[0] == '#') {
            // Only the first comment line sets the title: "#   Cave" gives "Cave"; later comments
            // are skipped.
            if (!haveTitle_) out_.title = trim(line.substr(1));
            haveTitle_ = true;
            return;
        }
        // The line is non-empty after trimming, so w[0] exists.
        const std::vector<std::string> w = words(line);
        if (w[0] == "bulb")
            bulb(w);
        else if (w[0] == "strikes")
            strikes(w);
        else
            row(line);  // anything else is a row of the board
    }

    // The problems of the whole text, once every line is read.
    void finish() {
        auto failFile = [&](const std::string& what) { errors_.push_back(name_ + ": " + what); };
        // rows_ never passes 9, because row() refuses a tenth.
        if (rows_ < 9) failFile(std::to_string(rows_) + " rows, a stage has 9");
        if (!haveBulb_) failFile("no bulb line (e.g. 'bulb top 4')");
        if (!haveStrikes_) failFile("no strikes line (e.g. 'strikes 2')");
        bool anyBlock = false;
        for (int i = 0; i < 81; ++i)
            anyBlock = anyBlock || out_.file.values[static_cast<size_t>(i)] != 0;
        // Checked only with a full board, so a short board is not reported twice.
        if (rows_ == 9 && !anyBlock) failFile("no blocks on the board");
    }

  private:
    void fail(const std::string& what) {
        errors_.push_back(name_ + ":" + std::to_string(lineNo_) + ": " + what);
    }

    void bulb(const std::vector<std::string>& w) {
        // A second bulb line is reported but still parsed, and a valid one overwrites the first.
        if (haveBulb_) fail("a second bulb line (a stage has one lit bulb)");
        haveBulb_ = true;
        int side = -1, index = -1;
        for (int s = 0; s < 4; ++s)
            if (w.size() > 1 && w[1] == kSides[s]) side = s;
        if (w.size() != 3) {
            fail("write the bulb as 'bulb SIDE INDEX', e.g. 'bulb top 4'");
            return;
        }
        if (side < 0) fail("bulb side '" + w[1] + "' is not top, right, bottom or left");
        if (!toInt(w[2], index) || index < 0 || index > 8)
            fail("bulb index '" + w[2] + "' is not a column or row 0..8");
        // Both problems are reported before the return, and nothing is written unless side and
        // index are both valid.
        if (side < 0 || index < 0 || index > 8) return;
        const bool acrossColumns = side == board::kTop || side == board::kBottom;
        StageFile& f = out_.file;
        // "bulb top 4" stores column 4, row 0; "bulb right 3" stores column 8, row 3.
        f.values[StageFile::kBulbCol] =
            static_cast<int16_t>(acrossColumns ? index : (side == board::kRight ? 8 : 0));
        f.values[StageFile::kBulbRow] =
            static_cast<int16_t>(acrossColumns ? (side == board::kBottom ? 8 : 0) : index);
        f.values[StageFile::kBulbSide] = static_cast<int16_t>(side);
    }

    void strikes(const std::vector<std::string>& w) {
        if (haveStrikes_) fail("a second strikes line");
        haveStrikes_ = true;
        int n = 0;
        // "strikes 0" or "strikes 7" is rejected without writing, so the value keeps its default.
        if (w.size() != 2 || !toInt(w[1], n) || n < 1 || n > 6) {
            fail("write the allowance as 'strikes N' with N from 1 to 6");
            return;
        }
        out_.file.values[StageFile::kStrikes] = static_cast<int16_t>(n);
    }

    void row(const std::string& line) {
        if (rows_ == 9) {
            fail("a tenth row (a stage has nine)");
            return;
        }
        // A row of the wrong length is still read: cells past nine are ignored, missing ones keep
        // their defaults, and the row is counted.
        if (line.size() != 9)
            fail("row " + std::to_string(rows_) + " has " + std::to_string(line.size()) +
                 " cells, a row has 9");
        for (size_t x = 0; x < line.size() && x < 9; ++x) {
            const int k = kindOf(line[x]);
            // A bad character leaves that cell unwritten and the loop goes on, so every bad
            // character in the row is reported.
            if (k < 0) {
                fail(cellName(static_cast<int>(x), rows_) + ": '" + std::string(1, line[x]) +
                     "' is not a cell (" + cellChars() + ")");
                continue;
            }
            out_.file.cell(static_cast<int>(x), rows_) = static_cast<int16_t>(k);
        }
        ++rows_;
    }

    // A reference: the name passed in must outlive the parser, as it does inside parseText.
    const std::string& name_;
    TextStage& out_;
    std::vector<std::string>& errors_;
    int lineNo_ = 0, rows_ = 0;
    bool haveBulb_ = false, haveStrikes_ = false, haveTitle_ = false;
};

}  // namespace

bool parseText(const std::string& name, std::istream& in, TextStage& out,
               std::vector<std::string>& errors) {
    // Success is judged by the errors added in this call, so errors collected earlier do not count
    // against it.
    const size_t before = errors.size();
    out = TextStage{};
    TextParser parser(name, out, errors);
    for (std::string raw; std::getline(in, raw);)
        parser.line(raw);
    parser.finish();
    return errors.size() == before;
}

void checkStage(const std::string& name, const StageFile& stage, size_t bytes,
                std::vector<std::string>& errors) {
    auto fail = [&](const std::string& what) { errors.push_back(name + ": " + what); };
    // Values wholly or partly beyond the end of a short file are missing, not wrong.
    const size_t present = bytes / 2;
    static constexpr const char* kFields[] = {"BulbCol", "BulbRow", "BulbSide", "StrikesLeft"};
    if (bytes < StageFile::kBytes) {
        std::string from =
            present < 81 ? cellName(static_cast<int>(present % 9), static_cast<int>(present / 9))
                         : kFields[present - 81];
        fail(std::to_string(bytes) + " bytes, a stage file holds 170: " + from +
             (present + 1 < StageFile::kValues ? " onwards is missing" : " is missing"));
    } else if (bytes > StageFile::kBytes) {
        fail(std::to_string(bytes) + " bytes, a stage file holds 170 (the game ignores the rest)");
    }

    bool anyBlock = false;
    for (int y = 0; y < 9; ++y)
        for (int x = 0; x < 9; ++x) {
            const int v = stage.cell(x, y);
            // Cells beyond the end of a short file read as 0 and are already covered by the length
            // message.
            if (static_cast<size_t>(board::cellIndex(x, y)) >= present) continue;
            if (v < 0 || v > tiles::kCount)
                fail(cellName(x, y) + ": value " + std::to_string(v) + " out of range 0.." +
                     std::to_string(tiles::kCount));
            else if (v != 0)
                anyBlock = true;
        }
    if (!anyBlock) fail("no blocks on the board");

    auto field = [&](size_t i) { return stage.values[i]; };
    auto has = [&](size_t i) { return i < present; };
    const int side = field(StageFile::kBulbSide), col = field(StageFile::kBulbCol),
              row = field(StageFile::kBulbRow), strikes = field(StageFile::kStrikes);
    if (has(StageFile::kBulbSide) && (side < 0 || side > 3))
        fail("BulbSide " + std::to_string(side) + " out of range 0..3");
    auto coord = [&](size_t i, int v, int must) {
        // A must of -1 means the side fixes nothing for this coordinate; missing fields are
        // skipped.
        if (!has(i)) return;
        const std::string what = std::string(kFields[i - 81]) + " " + std::to_string(v);
        if (v < 0 || v > 8)
            fail(what + " out of range 0..8");
        else if (must >= 0 && v != must && side >= 0 && side <= 3)
            fail(what + " disagrees with the " + sideName(side) + " bulb (must be " +
                 std::to_string(must) + ")");
    };
    // The side has to be both present and in range before it can fix a coordinate.
    const bool sideOk = has(StageFile::kBulbSide) && side >= 0 && side <= 3;
    // A right bulb requires column 8 and a left one column 0; the row below is fixed the same way
    // for top (0) and bottom (8).
    coord(StageFile::kBulbCol, col,
          sideOk && side == board::kRight ? 8 : (sideOk && side == board::kLeft ? 0 : -1));
    coord(StageFile::kBulbRow, row,
          sideOk && side == board::kTop ? 0 : (sideOk && side == board::kBottom ? 8 : -1));
    if (has(StageFile::kStrikes) && (strikes < 1 || strikes > 6))
        fail("StrikesLeft " + std::to_string(strikes) + " out of range 1..6");
}

void checkPath(const std::string& path, std::vector<std::string>& errors) {
    // The suffix test is case-sensitive, so "A.STG" is read as text.
    const bool binary = path.size() >= 4 && path.compare(path.size() - 4, 4, ".stg") == 0;
    if (binary) {
        bool found = false;
        size_t bytes = 0;
        const StageFile stage = StageFile::read(path, &found, &bytes);
        if (!found) {
            errors.push_back(path + ": cannot be read");
            return;
        }
        checkStage(path, stage, bytes, errors);
        return;
    }
    std::ifstream in(path);
    if (!in) {
        errors.push_back(path + ": cannot be read");
        return;
    }
    TextStage text;
    // The result is not needed: any problems are already in errors.
    parseText(path, in, text, errors);
}

std::string formatText(const StageFile& stage, const std::string& title) {
    std::ostringstream out;
    // An empty title writes no comment line, so the first note read back in would become the
    // title.
    if (!title.empty()) out << "# " << title << "\n";
    const int side = stage.values[StageFile::kBulbSide];
    // The index comes from the column for top and bottom bulbs and from the row otherwise, the
    // inverse of what bulb() stores.
    const int index = side == board::kTop || side == board::kBottom
                          ? stage.values[StageFile::kBulbCol]
                          : stage.values[StageFile::kBulbRow];
    out << "bulb " << sideName(side) << " " << index << "\n";
    out << "strikes " << stage.values[StageFile::kStrikes] << "\n";
    for (int y = 0; y < 9; ++y) {
        for (int x = 0; x < 9; ++x)
            out << cellChar(stage.cell(x, y));
        out << "\n";
    }
    return out.str();
}

}  // namespace korvane::stagetool
