/*
 * Turns font names, family numbers and style flags into small ids, and ids into faces that
 * HarfBuzz measures and cairo draws. The first call that needs it builds a registry from
 * fontconfig's listing; that listing then stays fixed, while ids, family numbers, opened faces and
 * fallback answers are added on demand and kept for the run. Requests for an id end in IdFor,
 * which picks the nearest installed face, but the font file is opened later, when GetFontFace
 * first meets the id. FallbackFontFor searches the listing when a face lacks a character.
 */
#include "platform/text/TextFonts.h"

#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <cairo-ft.h>
#include <hb-ot.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <memory>
#include <tuple>
#include <vector>

#include "platform/text/FontFace.h"

namespace {

// One installed face as fontconfig lists it.
struct InstalledFace {
    std::vector<std::string> families;       // first is the primary family name
    std::vector<std::string> lowerFamilies;  // the same, lower case, for lookups by name
    std::string fullName;
    std::string file;
    int index = 0;
    int weight = FC_WEIGHT_REGULAR;
    int slant = FC_SLANT_ROMAN;
    int width = FC_WIDTH_NORMAL;
    FcCharSet* charset = nullptr;  // a reference of our own, kept for the whole run
};

// A face the program has given an id.
struct FontEntry {
    std::string family;
    uint8_t face = 0;
    const InstalledFace* installed = nullptr;  // null: nothing is installed at all
    std::unique_ptr<FontFace> loaded;
};

struct Registry {
    FcConfig* config = nullptr;  // our own, kept for the whole run
    // FontEntry::installed and FindInstalledFamily point into this vector, so it must not grow or
    // be reordered once TheRegistry has built it.
    std::vector<InstalledFace> installed;
    std::vector<FontEntry> fonts;                       // id - 1
    std::map<std::string, TextFontID> byFamilyAndFace;  // "family\x01face" (lower case)
    std::map<std::string, int16_t> numberByFamily;      // lower case
    std::map<int16_t, std::string> familyByNumber;
    int16_t nextNumber = 1024;
    std::map<uint64_t, TextFontID> fallbacks;
    FT_Library ft = nullptr;
};

std::string Lower(std::string_view s) {
    std::string out(s);
    // Without the cast a byte above 127 could reach tolower as a negative value, which is
    // undefined.
    for (char& c : out) c = char(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// The numbers the settings use for the classic families, and the families standing in.
constexpr struct {
    int16_t number;
    const char* family;
} kClassicFamilies[] = {
    {0, "DejaVu Sans"},       {1, "DejaVu Sans"},      {3, "DejaVu Sans"},      {4, "DejaVu Sans Mono"},
    {20, "Liberation Serif"}, {21, "Liberation Sans"}, {22, "Liberation Mono"},
};

Registry& TheRegistry() {
    static Registry* registry = [] {
        auto* r = new Registry();
        r->config = FcInitLoadConfigAndFonts();
        FcPattern* all = FcPatternCreate();
        FcObjectSet* objects = FcObjectSetBuild(FC_FAMILY, FC_FULLNAME, FC_FILE, FC_INDEX, FC_WEIGHT, FC_SLANT,
                                                FC_WIDTH, FC_CHARSET, FC_FONTFORMAT, nullptr);
        FcFontSet* listing = FcFontList(r->config, all, objects);
        FcObjectSetDestroy(objects);
        FcPatternDestroy(all);
        for (int i = 0; listing && i < listing->nfont; ++i) {
            FcPattern* p = listing->fonts[i];
            InstalledFace f;
            FcChar8* s = nullptr;
            for (int k = 0; FcPatternGetString(p, FC_FAMILY, k, &s) == FcResultMatch; ++k) {
                f.families.emplace_back(reinterpret_cast<char*>(s));
            }
            // A face without a file or a family name is dropped here, so other functions can take
            // families.front() and lowerFamilies[0] of a stored face unchecked.
            if (FcPatternGetString(p, FC_FILE, 0, &s) != FcResultMatch || f.families.empty()) continue;
            for (const std::string& family : f.families) f.lowerFamilies.push_back(Lower(family));
            f.file = reinterpret_cast<char*>(s);
            if (FcPatternGetString(p, FC_FULLNAME, 0, &s) == FcResultMatch) f.fullName = reinterpret_cast<char*>(s);
            FcPatternGetInteger(p, FC_INDEX, 0, &f.index);
            FcPatternGetInteger(p, FC_WEIGHT, 0, &f.weight);
            FcPatternGetInteger(p, FC_SLANT, 0, &f.slant);
            FcPatternGetInteger(p, FC_WIDTH, 0, &f.width);
            FcCharSet* charset = nullptr;
            // The getter only lends the pattern's set. FcCharSetCopy adds a reference, without
            // which the set would go away with the listing destroyed below.
            if (FcPatternGetCharSet(p, FC_CHARSET, 0, &charset) == FcResultMatch) f.charset = FcCharSetCopy(charset);
            r->installed.push_back(std::move(f));
        }
        // Only what was copied out is kept: fontconfig's patterns hold encoded pointers
        // that leak checkers cannot follow.
        if (listing) FcFontSetDestroy(listing);
        // A stable order, whatever order the directories were read in.
        std::sort(r->installed.begin(), r->installed.end(), [](const InstalledFace& a, const InstalledFace& b) {
            // Faces of a collection share one file, so the index settles their order. BestFace's
            // ties, FirstInstalledFamily and FallbackFontFor depend on this order.
            return std::tie(a.file, a.index) < std::tie(b.file, b.index);
        });
        for (const auto& c : kClassicFamilies) {
            r->familyByNumber[c.number] = c.family;
            // emplace keeps the first number for a name: DejaVu Sans stands under 0, 1 and 3, and
            // GetFNum answers 0 for it.
            r->numberByFamily.emplace(Lower(c.family), c.number);
        }
        FT_Init_FreeType(&r->ft);
        return r;
    }();
    return *registry;
}

bool HasFamily(const InstalledFace& f, const std::string& lowerFamily) {
    return std::find(f.lowerFamilies.begin(), f.lowerFamilies.end(), lowerFamily) != f.lowerFamilies.end();
}

// The family name lowerFamily as the first installed face that has it spells it; null when
// no face has it.
const std::string* FindInstalledFamily(const std::string& lowerFamily) {
    for (const InstalledFace& f : TheRegistry().installed) {
        for (size_t k = 0; k < f.families.size(); ++k) {
            if (f.lowerFamilies[k] == lowerFamily) return &f.families[k];
        }
    }
    return nullptr;
}

// Semi-bold and heavier count as bold, and an oblique slant counts as italic, so several faces of
// a family can share the same flags.
uint8_t FaceFlagsOf(const InstalledFace& f) {
    uint8_t face = 0;
    if (f.weight >= FC_WEIGHT_DEMIBOLD) face |= kFaceBold;
    if (f.slant != FC_SLANT_ROMAN) face |= kFaceItalic;
    if (f.width < FC_WIDTH_NORMAL) face |= kFaceCondensed;
    if (f.width > FC_WIDTH_NORMAL) face |= kFaceExtended;
    return face;
}

// The installed face of a family nearest to the wanted face flags.
const InstalledFace* BestFace(const std::string& lowerFamily, uint8_t face) {
    Registry& r = TheRegistry();
    const InstalledFace* best = nullptr;
    int bestScore = 1 << 30;
    const int wantWeight = (face & kFaceBold) ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR;
    const int wantWidth = (face & kFaceCondensed)  ? FC_WIDTH_CONDENSED
                          : (face & kFaceExtended) ? FC_WIDTH_EXPANDED
                                                   : FC_WIDTH_NORMAL;
    for (const InstalledFace& f : r.installed) {
        if (!HasFamily(f, lowerFamily)) continue;
        const bool italic = f.slant != FC_SLANT_ROMAN;
        // The lowest score wins. With fontconfig's weights of 80 for regular and 200 for bold, a
        // bold request gives an upright regular face 120 * 4 = 480 and a bold italic one 1000, so
        // the upright face is taken.
        int score = std::abs(f.weight - wantWeight) * 4 + std::abs(f.width - wantWidth) * 2;
        if (italic != bool(face & kFaceItalic)) score += 1000;
        // The family's own name first: "DejaVu Sans" is the plain family of its condensed faces.
        if (f.lowerFamilies[0] != lowerFamily) score += 1;
        // The comparison is strict, so among equal scores the first face in file order stays.
        if (score < bestScore) {
            bestScore = score;
            best = &f;
        }
    }
    return best;
}

// Hands out one id per pair of lower-case family and flags. A family that no installed face has
// still gets an id; its installed stays null and GetFontFace uses the default font instead.
TextFontID IdFor(const std::string& family, uint8_t face) {
    Registry& r = TheRegistry();
    // The \x01 keeps the parts apart: without it family "foo" with flags 12 and family "foo1" with
    // flags 2 would share the key "foo12".
    const std::string key = Lower(family) + '\x01' + std::to_string(face);
    if (auto it = r.byFamilyAndFace.find(key); it != r.byFamilyAndFace.end()) return it->second;
    FontEntry e;
    e.family = family;
    e.face = face;
    e.installed = BestFace(Lower(family), face);
    // This may move the entries, so no FontEntry reference may be held across IdFor. Opened faces
    // sit behind unique_ptr and stay where they are.
    r.fonts.push_back(std::move(e));
    const TextFontID id = TextFontID(r.fonts.size());
    r.byFamilyAndFace.emplace(key, id);
    return id;
}

std::string FirstInstalledFamily() {
    Registry& r = TheRegistry();
    return r.installed.empty() ? std::string("sans-serif") : r.installed.front().families.front();
}

}  // namespace

// Full names are tried first, so "Liberation Sans Bold" yields the family's bold id; a name that
// matches only a family yields its plain face. On failure the id is left at 0.
OSStatus FindFontFromName(std::string_view name, TextFontID* id) {
    *id = 0;
    Registry& r = TheRegistry();
    const std::string want = Lower(name);
    if (want.empty()) return kTextInvalidFontErr;
    for (const InstalledFace& f : r.installed) {
        if (!f.fullName.empty() && Lower(f.fullName) == want) {
            *id = IdFor(f.families.front(), FaceFlagsOf(f));
            return noErr;
        }
    }
    if (const std::string* family = FindInstalledFamily(want)) {
        *id = IdFor(*family, 0);
        return noErr;
    }
    return kTextInvalidFontErr;
}

// A name no face has returns 0, the number DejaVu Sans is listed under, and is not recorded. New
// names get numbers in the order they are asked for.
int16_t GetFNum(std::string_view familyName) {
    Registry& r = TheRegistry();
    const std::string want = Lower(familyName);
    if (auto it = r.numberByFamily.find(want); it != r.numberByFamily.end()) return it->second;
    const std::string* family = FindInstalledFamily(want);
    if (family == nullptr) return 0;
    const int16_t n = r.nextNumber++;
    r.numberByFamily.emplace(want, n);
    r.familyByNumber.emplace(n, *family);
    return n;
}

// The map drops repeated names and sorts without regard to case; the spelling comes from the first
// face in file order.
std::vector<std::string> InstalledFontFamilies() {
    std::map<std::string, std::string> byLowerName;
    for (const InstalledFace& f : TheRegistry().installed)
        if (!f.families.empty()) byLowerName.emplace(f.lowerFamilies.front(), f.families.front());
    std::vector<std::string> names;
    names.reserve(byLowerName.size());
    for (auto& [lower, name] : byLowerName) names.push_back(name);
    return names;
}

std::string GetFontName(int16_t familyNumber) {
    Registry& r = TheRegistry();
    auto it = r.familyByNumber.find(familyNumber);
    return it == r.familyByNumber.end() ? std::string() : it->second;
}

// Success means that the number is known, not that the family is installed. Other style bits are
// masked off, or they would make further ids for the same face.
OSStatus FontFamilyToFontID(int16_t familyNumber, uint8_t face, TextFontID* id) {
    const std::string family = GetFontName(familyNumber);
    if (family.empty()) {
        *id = kTextInvalidFontID;
        return kTextInvalidFontErr;
    }
    *id = IdFor(family, face & (kFaceBold | kFaceItalic | kFaceCondensed | kFaceExtended));
    return noErr;
}

TextFontID DefaultTextFont() {
    TextFontID id = 0;
    // The id is a usable index only after noErr, hence the order of the tests. The second one
    // catches a DejaVu Sans that is not installed.
    if (FontFamilyToFontID(0, 0, &id) != noErr || !TheRegistry().fonts[id - 1].installed) {
        id = IdFor(FirstInstalledFamily(), 0);
    }
    return id;
}

std::string FontFamilyOf(TextFontID id) {
    Registry& r = TheRegistry();
    return id >= 1 && id <= r.fonts.size() ? r.fonts[id - 1].family : std::string();
}

uint8_t FontFaceOf(TextFontID id) {
    Registry& r = TheRegistry();
    return id >= 1 && id <= r.fonts.size() ? r.fonts[id - 1].face : 0;
}

namespace {

// The height of a lowercase x per unit of size: the font's own figure when it gives one,
// else the top of its "x" glyph, else half an em.
double XHeightOf(hb_font_t* font, int32_t unitsPerEm) {
    if (unitsPerEm <= 0) return 0.5;
    hb_position_t height = 0;
    if (hb_ot_metrics_get_position(font, HB_OT_METRICS_TAG_X_HEIGHT, &height) && height > 0)
        return double(height) / unitsPerEm;
    hb_codepoint_t glyph = 0;
    hb_glyph_extents_t extents{};
    if (hb_font_get_nominal_glyph(font, 'x', &glyph) && hb_font_get_glyph_extents(font, glyph, &extents) &&
        extents.y_bearing > 0)
        return double(extents.y_bearing) / unitsPerEm;
    return 0.5;
}

}  // namespace

FontFace& GetFontFace(TextFontID id) {
    Registry& r = TheRegistry();
    if (id < 1 || id > r.fonts.size() || !r.fonts[id - 1].installed) {
        const TextFontID def = DefaultTextFont();
        // This test ends the recursion: the call below is made only with an id that has an
        // installed face, so it goes one level deep.
        if (def == id || !r.fonts[def - 1].installed) {
            // Nothing installed at all: a face without glyphs still measures and draws nothing.
            static FontFace empty;
            return empty;
        }
        return GetFontFace(def);
    }
    FontEntry& e = r.fonts[id - 1];
    if (!e.loaded) {
        auto f = std::make_unique<FontFace>();
        f->id = id;
        const InstalledFace& inst = *e.installed;
        hb_blob_t* blob = hb_blob_create_from_file(inst.file.c_str());
        hb_face_t* face = hb_face_create(blob, unsigned(inst.index));
        // The face holds its own reference to the blob, and the font to the face, so both live on
        // through hbFont after ours are dropped.
        hb_blob_destroy(blob);
        f->hbFont = hb_font_create(face);
        f->unitsPerEm = int32_t(hb_face_get_upem(face));
        hb_face_destroy(face);
        // One HarfBuzz unit is now one font unit, which the divisions by unitsPerEm here and in
        // XHeightOf count on: 1024 of 2048 units gives 0.5.
        hb_font_set_scale(f->hbFont, f->unitsPerEm, f->unitsPerEm);
        for (uint32_t cp = 0; cp < 256; ++cp) {
            hb_codepoint_t glyph = 0;
            // Each code point has one bit in words of 64: 'A' is 65, so word 1, bit 1. Glyph 0 is
            // the missing-glyph shape and does not count.
            if (hb_font_get_nominal_glyph(f->hbFont, cp, &glyph) && glyph != 0)
                f->latinGlyphs[cp >> 6] |= uint64_t(1) << (cp & 63);
        }
        hb_font_extents_t ext{};
        if (hb_font_get_h_extents(f->hbFont, &ext)) {
            f->ascent = double(ext.ascender) / f->unitsPerEm;
            // HarfBuzz gives a descender below the baseline as a negative number; with the sign
            // turned, -512 of 2048 units becomes a descent of 0.25.
            f->descent = double(-ext.descender) / f->unitsPerEm;
        }
        f->xHeight = XHeightOf(f->hbFont, f->unitsPerEm);
        FT_Face ftFace = nullptr;
        // FreeType opens the file on its own. If that fails, the face still measures through
        // hbFont but gets no cairo face.
        if (FT_New_Face(r.ft, inst.file.c_str(), inst.index, &ftFace) == 0) {
            f->ftFace = ftFace;
            f->cairoFace = cairo_ft_font_face_create_for_ft_face(ftFace, FT_LOAD_NO_HINTING);
            const uint8_t have = FaceFlagsOf(inst);
            // A style is synthesized when it was asked for and the installed face lacks it: bold
            // italic from a family with just a regular face sets both flags.
            f->syntheticItalic = (e.face & kFaceItalic) && !(have & kFaceItalic);
            f->syntheticBold = (e.face & kFaceBold) && !(have & kFaceBold);
            unsigned int synth = 0;
            if (f->syntheticItalic) synth |= CAIRO_FT_SYNTHESIZE_OBLIQUE;
            if (f->syntheticBold) synth |= CAIRO_FT_SYNTHESIZE_BOLD;
            if (synth) cairo_ft_font_face_set_synthesize(f->cairoFace, synth);
        }
        e.loaded = std::move(f);
    }
    return *e.loaded;
}

bool FaceHasGlyph(FontFace& face, uint32_t cp) {
    if (cp < 256) return (face.latinGlyphs[cp >> 6] >> (cp & 63)) & 1;
    hb_codepoint_t g = 0;
    return face.hbFont && hb_font_get_nominal_glyph(face.hbFont, cp, &g) && g != 0;
}

TextFontID FallbackFontFor(TextFontID base, uint32_t cp) {
    FontFace& baseFace = GetFontFace(base);
    if (FaceHasGlyph(baseFace, cp)) return base;
    Registry& r = TheRegistry();
    // The id fills the upper 32 bits and the character the lower: base 2 and U+4E00 give
    // 0x200004E00.
    const uint64_t key = (uint64_t(base) << 32) | cp;
    if (auto it = r.fallbacks.find(key); it != r.fallbacks.end()) return it->second;
    TextFontID found = base;
    const uint8_t wanted = FontFaceOf(base);
    const InstalledFace* best = nullptr;
    for (const InstalledFace& f : r.installed) {
        if (f.charset && FcCharSetHasChar(f.charset, cp)) {
            // The first face with the character is a stopgap; the first that also has the wanted
            // flags replaces it and ends the search. The charsets answer this without opening font
            // files.
            if (!best || (FaceFlagsOf(f) == wanted && FaceFlagsOf(*best) != wanted)) best = &f;
            if (FaceFlagsOf(f) == wanted) break;
        }
    }
    if (best) found = IdFor(best->families.front(), FaceFlagsOf(*best));
    // A character no face has is stored too, with base as its answer, so the listing is not
    // searched for it again.
    r.fallbacks.emplace(key, found);
    return found;
}
