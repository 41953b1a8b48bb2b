#include "document/style/StyleObject.h"

#include <gtest/gtest.h>

#include <string>

#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/DisplayProperties.h"
#include "foundation/settings/Preferences.h"
#include "platform/text/TextFonts.h"
#include "platform/text/TextStyle.h"
#include "tests/platform/PinnedFonts.h"

namespace {

std::u16string U(std::string_view ascii) { return std::u16string(ascii.begin(), ascii.end()); }

const UniChar* P(const std::u16string& s) { return reinterpret_cast<const UniChar*>(s.c_str()); }

}  // namespace

TEST(StyleObject, EqualKeysShareOneStyleAndAChangeFetchesAnother) {
    StyleCache cache;
    StyleObject a(&cache), b(&cache);
    a.SetFontSize(14);
    b.SetFontSize(14);
    TextStyleRef shared = a.GetStyleObject();
    ASSERT_NE(shared, nullptr);
    EXPECT_EQ(b.GetStyleObject(), shared);
    EXPECT_EQ(cache.GetCount(), 1);
    b.SetColor(RGBColor{0xFF00, 0, 0});
    TextStyleRef red = b.GetStyleObject();
    EXPECT_NE(red, shared);
    EXPECT_EQ(red->color, (RGBColor{0xFFFF, 0, 0}));  // the high byte, widened by 257
    EXPECT_EQ(b.GetColor(), (RGBColor{0xFFFF, 0, 0}));
    EXPECT_EQ(cache.GetCount(), 2);
    // A setter given the current value keeps the handle.
    a.SetFontSize(14);
    EXPECT_EQ(a.GetStyleObject(), shared);
    // Set copies everything but the cache, and fetches anew.
    StyleObject c(&cache);
    c.Set(b);
    EXPECT_EQ(c.GetStyleObject(), red);
    cache.Free();
    EXPECT_EQ(cache.GetCount(), 0);
    EXPECT_EQ(cache.GetCapacity(), 0);
}

TEST(StyleObject, KeyFieldsClampInsteadOfWrapping) {
    StyleCache cache;
    StyleObject s(&cache);
    s.SetFontSize(1024);  // wrapped, this would be size 0: "no size"
    EXPECT_EQ(s.GetKey().GetSize(), 1023);
    EXPECT_EQ(s.GetStyleObject()->size, 1023);
    s.SetFontSize(0);
    EXPECT_EQ(s.GetStyleObject()->size, TextStyle().size);  // no size attribute: the default
    s.SetZeroFontSize();  // a page's font-size 0: no size at all, another style than the default
    EXPECT_EQ(s.GetStyleObject()->size, 0);
    s.SetFontSize(12);
    EXPECT_EQ(s.GetStyleObject()->size, 12);
    EXPECT_FALSE(s.GetKey().IsZeroSize());
    s.SetLetterSpacing(5000);
    EXPECT_EQ(s.GetKey().GetLetterSpacing(), 1023);
    s.SetLetterSpacing(-5000);
    EXPECT_EQ(s.GetKey().GetLetterSpacing(), -1024);
    s.SetImposeWidth(100000);
    EXPECT_EQ(s.GetKey().GetImposeWidth(), 32767);
    EXPECT_EQ(s.imposedWidth, 32767);
}

TEST(StyleObject, LetterSpacingSplitsBeforeAndAfterEachGlyph) {
    StyleCache cache;
    struct {
        SInt32 spacing;
        double after, before;
    } cases[] = {{5, 2, 3}, {-5, -2, -3}, {1, 0, 1}, {0, 0, 0}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.spacing);
        StyleObject s(&cache);
        s.SetLetterSpacing(c.spacing);
        EXPECT_EQ(s.GetStyleObject()->afterShift, c.after);
        EXPECT_EQ(s.GetStyleObject()->beforeShift, c.before);
    }
    StyleObject s(&cache);
    s.spaceWidth = 9;
    s.SetImposeWidth(-3);
    EXPECT_EQ(s.GetKey().GetLetterSpacing(), -7);
    EXPECT_EQ(s.imposedWidth, -3);
    EXPECT_EQ(s.spaceWidth, 0);
    s.SetImposeWidth(40);
    EXPECT_EQ(s.GetStyleObject()->imposedWidth, 40);
}

TEST(StyleObject, KeywordsSetFaceTransformAndWhiteSpace) {
    StyleCache cache;
    StyleObject s(&cache);
    struct {
        SInt32 keyword;
        bool bold;
    } weights[] = {{1, false}, {5, false}, {6, true}, {9, true}, {100, false}, {77, false}, {20, true}};
    for (const auto& w : weights) {
        SCOPED_TRACE(w.keyword);
        s.SetWeight(w.keyword);
        EXPECT_EQ(s.GetKey().GetBold(), w.bold);
    }
    s.SetStyle(100);
    EXPECT_FALSE(s.GetKey().GetItalic());
    s.SetStyle(70);  // any other keyword: italic
    EXPECT_TRUE(s.GetKey().GetItalic());
    // Condensed, then back to normal: an uncondensed style.
    s.SetStretch(31);
    EXPECT_TRUE(s.GetStyleObject()->condensed);
    s.SetStretch(100);
    EXPECT_FALSE(s.GetKey().GetCondensed());
    EXPECT_FALSE(s.GetStyleObject()->condensed);
    s.SetStretch(55);  // an expanding keyword
    EXPECT_TRUE(s.GetStyleObject()->extended);
    // Keywords map to fields and back.
    for (SInt32 k : {84, 164, 23, 99}) {
        s.SetTransform(k);
        EXPECT_EQ(s.GetTransform(), k);
    }
    s.SetTransform(7);
    EXPECT_EQ(s.GetTransform(), 99);
    for (SInt32 k : {101, 110, 111, 112, 185, 100}) {
        s.SetWhiteSpace(k);
        EXPECT_EQ(s.GetWhiteSpace(), k);
    }
}

TEST(StyleObject, FamilyListsPickTheFirstInstalledNameOrTheSettingsFont) {
    PinTestFonts();
    StyleCache cache;
    StyleObject s(&cache);
    // The text before a comma names the family.
    const std::u16string withComma = U("DejaVu Serif, a note");
    const UniChar* names1[] = {P(withComma)};
    s.SetFont(129, names1);
    EXPECT_EQ(FontFamilyOf(s.GetKey().GetFont()), "DejaVu Serif");
    // Names that match nothing: the settings' monospace family, and the names are remembered.
    const std::u16string missing1 = U("Nowhere Sans"), missing2 = U("nowhere mono");
    const UniChar* names2[] = {P(missing1), P(missing2)};
    Preferences::sFontTTIndex = 22;
    s.SetFont(91, names2);
    EXPECT_EQ(FontFamilyOf(s.GetKey().GetFont()), GetFontName(22));
    SInt32 id = 0;
    ASSERT_TRUE(StyleObject::FontCacheGetID(P(U("NOWHERE SANS")), id));  // found without regard to case
    EXPECT_EQ(id, -2);
    // No list at all: sans-serif from the settings.
    Preferences::sFontSSIndex = 21;
    s.SetFont(0, {});
    EXPECT_EQ(FontFamilyOf(s.GetKey().GetFont()), GetFontName(21));
    EXPECT_EQ(s.GetKey().GetFont(), StyleObject::GetDefaultFontID(21));
}

// Computed family lists are resolved once per distinct list: each list keeps its own answer,
// whichever was asked last, and the generic family follows the settings.
TEST(StyleObject, ComputedFamilyListsKeepTheirOwnFont) {
    PinTestFonts();
    StyleCache cache;
    StyleObject s(&cache);
    const auto list = [](CSSValueID generic, std::initializer_list<std::string_view> names) {
        FontFamilyList families;
        families.generic = generic;
        for (std::string_view name : names) families.names.emplace_back(name.begin(), name.end());
        return families;
    };
    const FontFamilyList serif = list(kCSSValueSerif, {"Nowhere Serif", "DejaVu Serif"});
    const FontFamilyList missing = list(kCSSValueMonospace, {"Nowhere Mono"});
    const FontFamilyList sans = list(kCSSValueBlank, {"DejaVu Sans"});
    Preferences::sFontTTIndex = 22;
    Preferences::sFontSSIndex = 21;
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        s.SetFont(&serif);
        EXPECT_EQ(FontFamilyOf(s.GetKey().GetFont()), "DejaVu Serif");
        s.SetFont(&missing);
        EXPECT_EQ(FontFamilyOf(s.GetKey().GetFont()), GetFontName(Preferences::sFontTTIndex));
        const FontFamilyList again = list(kCSSValueBlank, {"DejaVu Sans"});  // equal to `sans`, made anew
        s.SetFont(round ? &again : &sans);
        EXPECT_EQ(FontFamilyOf(s.GetKey().GetFont()), "DejaVu Sans");
        s.SetFont(nullptr);
        EXPECT_EQ(s.GetKey().GetFont(), StyleObject::GetDefaultFontID(21));
        Preferences::sFontTTIndex = 21;  // the reader picks another monospace family
    }
}

TEST(StyleCache, AFullTableRefusesNewKeysButKeepsServingOldOnes) {
    StyleCache cache;
    StyleKey key;
    auto keyFor = [&](UInt32 n) {
        key.SetColor(UInt8(n >> 16), UInt8(n >> 8), UInt8(n));
        return key;
    };
    for (UInt32 n = 0; n < 32768; ++n) ASSERT_NE(cache.CreateStyle(keyFor(n)), nullptr) << n;
    EXPECT_EQ(cache.GetCount(), 32768);
    EXPECT_EQ(cache.GetCapacity(), 32768);
    EXPECT_EQ(cache.CreateStyle(keyFor(40000)), nullptr);
    EXPECT_EQ(cache.CreateStyle(keyFor(50000)), nullptr);
    EXPECT_NE(cache.CreateStyle(keyFor(123)), nullptr);
    EXPECT_EQ(cache.GetCount(), 32768);
}
