// Script text in the engine's 8-bit form: the three forms differ in what they make of a NUL, of
// a separator or no-break space inside a string, and of a page's match( calls.

#include "zeph/ZephSourceText.h"

#include <gtest/gtest.h>

#include <string>

namespace {

std::string Convert(std::u16string_view text, ZephSourceForm form) {
    return UnicodeToZeph(text.data(), text.size(), form);
}

TEST(ZephSourceText, EachFormKeepsItsCallersReading) {
    // A separator in code and in a string, a no-break space in and out of a string, a match
    // call on a value and on this, a unit above Latin-1, the same unit escaped in a string (the
    // unit itself) and after an escaped backslash, and a NUL.
    const std::u16string text = u"a\u2028'b\u2028\u00A0'\u00A0x.match(1);this.match(2)\u0100\"\\\u1234\\\\\u1234\"" +
                                std::u16string(1, 0) + u"z";
    const struct {
        ZephSourceForm form;
        std::string expected;
    } cases[] = {
        {ZephSourceForm::kEval, "a\n'b\n\xA0'\xA0x.match(1);this.match(2)\\u0100\"\\u1234\\\\\\u1234\"\\u0000z"},
        {ZephSourceForm::kFile, "a\n'b\n\xA0'\xA0x.match(1);this.match(2)\\u0100\"\\u1234\\\\\\u1234\"z"},
        {ZephSourceForm::kPage,
         std::string("a\n'b\\u2028\xA0' x.toString().match(1);this.match(2)\\u0100\"\\u1234\\\\\\u1234\"") + '\0' +
             "z"},
    };
    for (const auto& c : cases) EXPECT_EQ(Convert(text, c.form), c.expected) << int(c.form);
}

TEST(ZephSourceText, APageReadsItsCommentsAndEscapesAsCode) {
    // Nothing is rewritten in a comment; an escaped separator continues the string's line; a
    // block comment ends at its "*/" and code follows; an escaped unit above Latin-1 in a pattern
    // is the unit, as in a string.
    EXPECT_EQ(Convert(u"//x.match(\u00A0\n'\\\u2028'/*\u2028*/y.match(/\\\u1234/", ZephSourceForm::kPage),
              "//x.match( \n'\\\n'/*\n*/y.toString().match(/\\u1234/");
    // A NUL escaped in a string the engine compiles is the character too.
    EXPECT_EQ(Convert(std::u16string(u"'\\") + char16_t(0) + u"'", ZephSourceForm::kEval), "'\\u0000'");
    EXPECT_EQ(UnicodeToZeph(nullptr, 3, ZephSourceForm::kPage), "");
}

}  // namespace
