#include "platform/text/TextLayout.h"

#include <cairo.h>
#include <hb.h>
#include <unicode/ubrk.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <new>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>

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
bool IsTrailingWhite(UniChar c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

// Tab stops lie every this many spaces of the tab's font, from the start of its line (the
// text's start or the last line feed or carriage return before it).
constexpr int kTabSpaces = 8;

// Drawing happens on the main thread and on the threads that hold the baton; the switch is
// set from the main thread.
std::atomic<bool> sTextSmoothing{true};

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
    cairo_font_options_set_antialias(options, sTextSmoothing.load() ? CAIRO_ANTIALIAS_GRAY : CAIRO_ANTIALIAS_NONE);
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
        if (face.cairoFace && first.size > 0) {  // text of no size draws nothing (cairo refuses the size)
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

void SetTextSmoothing(bool inOn) { sTextSmoothing.store(inOn); }

bool IsTextSmoothing() { return sTextSmoothing.load(); }

void TextStyle::GetExtents(double* ascent, double* descent) const {
    const FontFace& face = GetFontFace(ResolvedFont());
    *ascent = face.ascent * size;
    *descent = face.descent * size;
}

double TextStyle::GetXHeight() const { return GetFontFace(ResolvedFont()).xHeight * size; }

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
        int32_t cluster;
        float dx, dy;  // from the caret of its cluster, on the baseline (16 bytes a glyph)
    };
    // A run's glyphs are made when it is first drawn: laying out a big text touches only its
    // carets, and a page draws a small part of what it lays out. Runs are cut between words every
    // kRunChars characters or so, so that drawing a line makes the glyphs of a few runs only.
    static constexpr int32_t kRunChars = 2048;
    struct GlyphRun {
        TextFontID font;
        const TextStyle* style;
        int32_t start;  // the offset of the run's first character
        int32_t end;    // the offset after its last
        float ascent, descent;
        bool glyphsMade = false;
        std::vector<Glyph> glyphs;  // in cluster order (text runs left to right)
    };
    // The caret of each offset, in blocks that stay where they are as the text grows: a growing
    // megabyte text copied its carets into a new array at each step. The first block is sized to
    // the text and doubles up to a whole block: a page of short cells shapes thousands of texts
    // of a few characters each.
    class Carets {
    public:
        double& operator[](size_t offset) { return mBlocks[offset >> kShift][offset & kMask]; }
        size_t size() const { return mSize; }
        // New carets are left unset: Shape() writes every one from where it starts.
        void resize(size_t size) {
            const size_t blocks = (size + kMask) >> kShift;
            while (mBlocks.size() > blocks && mBlocks.size() > 1) mBlocks.pop_back();
            GrowFirst(blocks > 1 ? kBlock : size);
            while (mBlocks.size() < blocks) mBlocks.push_back(std::make_unique_for_overwrite<double[]>(kBlock));
            mSize = size;
        }

    private:
        static constexpr size_t kShift = 12;
        static constexpr size_t kBlock = size_t(1) << kShift;
        static constexpr size_t kMask = kBlock - 1;
        static constexpr size_t kFirstPlaces = 16;
        void GrowFirst(size_t places) {
            if (places <= mFirstPlaces) return;
            const size_t grown = std::min(std::max({places, mFirstPlaces * 2, kFirstPlaces}), kBlock);
            auto block = std::make_unique_for_overwrite<double[]>(grown);
            if (!mBlocks.empty()) {
                std::copy_n(mBlocks[0].get(), std::min(mSize, mFirstPlaces), block.get());
                mBlocks[0] = std::move(block);
            } else {
                mBlocks.push_back(std::move(block));
            }
            mFirstPlaces = grown;
        }
        std::vector<std::unique_ptr<double[]>> mBlocks;
        size_t mFirstPlaces = 0;  // the first block's places; later blocks hold kBlock
        size_t mSize = 0;
    };
    std::vector<GlyphRun> runs;  // in order, covering the text
    Carets caret;                // per offset 0..length
    int32_t lineStart = 0;       // after the last line feed or carriage return shaped
};

namespace {

// A glyph as shaping gives it, in font units, its cluster relative to the shaped word.
struct WordGlyph {
    uint32_t index;
    int32_t cluster;
    int32_t xAdvance, xOffset, yOffset;
};

void ShapeWord(FontFace& face, const UniChar* chars, int32_t count, hb_buffer_t* buf, std::vector<WordGlyph>& out) {
    out.clear();
    if (!face.hbFont || count <= 0) return;
    hb_buffer_clear_contents(buf);
    hb_buffer_add_utf16(buf, reinterpret_cast<const uint16_t*>(chars), count, 0, count);
    hb_buffer_set_direction(buf, HB_DIRECTION_LTR);
    hb_buffer_guess_segment_properties(buf);
    hb_shape(face.hbFont, buf, nullptr, 0);
    unsigned int n = 0;
    const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buf, &n);
    const hb_glyph_position_t* pos = hb_buffer_get_glyph_positions(buf, nullptr);
    out.reserve(n);
    for (unsigned int g = 0; g < n; ++g)
        out.push_back(WordGlyph{infos[g].codepoint, int32_t(infos[g].cluster), pos[g].x_advance, pos[g].x_offset,
                                pos[g].y_offset});
}

// Text repeats its words: the shapes of short words are kept per font, so that a word met
// again is not shaped again (shaping never joins glyphs across a space, so a word shapes the
// same wherever it stands). One cache per thread; it starts over when it grows too big.
// Every word of every layout is looked up here: the words and their glyphs lie in two flat
// stores and the table holds their places with each word's hash, so a look-up reads one slot
// and the word's characters, not a chain of nodes.
class WordShapes {
public:
    // The word's glyphs, good until the next call.
    std::span<const WordGlyph> Get(FontFace& face, const UniChar* chars, int32_t count, hb_buffer_t* buf) {
        if (count > kMaxWord) {
            ShapeWord(face, chars, count, buf, mShaped);
            return mShaped;
        }
        uint64_t hash = 14695981039346656037ull;  // FNV-1a over the face and the characters
        auto mix = [&hash](uint32_t unit) {
            hash ^= unit;
            hash *= 1099511628211ull;
        };
        mix(face.id & 0xFFFF);
        mix(face.id >> 16);
        for (int32_t i = 0; i < count; ++i) mix(chars[i]);
        hash |= 1;                           // 0 marks a free slot
        if (!mSlots) mSlots = FreshSlots();  // on first use: most threads never shape
        size_t at = size_t(hash) & (kSlots - 1);
        for (;; at = (at + 1) & (kSlots - 1)) {
            const Slot& slot = mSlots[at];
            if (slot.hash == 0) break;
            if (slot.hash == hash && slot.face == face.id && slot.length == uint32_t(count) &&
                std::equal(chars, chars + count, mWords.begin() + slot.word))
                return std::span<const WordGlyph>(mGlyphs.data() + slot.glyphs, slot.glyphCount);
        }
        if (mCount >= kMaxWords) {
            mSlots = FreshSlots();
            mWords.clear();
            mGlyphs.clear();
            mCount = 0;
            at = size_t(hash) & (kSlots - 1);
        }
        ShapeWord(face, chars, count, buf, mShaped);
        Slot& slot = mSlots[at];
        slot = Slot{hash,
                    face.id,
                    uint32_t(mWords.size()),
                    uint32_t(count),
                    uint32_t(mGlyphs.size()),
                    uint32_t(mShaped.size())};
        mWords.insert(mWords.end(), chars, chars + count);
        mGlyphs.insert(mGlyphs.end(), mShaped.begin(), mShaped.end());
        ++mCount;
        return std::span<const WordGlyph>(mGlyphs.data() + slot.glyphs, slot.glyphCount);
    }

private:
    struct Slot {
        uint64_t hash = 0;
        uint32_t face = 0;
        uint32_t word = 0;  // where its characters start in mWords
        uint32_t length = 0;
        uint32_t glyphs = 0;  // where its glyphs start in mGlyphs
        uint32_t glyphCount = 0;
    };
    static constexpr int32_t kMaxWord = 32;
    static constexpr size_t kMaxWords = size_t(1) << 15;
    static constexpr size_t kSlots = kMaxWords * 2;  // at most half full: probes stay short
    static_assert(std::is_trivially_copyable_v<Slot> && std::is_trivially_destructible_v<Slot>);
    struct FreeSlots {
        void operator()(Slot* slots) const { std::free(slots); }
    };
    // The table is 2 MB: zeroed pages from the system, touched only where words land, instead
    // of writing every slot before the first word (a start's first text waited for that).
    static std::unique_ptr<Slot[], FreeSlots> FreshSlots() {
        auto* slots = static_cast<Slot*>(std::calloc(kSlots, sizeof(Slot)));
        if (!slots) throw std::bad_alloc();
        return std::unique_ptr<Slot[], FreeSlots>(slots);
    }
    std::unique_ptr<Slot[], FreeSlots> mSlots;
    std::vector<UniChar> mWords;
    std::vector<WordGlyph> mGlyphs;
    size_t mCount = 0;
    std::vector<WordGlyph> mShaped;  // a word just shaped, or a long one that is not kept
};

// One line-break iterator per thread, given each text in turn: opening one costs more than
// breaking a short text.
UBreakIterator* LineBreaker() {
    struct Holder {
        UBreakIterator* iterator = nullptr;
        bool tried = false;
        ~Holder() {
            if (iterator) ubrk_close(iterator);
        }
    };
    thread_local Holder holder;
    if (!holder.tried) {
        holder.tried = true;
        UErrorCode status = U_ZERO_ERROR;
        holder.iterator = ubrk_open(UBRK_LINE, "", nullptr, 0, &status);
        if (U_FAILURE(status)) holder.iterator = nullptr;
    }
    return holder.iterator;
}

WordShapes& Words() {
    thread_local WordShapes words;
    return words;
}

// One shaping buffer per thread, emptied for each word: making one costs more than shaping a
// short word.
hb_buffer_t* ShapingBuffer() {
    struct Holder {
        hb_buffer_t* buffer = hb_buffer_create();
        ~Holder() { hb_buffer_destroy(buffer); }
    };
    thread_local Holder holder;
    return holder.buffer;
}

// The end of the word that starts at w, before end: a space or a control character stands
// alone, other characters run up to the next one. Shape() and MakeGlyphs() both cut a run's
// words here, so the glyphs MakeGlyphs places are those Shape() measured.
// The longest piece of a word shaped at once: a word of megabytes without a space would
// otherwise go to the shaper whole, which holds several times its size in glyph data.
// Glyphs never join across this many characters in real text.
constexpr int32_t kMaxShapedWord = 4096;

int32_t WordEnd(const UniChar* text, int32_t w, int32_t end) {
    int32_t e = w + 1;
    if (text[w] != ' ' && text[w] >= 0x20)
        while (e < end && text[e] != ' ' && text[e] >= 0x20 && e - w < kMaxShapedWord) ++e;
    if (e - w == kMaxShapedWord && e < end) {
        // A long word is cut before a character that starts a cluster: not inside a surrogate
        // pair, nor before a combining mark.
        int32_t cut = e;
        while (cut > w + kMaxShapedWord / 2 &&
               (IsLowSurrogate(text[cut]) || (text[cut] >= 0x300 && text[cut] < 0x370) ||
                (text[cut] >= 0x200C && text[cut] <= 0x200D)))
            --cut;
        e = cut;
    }
    return e;
}

}  // namespace

TextLayout::TextLayout() = default;
TextLayout::~TextLayout() = default;

void TextLayout::Invalidate(int32_t from) {
    mShapedTo = std::min(mShapedTo, std::max(from, 0));
    mBreaksTo = std::min(mBreaksTo, std::max(from, 0));
    ClipScan(from);
}

void TextLayout::InvalidateShape(int32_t from) {
    mShapedTo = std::min(mShapedTo, std::max(from, 0));
    ClipScan(from);
}

void TextLayout::ClipScan(int32_t from) {
    if (mScanStart < 0) return;
    // Carets and break kinds are made again from after the last space before the character
    // before `from` (see Shape and EnsureBreaks): what lies up to there stays as it was.
    int32_t safe = std::clamp(from - 1, 0, mLength);
    while (safe > 0 && mText && mText[safe - 1] != ' ') --safe;
    if (!mText || safe <= mScanStart)
        mScanStart = -1;
    else
        mScanNext = std::min(mScanNext, safe + 1);
}

void TextLayout::SetTextPointerLocation(const UniChar* text, int32_t offset, int32_t length) {
    mText = text ? text + offset : nullptr;
    mLength = text ? std::max(length, 0) : 0;
    mSoftBreaks.erase(std::remove_if(mSoftBreaks.begin(), mSoftBreaks.end(), [this](int32_t b) { return b > mLength; }),
                      mSoftBreaks.end());
    Invalidate(0);
}

// The same characters at a new address: what was shaped and broken stays good.
void TextLayout::TextMoved(const UniChar* newText) { mText = newText; }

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
    mRuns.clear();
    for (const Run& r : out) mRuns.push_back(r);
}

void TextLayout::StylesChanged() { InvalidateShape(0); }

void TextLayout::ReleaseShapes() {
    mScanStart = -1;
    mShaped.reset();
    mShapedTo = 0;
    std::vector<uint8_t>().swap(mBreakKinds);
    std::vector<int32_t>().swap(mHardBreaks);
    mBreaksTo = 0;
}

// Shapes a layout's text from one offset on, in three steps: the text is cut into pieces of one
// style and one font (a glyph missing from a style's font comes from a fallback font), each
// piece is shaped word by word, and each cluster's advance sets the carets of its characters.
class TextLayout::Shaper {
public:
    Shaper(TextLayout& layout, Shaped& shaped) : mText(layout.mText), mLength(layout.mLength), mRuns(layout.mRuns), s(shaped) {}

    // Takes back what was shaped from the last space before the first changed offset: shaping
    // never joins glyphs across a space, so what lies before it stays as it was. Answers that
    // offset.
    int32_t Rewind(int32_t shapedTo) {
        int32_t from = std::clamp(shapedTo, 0, mLength);
        if (s.caret.size() < size_t(from) + 1) from = 0;
        while (from > 0 && mText && mText[from - 1] != ' ') --from;
        while (!s.runs.empty() && s.runs.back().end > from) {
            Shaped::GlyphRun& last = s.runs.back();
            if (last.start >= from) {
                s.runs.pop_back();
                continue;
            }
            last.end = from;
            last.glyphsMade = false;
            last.glyphs.clear();
        }
        mPen = from > 0 ? s.caret[size_t(from)] : 0.0;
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
        return from;
    }

    // The carets of an empty rest all stand at the pen.
    void FillTo(int32_t from, int32_t to) {
        for (int32_t k = from; k <= to; ++k) s.caret[size_t(k)] = mPen;
    }

    void ShapeFrom(int32_t from) {
        mFrom = from;
        mLineOrigin = s.lineStart > 0 ? s.caret[size_t(s.lineStart)] : 0.0;  // for tab stops
        mRun = std::upper_bound(mRuns.begin(), mRuns.end(), from,
                                [](int32_t offset, const Run& r) { return offset < r.start + r.length; });
        mLastRunStyle = mRuns.empty()           ? &DefaultStyle()
                        : mRun == mRuns.begin() ? mRuns.front().style
                                                : (mRun - 1)->style;
        int32_t i = from;
        const TextStyle* pieceStyle = nullptr;
        TextFontID pieceFont = 0;
        Classify(i, pieceStyle, pieceFont);
        while (i < mLength) {
            const TextStyle* nextStyle = nullptr;
            TextFontID nextFont = 0;
            const int32_t j = PieceEnd(i, pieceStyle, pieceFont, nextStyle, nextFont);
            ShapePiece(i, j, *pieceStyle, pieceFont);
            i = j;
            pieceStyle = nextStyle;
            pieceFont = nextFont;
        }
        // A low surrogate has no caret of its own: it shares its pair's.
        for (int32_t k = std::max(from, 1); k < mLength; ++k) {
            if (IsLowSurrogate(mText[k]) && IsHighSurrogate(mText[k - 1])) s.caret[size_t(k)] = s.caret[size_t(k - 1)];
        }
    }

private:
    // The style and font of offset i, asked in increasing order: its run's style, else the run
    // before it, else the default; a low surrogate goes with its pair.
    void Classify(int32_t i, const TextStyle*& style, TextFontID& font) {
        while (mRun != mRuns.end() && mRun->start + mRun->length <= i) {
            mLastRunStyle = mRun->style;
            ++mRun;
        }
        if (mRun != mRuns.end() && mRun->start <= i) {
            style = mRun->style;
            mStyleUntil = mRun->start + mRun->length;
        } else {
            style = mLastRunStyle;
            mStyleUntil = mRun != mRuns.end() ? mRun->start : mLength;
        }
        if (!style) style = &DefaultStyle();
        if (style != mResolvedFor) {
            // Resolved once per style: a layout holds few styles and many characters.
            mResolvedFor = style;
            mBase = style->ResolvedFont();
            mBaseFace = &GetFontFace(mBase);
        }
        uint32_t cp = mText[i];
        if (IsHighSurrogate(mText[i]) && i + 1 < mLength && IsLowSurrogate(mText[i + 1])) {
            cp = 0x10000 + ((uint32_t(mText[i]) - 0xD800) << 10) + (uint32_t(mText[i + 1]) - 0xDC00);
        } else if (IsLowSurrogate(mText[i]) && i > mFrom) {
            font = mPreviousFont;
            return;
        }
        font = cp < 0x20 || cp == ' ' || FaceHasGlyph(*mBaseFace, cp) ? mBase : FallbackFontFor(mBase, cp);
        mPreviousFont = font;
    }

    // Where the piece of one style and one font that starts at i ends; the next piece's style
    // and font are classified on the way.
    int32_t PieceEnd(int32_t i, const TextStyle* pieceStyle, TextFontID pieceFont, const TextStyle*& nextStyle,
                     TextFontID& nextFont) {
        int32_t j = i + 1;
        while (j < mLength) {
            if (pieceFont == mBase && mResolvedFor == pieceStyle) {
                // ASCII that the style's own font has, in the same style: classified in bulk.
                const int32_t until = std::min(mStyleUntil, mLength);
                while (j < until && mText[j] < 0x80 &&
                       (mText[j] <= ' ' || ((mBaseFace->latinGlyphs[mText[j] >> 6] >> (mText[j] & 63)) & 1)))
                    ++j;
                if (j >= mLength) break;
            }
            Classify(j, nextStyle, nextFont);
            if (nextStyle != pieceStyle || nextFont != pieceFont) break;
            ++j;
        }
        return j;
    }

    // What a piece's cells need of its style and font.
    struct PieceMetrics {
        const TextStyle& style;
        FontFace& face;
        double scale;
        double spaceAdvance = -1;  // asked of the font at the piece's first tab
    };

    double TabStop(PieceMetrics& piece) {
        if (piece.spaceAdvance < 0) {
            piece.spaceAdvance = 0;
            hb_codepoint_t sg = 0;
            if (piece.face.hbFont && hb_font_get_nominal_glyph(piece.face.hbFont, ' ', &sg))
                piece.spaceAdvance = hb_font_get_glyph_h_advance(piece.face.hbFont, sg) * piece.scale;
        }
        return piece.spaceAdvance * kTabSpaces;
    }

    // Shapes [i, j) word by word (WordEnd); controls are shaped as nothing: their advances are
    // set by Cell.
    void ShapePiece(int32_t i, int32_t j, const TextStyle& style, TextFontID font) {
        FontFace& face = GetFontFace(font);
        PieceMetrics piece{style, face, style.size / face.unitsPerEm};
        const float ascent = float(piece.face.ascent * style.size), descent = float(piece.face.descent * style.size);
        s.runs.push_back(Shaped::GlyphRun{font, &style, i, j, ascent, descent, false, {}});
        for (int32_t k = i; k <= j; ++k) s.caret[size_t(k)] = mPen;
        hb_buffer_t* buf = ShapingBuffer();
        WordShapes& words = Words();
        int32_t w = i;
        while (w < j) {
            if (w - s.runs.back().start >= Shaped::kRunChars) {
                s.runs.back().end = w;
                s.runs.push_back(Shaped::GlyphRun{font, &style, w, j, ascent, descent, false, {}});
            }
            if (mText[w] < 0x20) {
                Cell(piece, w, w + 1, nullptr, 0);
                ++w;
                continue;
            }
            const int32_t e = WordEnd(mText, w, j);
            const std::span<const WordGlyph> glyphs = words.Get(piece.face, mText + w, e - w, buf);
            // Walk the clusters (left to right, each a run of glyphs with one cluster value).
            size_t g = 0;
            while (g < glyphs.size()) {
                const int32_t c0 = glyphs[g].cluster + w;
                size_t h = g;
                while (h < glyphs.size() && glyphs[h].cluster + w == c0) ++h;
                const int32_t c1 = h < glyphs.size() ? glyphs[h].cluster + w : e;
                Cell(piece, c0, c1, glyphs.data() + g, h - g);
                g = h;
            }
            if (glyphs.empty()) FillTo(w, e);
            w = e;
        }
        s.caret[size_t(j)] = mPen;
    }

    // One cell: the characters [c0, c1) and their glyphs (none for a control character). A tab
    // goes to the next stop; a line end starts the tab stops again.
    void Cell(PieceMetrics& piece, int32_t c0, int32_t c1, const WordGlyph* glyphs, size_t count) {
        const TextStyle& style = piece.style;
        const UniChar ch = mText[c0];
        const bool control = ch < 0x20;
        double advance = 0;
        for (size_t k = 0; k < count; ++k) advance += glyphs[k].xAdvance * piece.scale;
        if (ch == '\t') {
            const double stop = TabStop(piece);
            const double column = mPen - mLineOrigin;
            advance = stop > 0 ? (std::floor(column / stop + 1e-9) + 1) * stop - column : 0;
        } else if (control) {
            advance = 0;
        }
        if (style.imposedWidth > 0) advance = style.imposedWidth;
        const double cellStart = mPen;
        if (!control) advance += style.beforeShift + style.afterShift;
        const int32_t n = std::max(c1 - c0, 1);
        if (n == 1)
            s.caret[size_t(c0)] = cellStart;
        else
            for (int32_t u = c0; u < c1; ++u) s.caret[size_t(u)] = cellStart + advance * (u - c0) / n;
        mPen = cellStart + advance;
        if (ch == '\n' || ch == '\r') {
            mLineOrigin = mPen;
            s.lineStart = c0 + 1;
        }
    }

    const UniChar* mText;
    const int32_t mLength;
    const SmallVector<Run, 1>& mRuns;
    Shaped& s;
    double mPen = 0;
    double mLineOrigin = 0;
    int32_t mFrom = 0;
    const Run* mRun = nullptr;
    const TextStyle* mLastRunStyle = nullptr;
    const TextStyle* mResolvedFor = nullptr;
    TextFontID mBase = 0;
    FontFace* mBaseFace = nullptr;
    TextFontID mPreviousFont = 0;
    int32_t mStyleUntil = 0;  // the offset up to which the style last classified holds
};

TextLayout::Shaped& TextLayout::Shape() {
    if (!mShaped) {
        mShaped = std::make_unique<Shaped>();
        mShapedTo = 0;
    }
    Shaped& s = *mShaped;
    if (mShapedTo >= mLength && s.caret.size() == size_t(mLength) + 1) return s;
    Shaper shaper(*this, s);
    const int32_t from = shaper.Rewind(mShapedTo);
    s.caret.resize(size_t(mLength) + 1);
    mShapedTo = mLength;
    if (mLength == 0 || !mText || from >= mLength)
        shaper.FillTo(from, mLength);
    else
        shaper.ShapeFrom(from);
    return s;
}

void TextLayout::MakeGlyphs(Shaped& s, size_t index) {
    Shaped::GlyphRun& run = s.runs[index];
    if (run.glyphsMade) return;
    run.glyphsMade = true;
    run.glyphs.clear();
    const TextStyle& style = *run.style;
    FontFace& face = GetFontFace(run.font);
    const double scale = style.size / face.unitsPerEm;
    hb_buffer_t* buf = ShapingBuffer();
    WordShapes& words = Words();
    // The words as Shape() walked them; a cluster's glyphs are placed from its caret, which is
    // where the pen stood when the cluster was shaped.
    for (int32_t w = run.start; w < run.end;) {
        const UniChar first = mText[w];
        if (first < 0x20) {
            ++w;
            continue;
        }
        const int32_t e = WordEnd(mText, w, run.end);
        const std::span<const WordGlyph> glyphs = words.Get(face, mText + w, e - w, buf);
        size_t g = 0;
        while (g < glyphs.size()) {
            const int32_t c0 = glyphs[g].cluster + w;
            size_t h = g;
            while (h < glyphs.size() && glyphs[h].cluster + w == c0) ++h;
            const double cellStart = s.caret[size_t(c0)];
            double gx = cellStart + style.beforeShift;
            for (; g < h; ++g) {
                run.glyphs.push_back(Shaped::Glyph{glyphs[g].index, c0,
                                                   float(gx - cellStart + glyphs[g].xOffset * scale),
                                                   float(-glyphs[g].yOffset * scale)});
                if (style.imposedWidth <= 0) gx += glyphs[g].xAdvance * scale;
            }
        }
        w = e;
    }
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
    UBreakIterator* bi = LineBreaker();
    bool asked = false;
    // ICU's opportunities inside [a, b), and at b when it ends the text (elsewhere b is a break
    // the caller knows).
    auto askICU = [&](int32_t a, int32_t b) {
        asked = true;
        UErrorCode status = U_ZERO_ERROR;
        if (bi) ubrk_setText(bi, reinterpret_cast<const UChar*>(mText + a), b - a, &status);
        if (!bi || U_FAILURE(status)) return;
        for (int32_t o = ubrk_first(bi); o != UBRK_DONE; o = ubrk_next(bi)) {
            if (o <= 0 || a + o > b || (a + o == b && b < mLength)) continue;
            mBreakKinds[size_t(a + o)] = ubrk_getRuleStatus(bi) >= UBRK_LINE_HARD ? 2 : 1;
        }
    };
    // Plain words (ASCII letters and digits, then maybe full stops, commas, colons, semicolons,
    // question or exclamation marks) and the spaces between them are broken here as ICU breaks
    // them: a line may break before such a word when spaces and such a word precede it (no rule
    // holds a letter or digit to what comes before a space but an opening bracket or a quote),
    // and nowhere inside. ICU is asked about the rest only, a stretch between two such breaks
    // at a time: it breaks the same there, as a break after spaces does not depend on what lies
    // before them beyond the character before the spaces.
    auto isWordChar = [](UniChar c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
    };
    auto isTrail = [](UniChar c) { return c == '.' || c == ',' || c == ';' || c == ':' || c == '!' || c == '?'; };
    // Whether [a, b) is one plain word and the spaces after it (none needed at the text's end).
    auto plain = [&](int32_t a, int32_t b) {
        int32_t k = a;
        if (k >= b || !isWordChar(mText[k])) return false;
        while (k < b && isWordChar(mText[k])) ++k;
        while (k < b && isTrail(mText[k])) ++k;
        if (k < b && mText[k] != ' ') return false;
        if (k == b && b < mLength) return false;
        while (k < b && mText[k] == ' ') ++k;
        return k == b;
    };
    int32_t stretch = safe;  // the start of the stretch the scan is in
    int32_t waiting = -1;    // the start of the stretches waiting for ICU
    for (int32_t c = safe + 1; c <= mLength; ++c) {
        if (c < mLength) {
            if (mText[c - 1] != ' ' || !isWordChar(mText[c])) continue;
            int32_t k = c - 1;
            while (k > stretch && mText[k] == ' ') --k;
            if (mText[k] == ' ' || !(isWordChar(mText[k]) || isTrail(mText[k]))) continue;
        }
        if (plain(stretch, c)) {
            if (waiting >= 0) askICU(waiting, stretch);
            waiting = -1;
        } else if (waiting < 0) {
            waiting = stretch;
        }
        if (c < mLength) mBreakKinds[size_t(c)] = 1;
        stretch = c;
    }
    if (waiting >= 0)
        askICU(waiting, mLength);
    else
        mBreakKinds[size_t(mLength)] = 1;
    if (bi && asked) {
        // Let go of the text: it is the caller's.
        static const UChar kNothing[1] = {0};
        UErrorCode status = U_ZERO_ERROR;
        ubrk_setText(bi, kNothing, 0, &status);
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
    int32_t o = start + 1;
    if (mScanStart == start && mScanWidth == width && mScanNext > o) {
        // Every opportunity before mScanNext fitted: the last of them is the best so far.
        o = std::min(mScanNext, limit + 1);
        for (int32_t k = o - 1; k > start && best < 0; --k)
            if (k == limit || mBreakKinds[size_t(k)] != 0) best = k;
    }
    for (; o <= limit; ++o) {
        if (o != limit && mBreakKinds[size_t(o)] == 0) continue;
        int32_t trimmed = o;
        while (trimmed > start && IsTrailingWhite(mText[trimmed - 1])) --trimmed;
        if (CaretX(trimmed) - origin <= allowed) {
            best = o;
        } else {
            break;
        }
    }
    mScanStart = start;
    mScanWidth = width;
    mScanNext = o;
    OSStatus status = noErr;
    if (best < 0) {
        status = kTextLineBreakInWord;
        best = start;
        for (int32_t o = start + 1; o <= limit; ++o) {
            if (o < mLength && IsLowSurrogate(mText[o]) && IsHighSurrogate(mText[o - 1])) continue;
            if (CaretX(o) - origin <= allowed)
                best = o;
            else
                break;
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
    if (mSoftBreaks.empty() || mSoftBreaks.back() < offset) {
        mSoftBreaks.push_back(offset);  // lines are broken front to back
        return;
    }
    auto it = std::lower_bound(mSoftBreaks.begin(), mSoftBreaks.end(), offset);
    if (it == mSoftBreaks.end() || *it != offset) mSoftBreaks.insert(it, offset);
}

void TextLayout::ClearSoftLineBreaks(int32_t start, int32_t end) {
    // Sorted: one range goes (lines are broken front to back, so it is mostly at the end).
    if (mSoftBreaks.empty() || mSoftBreaks.back() < start) return;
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
    // The runs that hold the range, or the character at its start when it is empty.
    const int32_t first = end > start ? start : std::min(start, mLength - 1);
    const int32_t last = end > start ? end : first + 1;
    auto run = std::upper_bound(s.runs.begin(), s.runs.end(), first,
                                [](int32_t offset, const Shaped::GlyphRun& r) { return offset < r.end; });
    for (; run != s.runs.end() && run->start < last; ++run) {
        ascent = std::max(ascent, double(run->ascent));
        descent = std::max(descent, double(run->descent));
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
    // Runs and their glyphs are in text order: only those of the range are visited.
    auto run = std::upper_bound(s.runs.begin(), s.runs.end(), start,
                                [](int32_t offset, const Shaped::GlyphRun& r) { return offset < r.end; });
    for (; run != s.runs.end() && run->start < end; ++run) {
        // Runs wholly beside the clip draw nothing: a line of a few million characters would
        // otherwise make (and keep) the glyphs of all of it for the few the window shows.
        // Glyphs reach past their carets by their offsets and overhangs: a margin of a few ems.
        if (clip != nullptr) {
            const double a = x + s.caret[size_t(std::max(run->start, start))] - origin;
            const double b = x + s.caret[size_t(std::min(run->end, end))] - origin;
            const double margin = 4.0 * std::max(1.0, double(run->style->size));
            if (std::max(a, b) + margin < clip->left || std::min(a, b) - margin > clip->right) continue;
        }
        MakeGlyphs(s, size_t(run - s.runs.begin()));
        auto g = std::lower_bound(run->glyphs.begin(), run->glyphs.end(), start,
                                  [](const Shaped::Glyph& glyph, int32_t offset) { return glyph.cluster < offset; });
        for (; g != run->glyphs.end() && g->cluster < end; ++g)
            glyphs.push_back(GlyphDraw{run->font, run->style->size, run->style->color, g->index,
                                       x + s.caret[size_t(g->cluster)] + g->dx - origin, y + g->dy});
    }
    const bool hasClip = clip != nullptr;
    const Rect clipRect = clip ? *clip : Rect{};
    if (RecordInPicture(
            [glyphs, hasClip, clipRect, alpha] { DrawGlyphs(glyphs, hasClip ? &clipRect : nullptr, alpha); })) {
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
            cairo_rectangle(cr, clipRect.left, clipRect.top, clipRect.right - clipRect.left,
                            clipRect.bottom - clipRect.top);
            cairo_clip(cr);
        }
        // The selection colour, multiplied so that dark text stays dark on it.
        cairo_set_operator(cr, CAIRO_OPERATOR_MULTIPLY);
        cairo_set_source_rgb(cr, 0xB4 / 255.0, 0xD5 / 255.0, 0xFE / 255.0);
        const double top = std::floor(y + b.upperLeftY), bottom = std::ceil(y + b.lowerLeftY);
        cairo_rectangle(cr, std::floor(x + b.lowerLeftX), top,
                        std::ceil(x + b.lowerRightX) - std::floor(x + b.lowerLeftX), bottom - top);
        cairo_fill(cr);
        cairo_destroy(cr);
    };
    if (RecordInPicture(paint)) return;
    paint();
}
