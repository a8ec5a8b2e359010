/*
 * Loads the brush and gothic faces straight from fixed font file paths through FreeType and hands
 * them to Cairo. fontFace keeps each loaded face in a static and returns the same pointer on later
 * calls. useFont sets a face on a context with greyscale antialiasing and no hinting. The program
 * exits with a message if FreeType cannot start or no listed file opens.
 */
#include "fonts.h"

#include <cairo-ft.h>
#include <ft2build.h>
#include FT_FREETYPE_H

#include <cstdio>
#include <cstdlib>

namespace artgen {

namespace {

// Candidate paths are tried in order; the trailing null ends the walk in load.
const char* const kBrushFiles[] = {
    "/usr/share/fonts/truetype/aoyagi-kouzan-t/AoyagiKouzanT.ttf",
    "/usr/share/fonts/truetype/aoyagi-kouzan/AoyagiKouzanT.ttf",
    nullptr,
};
const char* const kGothicFiles[] = {
    "/usr/share/fonts/opentype/ipafont-gothic/ipagp.ttf",
    "/usr/share/fonts/truetype/ipafont-gothic/ipagp.ttf",
    nullptr,
};

cairo_font_face_t* load(const char* const* files, const char* package) {
    // One FreeType library is started on the first call and shared by every later load.
    static FT_Library lib = nullptr;
    if (!lib && FT_Init_FreeType(&lib) != 0) {
        std::fprintf(stderr, "korvane-artgen: cannot start FreeType\n");
        std::exit(1);
    }
    for (const char* const* f = files; *f; ++f) {
        FT_Face face;
        // The first file that opens wins, and its face reaches Cairo with hinting disabled.
        if (FT_New_Face(lib, *f, 0, &face) == 0)
            return cairo_ft_font_face_create_for_ft_face(face, FT_LOAD_NO_HINTING);
    }
    std::fprintf(stderr, "korvane-artgen: font not found; install the Debian package %s\n",
                 package);
    // Running off the list means no file opened, so the program stops and names the package.
    std::exit(1);
}

}  // namespace

cairo_font_face_t* fontFace(Face f) {
    static cairo_font_face_t* brush = nullptr;
    static cairo_font_face_t* gothic = nullptr;
    if (f == Face::Brush) {
        if (!brush) brush = load(kBrushFiles, "fonts-aoyagi-kouzan-t");
        return brush;
    }
    if (!gothic) gothic = load(kGothicFiles, "fonts-ipafont-gothic");
    return gothic;
}

void useFont(cairo_t* cr, Face f, double size) {
    cairo_set_font_face(cr, fontFace(f));
    cairo_set_font_size(cr, size);
    // Cairo copies the options when they are set, so the object is destroyed right after.
    cairo_font_options_t* o = cairo_font_options_create();
    cairo_font_options_set_antialias(o, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(o, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(o, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, o);
    cairo_font_options_destroy(o);
}

}  // namespace artgen
