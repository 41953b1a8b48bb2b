#include "platform/text/TextLayout.h"

#include <gtest/gtest.h>
#include <unicode/ubrk.h>

#include <memory>
#include <random>
#include <string>
#include <vector>

#include "platform/display/HeadlessDisplay.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/TextFonts.h"
#include "platform/text/TextStyle.h"
#include "tests/platform/GoldenImage.h"
#include "tests/platform/PinnedFonts.h"

namespace {

std::u16string U(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

TextFontID Font(std::string_view name) {
    PinTestFonts();
    TextFontID id = 0;
    EXPECT_EQ(FindFontFromName(name, &id), noErr) << name;
    return id;
}

// A layout over one string in one style.
struct OneStyle {
    explicit OneStyle(std::u16string s, std::string_view font = "DejaVu Sans", double size = 12) : text(std::move(s)) {
        style.font = Font(font);
        style.size = size;
        layout.SetTextPointerLocation(reinterpret_cast<const UniChar*>(text.data()), 0, int32_t(text.size()));
        layout.SetRunStyle(&style, 0, -1);
    }
    std::u16string text;
    TextStyle style;
    TextLayout layout;
};

}  // namespace

TEST(TextFonts, FindsFacesByFullOrFamilyNameWithoutCase) {
    PinTestFonts();
    TextFontID id = 0;
    ASSERT_EQ(FindFontFromName("DejaVu Sans Bold", &id), noErr);
    EXPECT_EQ(FontFamilyOf(id), "DejaVu Sans");
    EXPECT_EQ(FontFaceOf(id), kFaceBold);
    ASSERT_EQ(FindFontFromName("liberation serif", &id), noErr);
    EXPECT_EQ(FontFamilyOf(id), "Liberation Serif");
    EXPECT_EQ(FontFaceOf(id), 0);
    EXPECT_EQ(FindFontFromName("No Such Typeface", &id), kTextInvalidFontErr);
    EXPECT_EQ(FindFontFromName("", &id), kTextInvalidFontErr);
}

TEST(TextFonts, ClassicFamilyNumbersStandForInstalledFamilies) {
    PinTestFonts();
    EXPECT_EQ(GetFontName(0), "DejaVu Sans");
    EXPECT_EQ(GetFNum("Liberation Serif"), 20);
    EXPECT_EQ(GetFNum("Not Installed"), 0);
    const int16_t mono = GetFNum("DejaVu Sans Mono");
    EXPECT_NE(mono, 0);
    EXPECT_EQ(GetFontName(mono), "DejaVu Sans Mono");
    // Other families are numbered on first use and keep their number.
    const int16_t serif = GetFNum("DejaVu Serif");
    EXPECT_GE(serif, 1024);
    EXPECT_EQ(GetFNum("dejavu serif"), serif);
    TextFontID id = 0;
    ASSERT_EQ(FontFamilyToFontID(21, kFaceBold | kFaceItalic, &id), noErr);
    EXPECT_EQ(FontFamilyOf(id), "Liberation Sans");
    EXPECT_EQ(FontFamilyToFontID(999, 0, &id), kTextInvalidFontErr);
}

TEST(TextLayout, MeasuresTheSameOnEveryMachine) {
    // DejaVu Sans at 12 points, unhinted: the advances of the font's own tables, 12132 of
    // its 2048 units to the em.
    OneStyle a(U("Hello, world"));
    const double width = a.layout.MeasureWidth(0, -1);
    EXPECT_DOUBLE_EQ(width, 12132 * 12 / 2048.0);
    OneStyle b(U("Hello, world"));
    EXPECT_EQ(b.layout.MeasureWidth(0, -1), width);
    TextTrapezoid t;
    ASSERT_EQ(a.layout.GetGlyphBounds(0, -1, &t), noErr);
    EXPECT_DOUBLE_EQ(t.lowerRightX - t.lowerLeftX, width);
    EXPECT_NEAR(-t.upperRightY, 11.14, 0.01);  // ascent
    EXPECT_NEAR(t.lowerRightY, 2.83, 0.01);    // descent
}

// A word of thousands of characters is shaped in pieces, each cut before a character that
// starts a cluster: it measures what its clusters measure, a mark or a surrogate pair at the
// cut included.
TEST(TextLayout, AVeryLongWordMeasuresAsItsClusters) {
    const std::u16string accented = u"e\u0301", face = u"\U0001F600";
    std::u16string marks = u"a", pairs = u"a";
    for (int i = 0; i < 3000; ++i) {
        marks += accented;
        pairs += face;
    }
    const double a = OneStyle(u"a").layout.MeasureWidth(0, -1);
    EXPECT_NEAR(OneStyle(marks).layout.MeasureWidth(0, -1), a + 3000 * OneStyle(accented).layout.MeasureWidth(0, -1),
                1e-6);
    EXPECT_NEAR(OneStyle(pairs).layout.MeasureWidth(0, -1), a + 3000 * OneStyle(face).layout.MeasureWidth(0, -1),
                1e-6);
}

TEST(TextLayout, StyleAttributesChangeTheAdvances) {
    OneStyle plain(U("abcde"));
    const double w = plain.layout.MeasureWidth(0, -1);
    OneStyle bold(U("abcde"));
    bold.style.bold = true;
    bold.layout.StylesChanged();
    EXPECT_GT(bold.layout.MeasureWidth(0, -1), w);
    OneStyle condensed(U("abcde"));
    condensed.style.condensed = true;
    condensed.layout.StylesChanged();
    EXPECT_LT(condensed.layout.MeasureWidth(0, -1), w);
    OneStyle spaced(U("abcde"));
    spaced.style.beforeShift = 3;
    spaced.style.afterShift = 2;
    spaced.layout.StylesChanged();
    EXPECT_NEAR(spaced.layout.MeasureWidth(0, -1), w + 5 * 5, 1e-9);
    OneStyle imposed(U("abcde"));
    imposed.style.imposedWidth = 17;
    imposed.layout.StylesChanged();
    EXPECT_DOUBLE_EQ(imposed.layout.MeasureWidth(0, -1), 85);
    OneStyle big(U("abcde"), "DejaVu Sans", 24);
    EXPECT_NEAR(big.layout.MeasureWidth(0, -1), 2 * w, 1e-9);
}

TEST(TextLayout, BreaksAtTheLastOpportunityThatFits) {
    struct Case {
        const char* text;
        const char* fits;  // the width allowed is the width of this prefix of the text
        int32_t lineBreak;
        OSStatus status;
    } cases[] = {
        {"hello world again", "hello world", 12, noErr},       // trailing space hangs
        {"hello world again", "hello worl", 6, noErr},         // the second word does not fit
        {"hello world", "hello world", 11, noErr},             // all of it
        {"one-two three", "one-tw", 4, noErr},                 // after the hyphen
        {"abcdefghij klm", "abcde", 5, kTextLineBreakInWord},  // no opportunity fits: inside the word
        {"line\nnext words", "line\nnext words", 5, noErr},    // a line feed must break
        {"a\r\nb", "a\r\nb", 3, noErr},                        // CR LF breaks once, after both
        {"wide", "", 0, kTextLineBreakInWord},                 // not even one character
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        OneStyle s(U(c.text));
        const double width = s.layout.MeasureWidth(0, int32_t(std::string_view(c.fits).size()));
        int32_t brk = -1;
        EXPECT_EQ(s.layout.BreakLine(0, width, false, &brk), c.status);
        EXPECT_EQ(brk, c.lineBreak);
    }
}

TEST(TextLayout, SoftBreaksMakeLinesAndPositionsAreLineRelative) {
    OneStyle s(U("alpha beta gamma delta"));
    const double width = s.layout.MeasureWidth(0, 10);  // "alpha beta"
    int32_t start = 0, brk = 0;
    std::vector<int32_t> starts{0};
    while (start < s.layout.Length()) {
        ASSERT_EQ(s.layout.BreakLine(start, width, true, &brk), noErr);
        ASSERT_GT(brk, start);
        start = brk;
        if (start < s.layout.Length()) starts.push_back(start);
    }
    EXPECT_EQ(starts, (std::vector<int32_t>{0, 11, 17}));  // "gamma delta" is wider than "alpha beta"
    EXPECT_EQ(s.layout.LineStartOf(15), 11);
    EXPECT_DOUBLE_EQ(s.layout.OffsetToPosition(11), 0);  // a line's first character is at its origin
    // Breaking again from the start with no limit clears the soft breaks up to the end.
    ASSERT_EQ(s.layout.BreakLine(0, 10000, true, &brk), noErr);
    EXPECT_EQ(brk, s.layout.Length());
    EXPECT_EQ(s.layout.LineStartOf(15), 0);
}

TEST(TextLayout, HitTestingRoundTripsEveryOffset) {
    // Mixed styles, a surrogate pair (U+1D11E, from a fallback font) and two lines.
    std::u16string text = U("Tolm draws ") + u"\U0001D11E" + U(" text in runs of styles");
    OneStyle s(text);
    TextStyle bold = s.style;
    bold.bold = true;
    s.layout.SetRunStyle(&bold, 5, 5);
    s.layout.SetSoftLineBreak(14);
    for (int32_t o = 0; o <= s.layout.Length(); ++o) {
        if (o == 12) continue;  // the low half of the surrogate pair is no caret position
        SCOPED_TRACE(o);
        const int32_t line = s.layout.LineStartOf(o);
        EXPECT_EQ(s.layout.PositionToOffset(line, s.layout.OffsetToPosition(o)), o);
    }
    // Past either end of a line gives the line's ends.
    EXPECT_EQ(s.layout.PositionToOffset(0, -50), 0);
    EXPECT_EQ(s.layout.PositionToOffset(0, 5000), 14);
}

TEST(TextLayout, EditingTheTextKeepsRunsInPlace) {
    std::u16string text = U("abcXYZ");
    TextStyle a, b;
    a.font = Font("DejaVu Sans");
    b = a;
    b.size = 30;
    TextLayout layout;
    layout.SetTextPointerLocation(reinterpret_cast<const UniChar*>(text.data()), 0, 6);
    layout.SetRunStyle(&a, 0, 3);
    layout.SetRunStyle(&b, 3, 3);
    const double big = layout.MeasureWidth(3, 3);
    text.insert(1, u"--");  // the buffer may move: tell the layout both things
    layout.TextMoved(reinterpret_cast<const UniChar*>(text.data()));
    layout.TextInserted(1, 2);
    EXPECT_EQ(layout.Length(), 8);
    EXPECT_DOUBLE_EQ(layout.MeasureWidth(5, 3), big);
    layout.TextDeleted();
    EXPECT_EQ(layout.Length(), 0);
    EXPECT_EQ(layout.MeasureWidth(0, -1), 0);
}

TEST(TextLayout, StyledTextMatchesTheGoldenImage) {
    PinTestFonts();
    HeadlessDisplay display;
    const uint32_t window = display.CreateWindow(Rect{0, 0, 70, 220}, "text");
    SetPort(display.WindowPort(window));
    std::u16string text = U("Plain bold italic red Serif mono spaced");
    TextStyle plain, bold, italic, red, serif, mono, spaced;
    plain.font = Font("DejaVu Sans");
    plain.size = 13;
    bold = italic = red = spaced = plain;
    bold.bold = true;
    italic.italic = true;
    red.color = RGBColor{0xC000, 0, 0};
    serif = plain;
    serif.font = Font("Liberation Serif");
    serif.size = 16;
    mono = plain;
    mono.font = Font("DejaVu Sans Mono");
    spaced.beforeShift = 1;
    spaced.afterShift = 2;
    TextLayout layout;
    layout.SetTextPointerLocation(reinterpret_cast<const UniChar*>(text.data()), 0, int32_t(text.size()));
    layout.SetRunStyle(&plain, 0, 6);
    layout.SetRunStyle(&bold, 6, 5);
    layout.SetRunStyle(&italic, 11, 7);
    layout.SetRunStyle(&red, 18, 4);
    layout.SetRunStyle(&serif, 22, 6);
    layout.SetRunStyle(&mono, 28, 5);
    layout.SetRunStyle(&spaced, 33, 6);
    int32_t brk = 0, start = 0;
    double y = 20;
    while (start < layout.Length()) {
        (void)layout.BreakLine(start, 200, true, &brk);
        layout.DrawText(start, brk - start, 6, y);
        start = brk;
        y += 22;
    }
    layout.HighlightText(6, 10, 6, 20);  // "bold itali" selected
    EXPECT_TRUE(MatchesGolden(*display.WindowPort(window), "styled-text"));

    // Shapes let go of after the lines were broken are made again for drawing, the same.
    const std::vector<int32_t> breaks = layout.SoftLineBreaks();
    layout.ReleaseShapes();
    EXPECT_FALSE(layout.IsShaped());
    EXPECT_EQ(layout.SoftLineBreaks(), breaks);
    const uint32_t again = display.CreateWindow(Rect{0, 0, 70, 220}, "text again");
    SetPort(display.WindowPort(again));
    y = 20;
    for (size_t line = 0; line <= breaks.size(); ++line) {
        const int32_t from = line == 0 ? 0 : breaks[line - 1];
        const int32_t to = line < breaks.size() ? breaks[line] : layout.Length();
        layout.DrawText(from, to - from, 6, y);
        y += 22;
    }
    layout.HighlightText(6, 10, 6, 20);
    EXPECT_TRUE(layout.IsShaped());
    EXPECT_TRUE(MatchesGolden(*display.WindowPort(again), "styled-text"));
    SetPort(nullptr);
}

// Carets, widths, break opportunities and line breaks come out the same after the shapes
// were let go of, on every line (the soft breaks stay).
TEST(TextLayout, ReleasedShapesAreMadeAgainTheSame) {
    std::u16string text = U("Tolm draws ") + u"\U0001D11E" + U(" text\tin runs\nof styles, ffi and more");
    OneStyle s(text);
    TextStyle bold = s.style;
    bold.bold = true;
    s.layout.SetRunStyle(&bold, 5, 5);
    int32_t brk = 0;
    ASSERT_EQ(s.layout.BreakLine(0, 60, true, &brk), noErr);
    const auto answers = [&] {
        std::vector<double> out;
        for (int32_t o = 0; o <= s.layout.Length(); ++o) {
            out.push_back(s.layout.OffsetToPosition(o));
            out.push_back(s.layout.MeasureWidth(0, o));
            out.push_back(s.layout.IsBreakOpportunity(o) ? 1 : 0);
            out.push_back(s.layout.LineStartOf(o));
        }
        int32_t next = 0;
        EXPECT_EQ(s.layout.BreakLine(brk, 80, false, &next), noErr);
        out.push_back(next);
        return out;
    };
    const std::vector<double> before = answers();
    s.layout.ReleaseShapes();
    EXPECT_FALSE(s.layout.IsShaped());
    EXPECT_EQ(answers(), before);
}

// Text that grows at its end is shaped and broken again only from the last space before the
// change; every caret, break opportunity and tab stop must come out as if laid out at once.
TEST(TextLayout, AppendingGivesTheSameLayoutAsLayingOutAtOnce) {
    TextStyle sans, bold, mono;
    sans.font = Font("DejaVu Sans");
    bold.font = Font("DejaVu Sans");
    bold.bold = true;
    bold.size = 15;
    mono.font = Font("DejaVu Sans Mono");
    const TextStyle* styles[] = {&sans, &bold, &mono};
    const std::u16string pieces[] = {U("ffi"),  U("ligature "), U("a\tb"), U("\r"), U("(word"),
                                     U(")"),    U(" -"),        U("12,5"), U("x"),  U("\xe9t\xe9 "),
                                     U("\r\n"), U("tab\tstop"), U("  ")};
    std::vector<UniChar> buffer;
    buffer.reserve(4096);  // the layout keeps a pointer: no moves here
    TextLayout growing;
    growing.SetTextPointerLocation(buffer.data(), 0, 0);
    std::vector<std::pair<int32_t, const TextStyle*>> runs;
    for (int step = 0; step < 60; ++step) {
        const std::u16string& piece = pieces[(step * 7) % 13];
        const int32_t at = int32_t(buffer.size());
        buffer.insert(buffer.end(), piece.begin(), piece.end());
        growing.TextInserted(at, int32_t(piece.size()));
        const TextStyle* style = styles[step % 3];
        growing.SetRunStyle(style, at, int32_t(piece.size()));
        runs.emplace_back(at, style);
        // Ask something every few steps, as line filling does between appends.
        if (step % 3 != 0) continue;
        TextLayout once;
        once.SetTextPointerLocation(buffer.data(), 0, int32_t(buffer.size()));
        for (size_t r = 0; r < runs.size(); ++r) {
            const int32_t end = r + 1 < runs.size() ? runs[r + 1].first : int32_t(buffer.size());
            once.SetRunStyle(runs[r].second, runs[r].first, end - runs[r].first);
        }
        for (int32_t offset = 0; offset <= int32_t(buffer.size()); ++offset) {
            ASSERT_NEAR(growing.MeasureWidth(0, offset), once.MeasureWidth(0, offset), 1e-6)
                << "step " << step << " offset " << offset;
            ASSERT_EQ(growing.IsBreakOpportunity(offset), once.IsBreakOpportunity(offset))
                << "step " << step << " offset " << offset;
        }
        int32_t a = 0, b = 0;
        EXPECT_EQ(growing.BreakLine(0, 150, false, &a), once.BreakLine(0, 150, false, &b));
        EXPECT_EQ(a, b);
    }
}

// Line filling asks for the break of its last line after each piece it appends, and the layout
// goes on from where its last scan stopped: the breaks must be those of the text laid out at
// once, also when a piece joins the word before it (a ligature), when text is inserted inside
// the line or a stretch of it restyled, and when the line fills up and the next one starts.
TEST(TextLayout, BreakingAGrowingTextFindsWhatBreakingItAtOnceFinds) {
    TextStyle sans, big;
    sans.font = Font("DejaVu Sans");
    big.font = Font("DejaVu Sans");
    big.bold = true;
    big.size = 30;
    const std::u16string pieces[] = {U("of "), U("f"), U("fi"), U("ffi "), U("words "),    U("(a"), U(") "),
                                     U("x"),   U(" "), U("\t"), U("\r\n"), U("long-word"), U("  ")};
    for (const double width : {60.0, 250.0}) {
        SCOPED_TRACE(width);
        std::vector<UniChar> buffer;
        buffer.reserve(8192);  // the layout keeps a pointer: no moves here
        std::vector<const TextStyle*> styleOf;
        TextLayout growing;
        growing.SetTextPointerLocation(buffer.data(), 0, 0);
        int32_t lineStart = 0;
        for (int step = 0; step < 240; ++step) {
            const std::u16string& piece = pieces[(step * 5) % 13];
            const TextStyle* style = step % 7 == 6 ? &big : &sans;
            const int32_t length = int32_t(buffer.size());
            // Now and then inside the line, not at its end.
            const int32_t at = step % 3 == 2 && length > lineStart + 2 ? (lineStart + length) / 2 : length;
            buffer.insert(buffer.begin() + at, piece.begin(), piece.end());
            growing.TextInserted(at, int32_t(piece.size()));
            if (at < length) {
                // Text inserted inside takes the style of the run before it.
                styleOf.insert(styleOf.begin() + at, piece.size(), styleOf[size_t(at - 1)]);
            } else {
                styleOf.insert(styleOf.end(), piece.size(), style);
                growing.SetRunStyle(style, at, int32_t(piece.size()));
            }
            if (step % 5 == 4 && length > lineStart + 4) {
                // A stretch of the line restyled.
                const int32_t from = lineStart + (length - lineStart) / 3;
                std::fill(styleOf.begin() + from, styleOf.begin() + from + 3, &big);
                growing.SetRunStyle(&big, from, 3);
            }
            TextLayout once;
            once.SetTextPointerLocation(buffer.data(), 0, int32_t(buffer.size()));
            for (size_t k = 0; k < styleOf.size(); ++k) once.SetRunStyle(styleOf[k], int32_t(k), 1);
            int32_t grown = 0, atOnce = 0;
            const OSStatus status = growing.BreakLine(lineStart, width, true, &grown);
            ASSERT_EQ(status, once.BreakLine(lineStart, width, false, &atOnce)) << "step " << step;
            ASSERT_EQ(grown, atOnce) << "step " << step << " line from " << lineStart;
            if (grown > lineStart && grown < int32_t(buffer.size())) lineStart = grown;
        }
        EXPECT_GT(lineStart, 400);  // many lines were filled
    }
}

// A long text's glyphs are made a run at a time when drawn: every line of it draws as the same
// text laid out on its own does, also when the text grew and was drawn between its pieces (a
// run shaped again must not keep the glyphs it had).
TEST(TextLayout, LinesOfALongTextDrawAsTheirOwnTextDoes) {
    PinTestFonts();
    HeadlessDisplay display;
    TextStyle sans, bold;
    sans.font = Font("DejaVu Sans");
    sans.size = 12;
    bold = sans;
    bold.bold = true;
    bold.beforeShift = 1;
    std::u16string text;
    const std::u16string words[] = {U("office "), U("ffi "), U("caf\xe9 "),  u"e\u0301t\u00e9 ",
                                    U("(x) "),    u"\u2014", u"\U0001D11E ", U("wrap ")};
    for (int k = 0; text.size() < 6000; ++k) text += words[(k * 5) % 8];
    const int32_t length = int32_t(text.size());
    const int32_t boldFrom = 2000, boldTo = 2300;

    TextLayout once;
    once.SetTextPointerLocation(reinterpret_cast<const UniChar*>(text.data()), 0, length);
    once.SetRunStyle(&sans, 0, -1);
    once.SetRunStyle(&bold, boldFrom, boldTo - boldFrom);

    // The same text appended in pieces of 700, lines drawn after each.
    const uint32_t scratch = display.CreateWindow(Rect{0, 0, 30, 320}, "scratch");
    SetPort(display.WindowPort(scratch));
    TextLayout growing;
    growing.SetTextPointerLocation(reinterpret_cast<const UniChar*>(text.data()), 0, 0);
    for (int32_t at = 0; at < length; at += 700) {
        const int32_t count = std::min(700, length - at);
        growing.TextInserted(at, count);
        growing.SetRunStyle(&sans, at, count);
        if (at + count > boldFrom && at < boldTo)
            growing.SetRunStyle(&bold, std::max(at, boldFrom), std::min(at + count, boldTo) - std::max(at, boldFrom));
        growing.DrawText(std::max(at - 40, 0), 80, 4, 20);
    }

    auto draw = [&](TextLayout& layout, int32_t from, int32_t to) {
        const uint32_t window = display.CreateWindow(Rect{0, 0, 30, 320}, "line");
        SetPort(display.WindowPort(window));
        layout.DrawText(from, to - from, 4, 20);
        return display.WindowPort(window)->CopyPixels();
    };
    int32_t start = 0, lines = 0;
    while (start < length) {
        int32_t brk = 0;
        ASSERT_EQ(once.BreakLine(start, 300, true, &brk), noErr);
        int32_t again = 0;
        ASSERT_EQ(growing.BreakLine(start, 300, true, &again), noErr);
        ASSERT_EQ(again, brk);
        // Every fifth line and those around the bold run; each against its own text alone.
        if (lines++ % 5 == 0 || (brk > boldFrom - 100 && start < boldTo + 100)) {
            const std::u16string own = text.substr(size_t(start), size_t(brk - start));
            TextLayout alone;
            alone.SetTextPointerLocation(reinterpret_cast<const UniChar*>(own.data()), 0, int32_t(own.size()));
            alone.SetRunStyle(&sans, 0, -1);
            const int32_t bFrom = std::clamp(boldFrom - start, 0, int32_t(own.size()));
            const int32_t bTo = std::clamp(boldTo - start, 0, int32_t(own.size()));
            if (bTo > bFrom) alone.SetRunStyle(&bold, bFrom, bTo - bFrom);
            const auto want = draw(alone, 0, int32_t(own.size()));
            size_t ink = 0;
            for (uint32_t pixel : want) ink += (pixel & 0xFFFFFF) != 0xFFFFFF;
            ASSERT_GT(ink, 50u) << "line at " << start;
            for (TextLayout* layout : {&once, &growing}) {
                const auto got = draw(*layout, start, brk);
                ASSERT_EQ(got.size(), want.size());
                for (size_t i = 0; i < got.size(); ++i)
                    ASSERT_LE(golden_image::ChannelDiff(got[i], want[i]), 4)
                        << "line at " << start << (layout == &once ? " (at once)" : " (grown)") << ", pixel " << i;
            }
        }
        start = brk;
    }
    EXPECT_GT(lines, 60);
    SetPort(nullptr);
}

// Plain words and spaces are broken without ICU, and ICU is asked about the stretches between
// them: the opportunities must be ICU's own over the whole text (plus a break after every line
// feed or carriage return not followed by a line feed), whatever stands next to the plain words.
TEST(TextLayout, BreakOpportunitiesAreICUsAroundPlainWords) {
    const std::u16string pieces[] = {
        U("word"), U("Tolm"), U("42"),   U("x1"),   U(" "),    U("  "),       U("."),         U(","),    U("!"),
        U("?"),    U(";"),    U(":"),    U("("),    U(")"),    U("\""),       U("'"),         U("-"),    U("/"),
        U("$"),    U("%"),    U("\t"),   U("\n"),   U("\r"),   u"\u00AD",     u"\u00A0",      u"\u200B", u"\u2014",
        u"\u0301", u"\u300C", u"\u00AB", u"\u201C", u"\u2060", u"\U0001F600", u"\u0E01\u0E32"};
    std::mt19937 random(84);
    UErrorCode status = U_ZERO_ERROR;
    std::unique_ptr<UBreakIterator, decltype(&ubrk_close)> icu(ubrk_open(UBRK_LINE, "", nullptr, 0, &status),
                                                               &ubrk_close);
    ASSERT_TRUE(U_SUCCESS(status));
    for (int round = 0; round < 3000; ++round) {
        std::u16string text;
        const int count = 1 + int(random() % 14);
        for (int k = 0; k < count; ++k) {
            // Mostly plain words and spaces, as prose is.
            const size_t pick = random() % 3 ? random() % 6 : random() % std::size(pieces);
            text += pieces[pick];
        }
        const auto* chars = reinterpret_cast<const UniChar*>(text.data());
        const int32_t length = int32_t(text.size());
        std::vector<bool> want(size_t(length) + 1, false);
        ubrk_setText(icu.get(), reinterpret_cast<const UChar*>(chars), length, &status);
        ASSERT_TRUE(U_SUCCESS(status));
        for (int32_t b = ubrk_first(icu.get()); b != UBRK_DONE; b = ubrk_next(icu.get())) want[size_t(b)] = b > 0;
        for (int32_t o = 1; o <= length; ++o)
            if ((text[size_t(o - 1)] == '\n' || text[size_t(o - 1)] == '\r') &&
                !(text[size_t(o - 1)] == '\r' && o < length && text[size_t(o)] == '\n'))
                want[size_t(o)] = true;
        TextLayout layout;
        layout.SetTextPointerLocation(chars, 0, length);
        for (int32_t o = 0; o <= length; ++o)
            ASSERT_EQ(layout.IsBreakOpportunity(o), want[size_t(o)]) << "offset " << o << " of round " << round;
    }
}
