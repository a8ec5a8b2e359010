// Font faces loaded straight from their files, so the pictures never depend
// on which face fontconfig would pick.
#pragma once

#include <cairo.h>

namespace artgen {

enum class Face { Brush, Gothic };

// The Cairo face for `f`; loaded once, kept for the life of the program.
// Exits with a message when the font file is missing.
cairo_font_face_t* fontFace(Face f);

// Select `f` at `size` pixels on `cr`, with plain greyscale antialiasing and
// no hinting, so the glyph shapes do not depend on the local settings.
void useFont(cairo_t* cr, Face f, double size);

}  // namespace artgen
