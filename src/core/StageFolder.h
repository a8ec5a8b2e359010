// The player's own stages on the desktop: stage files made in the editor, in one folder,
// each written whole (a temporary file beside it, then a rename) under a name the program
// makes itself, and read back with the safe reader.
#pragma once

#include <string>
#include <vector>

#include "core/StageFile.h"

namespace korvane {

// $XDG_DATA_HOME/korvane/stages, or ~/.local/share/korvane/stages where XDG_DATA_HOME is unset
// or not an absolute path; empty (nowhere to save) without a home.
std::string defaultStageFolder();

// Writes `stage` into `folder` (made for the user alone if need be) as the next free
// `stage-NNNN.stg`, never over a file that is there. The new file's path, or empty with the
// reason in `error`.
std::string saveStage(const std::string& folder, const StageFile& stage, std::string* error);

// The stage files of `folder` named as saveStage names them (regular files only), the newest
// first: by their time of change, then by their number.
std::vector<std::string> listStages(const std::string& folder);

// Reads the stage file at `path`: a regular file of exactly one stage's bytes. False, with the
// reason in `error`, for anything else.
bool openStage(const std::string& path, StageFile& out, std::string* error);

}  // namespace korvane
