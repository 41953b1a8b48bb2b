#pragma once

// Inside platform/text: the FreeType, HarfBuzz and Cairo objects behind a font id.

#include <cairo.h>
#include <hb.h>

#include <cstdint>

#include "platform/text/TextFonts.h"

struct FT_FaceRec_;

struct FontFace {
    TextFontID id = 0;
    FT_FaceRec_* ftFace = nullptr;
    hb_font_t* hbFont = nullptr;  // scaled in font units; callers scale by size / upem
    cairo_font_face_t* cairoFace = nullptr;
    int32_t unitsPerEm = 1000;
    double ascent = 0.8;  // per point of size
    double descent = 0.2;
    double xHeight = 0.5;          // per point: what the ex unit measures
    bool syntheticItalic = false;  // the family has no italic: slant the plain face
    bool syntheticBold = false;
    // Which of the first 256 code points have a glyph, asked once when the face is made: text
    // asks for each of its characters, and most are among these.
    uint64_t latinGlyphs[4] = {};
};

// The face for an id, made on first use; the default face for an unknown id. Never null.
FontFace& GetFontFace(TextFontID id);

// A font that has a glyph for `cp` when `base` has none (transient font matching): the same
// face when it has the glyph or nothing else does.
TextFontID FallbackFontFor(TextFontID base, uint32_t cp);

bool FaceHasGlyph(FontFace& face, uint32_t cp);
