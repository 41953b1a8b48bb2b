#include "platform/text/TextLayout.h"

#include <cairo.h>
#include <hb.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <cmath>

#include "platform/graphics/CairoPort.h"
#include "platform/graphics/Picture.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/FontFace.h"
#include "platform/text/TextStyle.h"

namespace {

const TextStyle& DefaultStyle() {
    static const TextStyle style;
    return style;
}

bool IsHighSurrogate(UniChar c) { return c >= 0xD800 && c <= 0xDBFF; }
bool IsLowSurrogate(UniChar c) { return c >= 0xDC00 && c <= 0xDFFF; }

// White space that hangs past a line's end and is not counted in its width.
bool IsTrailingWhite(UniChar c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f';
}

// Tab stops lie every this many spaces of the tab's font, from the start of its line (the
// text's start or the last line feed or carriage return before it).
constexpr int kTabSpaces = 8;

// One glyph to draw, with everything needed to draw it later (pictures keep these).
struct GlyphDraw {
    TextFontID font;
    double size;
    RGBColor color;
    uint32_t index;
    double x, y;
};

void DrawGlyphs(const std::vector<GlyphDraw>& glyphs, const Rect* clip, double alpha) {
    GrafPort* port = GetPort();
    if (!port || glyphs.empty()) return;
    cairo_t* cr = BeginPortCairo(*port);
    if (clip) {
        cairo_rectangle(cr, clip->left, clip->top, clip->right - clip->left, clip->bottom - clip->top);
        cairo_clip(cr);
    }
    cairo_font_options_t* options = cairo_font_options_create();
    cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
    cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
    cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
    cairo_set_font_options(cr, options);
    cairo_font_options_destroy(options);
    std::vector<cairo_glyph_t> batch;
    size_t i = 0;
    while (i < glyphs.size()) {
        const GlyphDraw& first = glyphs[i];
        batch.clear();
        size_t j = i;
        while (j < glyphs.size() && glyphs[j].font == first.font && glyphs[j].size == first.size &&
               glyphs[j].color == first.color) {
            batch.push_back(cairo_glyph_t{glyphs[j].index, glyphs[j].x, glyphs[j].y});
            ++j;
        }
        FontFace& face = GetFontFace(first.font);
        if (face.cairoFace) {
            cairo_set_font_face(cr, face.cairoFace);
            cairo_set_font_size(cr, first.size);
            cairo_set_source_rgba(cr, ToCairoComponent(first.color.red), ToCairoComponent(first.color.green),
                                  ToCairoComponent(first.color.blue), alpha);
            cairo_show_glyphs(cr, batch.data(), int(batch.size()));
        }
        i = j;
    }
    cairo_destroy(cr);
}

}  // namespace

TextFontID TextStyle::ResolvedFont() const {
    TextFontID base = font == kTextInvalidFontID || font == 0 ? DefaultTextFont() : font;
    uint8_t face = FontFaceOf(base);
    if (bold) face |= kFaceBold;
    if (italic) face |= kFaceItalic;
    if (condensed) face |= kFaceCondensed;
    if (extended) face |= kFaceExtended;
    if (face == FontFaceOf(base)) return base;
    // The same family with the wanted face flags.
    const int16_t family = GetFNum(FontFamilyOf(base));
    TextFontID id = base;
    if (FontFamilyToFontID(family, face, &id) != noErr) return base;
    return id;
}

struct TextLayout::Shaped {
    struct Glyph {
        uint32_t index;
        double x, y;  // from the text's start, on the baseline
        int32_t cluster;
    };
    struct GlyphRun {
        TextFontID font;
        const TextStyle* style;
        int32_t start;  // the offset of the run's first character
        std::vector<Glyph> glyphs;
    };
    std::vector<GlyphRun> runs;
    std::vector<double> caret;    // per offset 0..length
    std::vector<float> ascent;    // per code unit
    std::vector<float> descent;
    int32_t lineStart = 0;  // after the last line feed or carriage return shaped
};

TextLayout::TextLayout() = default;
TextLayout::~TextLayout() = default;

void TextLayout::Invalidate(int32_t from) {
    mShapedTo = std::min(mShapedTo, std::max(from, 0));
    mBreaksTo = std::min(mBreaksTo, std::max(from, 0));
}

void TextLayout::InvalidateShape(int32_t from) {
    mShapedTo = std::min(mShapedTo, std::max(from, 0));
}

void TextLayout::SetTextPointerLocation(const UniChar* text, int32_t offset, int32_t length) {
    mText = text ? text + offset : nullptr;
    mLength = text ? std::max(length, 0) : 0;
    mSoftBreaks.erase(std::remove_if(mSoftBreaks.begin(), mSoftBreaks.end(),
                                     [this](int32_t b) { return b > mLength; }),
                      mSoftBreaks.end());
    Invalidate(0);
}

// The same characters at a new address: what was shaped and broken stays good.
void TextLayout::TextMoved(const UniChar* newText) {
    mText = newText;
}

void TextLayout::TextInserted(int32_t offset, int32_t count) {
    const int32_t oldLength = mLength;
    mLength += count;
    if (offset == oldLength) {
        // Appended: only a run ending at the old end grows (the first run when it starts at 0).
        if (!mRuns.empty() && mRuns.back().start + mRuns.back().length == offset &&
            (mRuns.back().start > 0 || offset > 0 || mRuns.size() == 1))
            mRuns.back().length += count;
        Invalidate(offset);
        return;
    }
    // Text inserted at a boundary joins the run before it (the first run at offset 0).
    for (Run& r : mRuns) {
        if (offset < r.start || (offset == r.start && r.start > 0)) {
            r.start += count;
        } else if (offset <= r.start + r.length) {
            r.length += count;
        }
    }
    for (int32_t& b : mSoftBreaks) {
        if (b > offset) b += count;
    }
    Invalidate(offset);
}

void TextLayout::TextDeleted() {
    mLength = 0;
    mRuns.clear();
    mSoftBreaks.clear();
    Invalidate(0);
}

void TextLayout::SetRunStyle(const TextStyle* style, int32_t start, int32_t length) {
    if (start < 0) start = 0;
    if (length < 0) length = std::max(mLength - start, 0);
    const int32_t end = start + length;
    InvalidateShape(start);  // break opportunities depend on the text only
    if (mRuns.empty() || start >= mRuns.back().start) {
        // At the end, where a growing text sets its styles: only the last run can overlap.
        if (!mRuns.empty()) {
            Run last = mRuns.back();
            const int32_t lastEnd = last.start + last.length;
            if (lastEnd > start) {
                mRuns.pop_back();
                if (last.start < start) mRuns.push_back(Run{last.start, start - last.start, last.style});
                if (length > 0) mRuns.push_back(Run{start, length, style});
                if (lastEnd > end) mRuns.push_back(Run{end, lastEnd - end, last.style});
                return;
            }
        }
        if (length > 0) mRuns.push_back(Run{start, length, style});
        return;
    }
    std::vector<Run> out;
    for (const Run& r : mRuns) {
        const int32_t rEnd = r.start + r.length;
        if (rEnd <= start || r.start >= end) {
            out.push_back(r);
            continue;
        }
        if (r.start < start) out.push_back(Run{r.start, start - r.start, r.style});
        if (rEnd > end) out.push_back(Run{end, rEnd - end, r.style});
    }
    if (length > 0) out.push_back(Run{start, length, style});
    std::sort(out.begin(), out.end(), [](const Run& a, const Run& b) { return a.start < b.start; });
    mRuns = std::move(out);
}

void TextLayout::StylesChanged() {
    InvalidateShape(0);
}

TextLayout::Shaped& TextLayout::Shape() {
    if (!mShaped) {
        mShaped = std::make_unique<Shaped>();
        mShapedTo = 0;
    }
    Shaped& s = *mShaped;
    if (mShapedTo >= mLength && s.caret.size() == size_t(mLength) + 1) return s;
    // Shape again from the last space before the first changed offset: shaping never joins
    // glyphs across a space, so what lies before it stays as it was.
    int32_t from = std::clamp(mShapedTo, 0, mLength);
    if (s.caret.size() < size_t(from) + 1) from = 0;
    while (from > 0 && mText && mText[from - 1] != ' ') --from;
    while (!s.runs.empty()) {
        std::vector<Shaped::Glyph>& glyphs = s.runs.back().glyphs;
        while (!glyphs.empty() && glyphs.back().cluster >= from) glyphs.pop_back();
        if (!glyphs.empty() || s.runs.back().start < from) break;
        s.runs.pop_back();
    }
    double pen = from > 0 ? s.caret[size_t(from)] : 0.0;
    if (s.lineStart > from) {
        // The line holding the pen started before `from`: find where.
        s.lineStart = 0;
        for (int32_t k = from; k > 0; --k) {
            if (mText[k - 1] == '\n' || mText[k - 1] == '\r') {
                s.lineStart = k;
                break;
            }
        }
    }
    s.caret.resize(size_t(mLength) + 1, 0.0);
    s.ascent.resize(size_t(mLength), 0.f);
    s.descent.resize(size_t(mLength), 0.f);
    mShapedTo = mLength;
    if (mLength == 0 || !mText || from >= mLength) {
        if (mLength >= 0) s.caret[size_t(mLength)] = pen;
        return s;
    }
    double lineOrigin = s.lineStart > 0 ? s.caret[size_t(s.lineStart)] : 0.0;  // for tab stops

    // Shaping sees control characters as spaces; their advances are set afterwards. A few
    // characters before `from` go along as context.
    const int32_t contextStart = std::max(from - 8, 0);
    std::vector<uint16_t> text(mText + contextStart, mText + mLength);
    for (uint16_t& c : text) {
        if (c < 0x20) c = ' ';
    }
    const size_t count = size_t(mLength - from);
    // The style of every offset: its run's, else the run before it, else the default.
    std::vector<const TextStyle*> styleAt(count, nullptr);
    {
        auto ri = std::upper_bound(mRuns.begin(), mRuns.end(), from,
                                   [](int32_t offset, const Run& r) { return offset < r.start + r.length; });
        const TextStyle* last = mRuns.empty() ? &DefaultStyle()
                                : ri == mRuns.begin() ? mRuns.front().style
                                                      : (ri - 1)->style;
        for (int32_t i = from; i < mLength; ++i) {
            while (ri != mRuns.end() && ri->start + ri->length <= i) {
                last = ri->style;
                ++ri;
            }
            const TextStyle* style = ri != mRuns.end() && ri->start <= i ? ri->style : last;
            styleAt[size_t(i - from)] = style ? style : &DefaultStyle();
        }
    }
    // Split into pieces of one style and one font (glyphs missing from a style's font come
    // from a fallback font).
    std::vector<TextFontID> fontAt(count);
    // Resolved once per style: a layout holds few styles and many characters.
    const TextStyle* lastStyle = nullptr;
    TextFontID base = 0;
    FontFace* baseFace = nullptr;
    for (int32_t i = from; i < mLength; ++i) {
        const size_t at = size_t(i - from);
        if (styleAt[at] != lastStyle) {
            lastStyle = styleAt[at];
            base = lastStyle->ResolvedFont();
            baseFace = &GetFontFace(base);
        }
        uint32_t cp = mText[i];
        if (IsHighSurrogate(mText[i]) && i + 1 < mLength && IsLowSurrogate(mText[i + 1])) {
            cp = 0x10000 + ((uint32_t(mText[i]) - 0xD800) << 10) + (uint32_t(mText[i + 1]) - 0xDC00);
        } else if (IsLowSurrogate(mText[i]) && i > from) {
            fontAt[at] = fontAt[at - 1];
            continue;
        }
        fontAt[at] = cp < 0x20 || cp == ' ' || FaceHasGlyph(*baseFace, cp) ? base : FallbackFontFor(base, cp);
    }
    hb_buffer_t* buf = hb_buffer_create();
    int32_t i = from;
    while (i < mLength) {
        int32_t j = i + 1;
        while (j < mLength && styleAt[size_t(j - from)] == styleAt[size_t(i - from)] &&
               fontAt[size_t(j - from)] == fontAt[size_t(i - from)])
            ++j;
        const TextStyle& style = *styleAt[size_t(i - from)];
        FontFace& face = GetFontFace(fontAt[size_t(i - from)]);
        const double scale = style.size / face.unitsPerEm;
        for (int32_t k = i; k < j; ++k) {
            s.ascent[size_t(k)] = float(face.ascent * style.size);
            s.descent[size_t(k)] = float(face.descent * style.size);
        }
        Shaped::GlyphRun run{fontAt[size_t(i - from)], &style, i, {}};
        run.glyphs.reserve(size_t(j - i));  // one glyph a code unit, mostly: no regrowth of big runs
        hb_buffer_clear_contents(buf);
        hb_buffer_add_utf16(buf, text.data(), int(text.size()), unsigned(i - contextStart), j - i);
        hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
        hb_buffer_guess_segment_properties(buf);
        unsigned int glyphCount = 0;
        if (face.hbFont) hb_shape(face.hbFont, buf, nullptr, 0);
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buf, &glyphCount);
        const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
        double spaceAdvance = 0;
        if (face.hbFont) {
            hb_codepoint_t sg = 0;
            if (hb_font_get_nominal_glyph(face.hbFont, ' ', &sg)) {
                spaceAdvance = hb_font_get_glyph_h_advance(face.hbFont, sg) * scale;
            }
        }
        // Walk the clusters (left to right, each a run of glyphs with one cluster value).
        for (int32_t k = i; k <= j; ++k) s.caret[size_t(k)] = pen;
        unsigned int g = 0;
        while (g < glyphCount) {
            const int32_t c0 = int32_t(infos[g].cluster) + contextStart;
            unsigned int h = g;
            double advance = 0;
            while (h < glyphCount && int32_t(infos[h].cluster) + contextStart == c0) {
                advance += pos[h].x_advance * scale;
                ++h;
            }
            const int32_t c1 = h < glyphCount ? int32_t(infos[h].cluster) + contextStart : j;
            const UniChar ch = mText[c0];
            const bool control = ch < 0x20;
            if (ch == '\t') {
                const double stop = spaceAdvance * kTabSpaces;
                const double column = pen - lineOrigin;
                advance = stop > 0 ? (std::floor(column / stop + 1e-9) + 1) * stop - column : 0;
            } else if (control) {
                advance = 0;
            }
            if (style.imposedWidth > 0) advance = style.imposedWidth;
            const double cellStart = pen;
            if (!control) advance += style.beforeShift + style.afterShift;
            double gx = cellStart + (control ? 0 : style.beforeShift);
            for (unsigned int k = g; k < h; ++k) {
                if (!control) {
                    run.glyphs.push_back(Shaped::Glyph{infos[k].codepoint, gx + pos[k].x_offset * scale,
                                                       -pos[k].y_offset * scale, c0});
                }
                if (style.imposedWidth <= 0) gx += pos[k].x_advance * scale;
            }
            const int32_t n = std::max(c1 - c0, 1);
            for (int32_t u = c0; u < c1; ++u) {
                s.caret[size_t(u)] = cellStart + advance * (u - c0) / n;
            }
            pen = cellStart + advance;
            if (ch == '\n' || ch == '\r') {
                lineOrigin = pen;
                s.lineStart = c0 + 1;
            }
            g = h;
        }
        s.caret[size_t(j)] = pen;
        s.runs.push_back(std::move(run));
        i = j;
    }
    hb_buffer_destroy(buf);
    // A low surrogate has no caret of its own: it shares its pair's.
    for (int32_t k = std::max(from, 1); k < mLength; ++k) {
        if (IsLowSurrogate(mText[k]) && IsHighSurrogate(mText[k - 1])) s.caret[size_t(k)] = s.caret[size_t(k - 1)];
    }
    return s;
}

double TextLayout::CaretX(int32_t offset) {
    Shaped& s = Shape();
    offset = std::clamp(offset, 0, mLength);
    return s.caret[size_t(offset)];
}

bool TextLayout::EnsureBreaks() {
    if (mBreaksTo >= mLength && mBreakKinds.size() == size_t(mLength) + 1) return true;
    // Break again from just after the last space before the first changed offset (a break
    // after a space does not depend on what follows beyond the next character, which was
    // there already).
    int32_t from = std::clamp(mBreaksTo, 0, mLength);
    if (mBreakKinds.size() < size_t(from) + 1) from = 0;
    int32_t safe = std::max(from - 1, 0);
    while (safe > 0 && mText[safe - 1] != ' ') --safe;
    mBreakKinds.resize(size_t(mLength) + 1, 0);
    std::fill(mBreakKinds.begin() + safe + 1, mBreakKinds.end(), uint8_t(0));
    mHardBreaks.erase(std::upper_bound(mHardBreaks.begin(), mHardBreaks.end(), safe), mHardBreaks.end());
    mBreaksTo = mLength;
    if (mLength == 0 || !mText) return true;
    UErrorCode status = U_ZERO_ERROR;
    UBreakIterator* bi =
        ubrk_open(UBRK_LINE, "", reinterpret_cast<const UChar*>(mText + safe), mLength - safe, &status);
    if (U_SUCCESS(status)) {
        for (int32_t b = ubrk_first(bi); b != UBRK_DONE; b = ubrk_next(bi)) {
            if (b <= 0 || safe + b > mLength) continue;
            mBreakKinds[size_t(safe + b)] = ubrk_getRuleStatus(bi) >= UBRK_LINE_HARD ? 2 : 1;
        }
        ubrk_close(bi);
    }
    // Line feeds and carriage returns always end a line, even where ICU joins CR LF.
    for (int32_t k = std::max(safe - 1, 0); k < mLength; ++k) {
        if ((mText[k] == '\n' || mText[k] == '\r') && !(mText[k] == '\r' && k + 1 < mLength && mText[k + 1] == '\n')) {
            mBreakKinds[size_t(k + 1)] = 2;
        }
    }
    // The end of the text is no forced break unless a line feed ends it.
    if (mBreakKinds[size_t(mLength)] == 2 && mText[mLength - 1] != '\n' && mText[mLength - 1] != '\r') {
        mBreakKinds[size_t(mLength)] = 1;
    }
    for (int32_t o = safe + 1; o <= mLength; ++o)
        if (mBreakKinds[size_t(o)] == 2) mHardBreaks.push_back(o);
    return true;
}

int32_t TextLayout::NextHardBreak(int32_t offset) const {
    auto it = std::upper_bound(mHardBreaks.begin(), mHardBreaks.end(), offset);
    return it == mHardBreaks.end() ? mLength : *it;
}

bool TextLayout::IsBreakOpportunity(int32_t offset) {
    EnsureBreaks();
    return offset > 0 && offset <= mLength && mBreakKinds[size_t(offset)] != 0;
}

OSStatus TextLayout::BreakLine(int32_t start, double width, bool setSoftBreak, int32_t* lineBreak) {
    start = std::clamp(start, 0, mLength);
    if (start >= mLength || !mText) {
        *lineBreak = mLength;
        return noErr;
    }
    EnsureBreaks();
    const int32_t limit = NextHardBreak(start);
    const double origin = CaretX(start);
    // A hair of slack so that a width measured by the caller always fits itself.
    const double allowed = width + 1e-6;
    int32_t best = -1;
    for (int32_t o = start + 1; o <= limit; ++o) {
        if (o != limit && mBreakKinds[size_t(o)] == 0) continue;
        int32_t trimmed = o;
        while (trimmed > start && IsTrailingWhite(mText[trimmed - 1])) --trimmed;
        if (CaretX(trimmed) - origin <= allowed) {
            best = o;
        } else {
            break;
        }
    }
    OSStatus status = noErr;
    if (best < 0) {
        status = kTextLineBreakInWord;
        best = start;
        for (int32_t o = start + 1; o <= limit; ++o) {
            if (o < mLength && IsLowSurrogate(mText[o]) && IsHighSurrogate(mText[o - 1])) continue;
            if (CaretX(o) - origin <= allowed) best = o;
            else break;
        }
    }
    if (setSoftBreak) {
        ClearSoftLineBreaks(start + 1, limit);
        if (best > start) SetSoftLineBreak(best);
    }
    *lineBreak = best;
    return status;
}

void TextLayout::SetSoftLineBreak(int32_t offset) {
    if (offset <= 0 || offset > mLength) return;
    auto it = std::lower_bound(mSoftBreaks.begin(), mSoftBreaks.end(), offset);
    if (it == mSoftBreaks.end() || *it != offset) mSoftBreaks.insert(it, offset);
}

void TextLayout::ClearSoftLineBreaks(int32_t start, int32_t end) {
    // Sorted: one range goes (lines are broken front to back, so it is mostly at the end).
    auto first = std::lower_bound(mSoftBreaks.begin(), mSoftBreaks.end(), start);
    auto last = std::upper_bound(first, mSoftBreaks.end(), end);
    mSoftBreaks.erase(first, last);
}

int32_t TextLayout::LineStartOf(int32_t offset) const {
    auto it = std::upper_bound(mSoftBreaks.begin(), mSoftBreaks.end(), offset);
    if (it == mSoftBreaks.begin()) return 0;
    return *(it - 1);
}

OSStatus TextLayout::GetGlyphBounds(int32_t start, int32_t length, TextTrapezoid* bounds) {
    *bounds = TextTrapezoid{};
    if (!mText) return kTextNoLayoutErr;
    start = std::clamp(start, 0, mLength);
    const int32_t end = length < 0 ? mLength : std::clamp(start + length, start, mLength);
    Shaped& s = Shape();
    const double origin = s.caret[size_t(LineStartOf(start))];
    const double x0 = s.caret[size_t(start)] - origin, x1 = s.caret[size_t(end)] - origin;
    double ascent = 0, descent = 0;
    for (int32_t k = start; k < end; ++k) {
        ascent = std::max(ascent, double(s.ascent[size_t(k)]));
        descent = std::max(descent, double(s.descent[size_t(k)]));
    }
    if (end == start && mLength > 0) {
        const size_t k = size_t(std::min(start, mLength - 1));
        ascent = s.ascent[k];
        descent = s.descent[k];
    }
    *bounds = TextTrapezoid{x0, -ascent, x1, -ascent, x1, descent, x0, descent};
    return noErr;
}

double TextLayout::MeasureWidth(int32_t start, int32_t length) {
    start = std::clamp(start, 0, mLength);
    const int32_t end = length < 0 ? mLength : std::clamp(start + length, start, mLength);
    return CaretX(end) - CaretX(start);
}

double TextLayout::OffsetToPosition(int32_t offset) {
    offset = std::clamp(offset, 0, mLength);
    return CaretX(offset) - CaretX(LineStartOf(offset));
}

int32_t TextLayout::PositionToOffset(int32_t lineStart, double x) {
    lineStart = std::clamp(lineStart, 0, mLength);
    auto next = std::upper_bound(mSoftBreaks.begin(), mSoftBreaks.end(), lineStart);
    const int32_t lineEnd = next == mSoftBreaks.end() ? mLength : *next;
    const double origin = CaretX(lineStart);
    int32_t best = lineStart;
    double bestDistance = std::abs(x);
    for (int32_t o = lineStart + 1; o <= lineEnd; ++o) {
        if (o < mLength && IsLowSurrogate(mText[o]) && IsHighSurrogate(mText[o - 1])) continue;
        const double d = std::abs(CaretX(o) - origin - x);
        if (d < bestDistance) {
            best = o;
            bestDistance = d;
        }
    }
    return best;
}

void TextLayout::DrawText(int32_t start, int32_t length, double x, double y, const Rect* clip, double alpha) {
    if (!mText || !GetPort()) return;
    start = std::clamp(start, 0, mLength);
    const int32_t end = length < 0 ? mLength : std::clamp(start + length, start, mLength);
    if (end <= start) return;
    Shaped& s = Shape();
    const double origin = s.caret[size_t(LineStartOf(start))];
    std::vector<GlyphDraw> glyphs;
    for (const Shaped::GlyphRun& run : s.runs) {
        for (const Shaped::Glyph& g : run.glyphs) {
            if (g.cluster < start || g.cluster >= end) continue;
            glyphs.push_back(GlyphDraw{run.font, run.style->size, run.style->color, g.index, x + g.x - origin, y + g.y});
        }
    }
    const bool hasClip = clip != nullptr;
    const Rect clipRect = clip ? *clip : Rect{};
    if (RecordInPicture([glyphs, hasClip, clipRect, alpha] { DrawGlyphs(glyphs, hasClip ? &clipRect : nullptr, alpha); })) {
        return;
    }
    DrawGlyphs(glyphs, clip, alpha);
}

void TextLayout::HighlightText(int32_t start, int32_t length, double x, double y, const Rect* clip) {
    GrafPort* port = GetPort();
    if (!mText || !port) return;
    TextTrapezoid b;
    if (GetGlyphBounds(start, length, &b) != noErr || b.lowerRightX <= b.lowerLeftX) return;
    const bool hasClip = clip != nullptr;
    const Rect clipRect = clip ? *clip : Rect{};
    auto paint = [=] {
        GrafPort* p = GetPort();
        if (!p) return;
        cairo_t* cr = BeginPortCairo(*p);
        if (hasClip) {
            cairo_rectangle(cr, clipRect.left, clipRect.top, clipRect.right - clipRect.left, clipRect.bottom - clipRect.top);
            cairo_clip(cr);
        }
        // The selection colour, multiplied so that dark text stays dark on it.
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        cairo_set_source_rgb(cr, 0xB4 / 255.0, 0xD5 / 255.0, 0xFE / 255.0);
        const double top = std::floor(y + b.upperLeftY), bottom = std::ceil(y + b.lowerLeftY);
        cairo_rectangle(cr, std::floor(x + b.lowerLeftX), top, std::ceil(x + b.lowerRightX) - std::floor(x + b.lowerLeftX),
                        bottom - top);
        cairo_fill(cr);
        cairo_destroy(cr);
    };
    if (RecordInPicture(paint)) return;
    paint();
}
