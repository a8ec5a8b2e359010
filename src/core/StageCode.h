// A stage as a short text to pass on: letters, digits, '-' and '_' (safe in an address and a
// command line), made of a version, the stage and a checksum.
//
//     B 8w0Y...Aw Xk_        version character, the stage's bits six to a character, checksum
//
// The stage's bits: one bit for the form, then
//   compact (0): the lit bulb's side (2 bits) and place on it (4), the strikes (3), one bit a
//                cell for whether it holds a tile, and each tile's kind: a colour block in 2
//                bits, an elbow or an orb in 5;
//   plain (1):   the 85 values of the stage file, 16 bits each, for a stage that does not fit
//                the compact form (values out of range, a bulb off its side).
// The bits are padded with zeros to a whole character. The checksum is three characters (18
// bits) of a hash of every character before it, so a character typed wrong, left out or added
// is caught but for one chance in 262 144.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

#include "core/StageFile.h"

namespace korvane::stagecode {

constexpr int kVersion = 1;
// The plain form of a stage is 232 characters; nothing longer is a code.
constexpr size_t kMaxLength = 240;

// The code of a stage. Every stage file has one, and decoding it gives the same 170 bytes.
std::string encode(const StageFile& stage);

// Reads a code (blanks around it are ignored). On a bad code returns false and says why in one
// line: garbage, too long, of an unknown version, a wrong checksum, or no stage inside.
bool decode(std::string_view code, StageFile& out, std::string& error);

// `body` (a version character and the stage's characters) with its checksum after it: what a
// code's last three characters must be.
std::string withChecksum(std::string_view body);

}  // namespace korvane::stagecode
