// The desktop's memory between runs: one small file, read with the safe reader and replaced
// whole (a temporary file beside it, then a rename), so that a run cut short leaves either the
// old text or the new one.
#pragma once

#include <string>

namespace korvane {

// $XDG_STATE_HOME/korvane/keep, or ~/.local/state/korvane/keep where XDG_STATE_HOME is unset
// or not an absolute path; empty (keep nothing) without a home.
std::string defaultKeepPath();

// The text at `path`; empty if there is none, or what is there is not a small regular file.
std::string readKeepFile(const std::string& path);

// Replaces the file at `path` with `text`, making its folder (for the user alone) if need be.
// False if it could not; the old file, if any, is then left as it was.
bool writeKeepFile(const std::string& path, const std::string& text);

}  // namespace korvane
