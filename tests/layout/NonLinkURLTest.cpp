// An address written as plain text, as a Command-click finds it under the mouse: the word
// around the character hit, taken only when it is a web or FTP address with a plain host.

#include <gtest/gtest.h>

#include <string>

#include "document/layout/TextLayoutObject.h"

namespace {

struct NonLinkCase {
    const char16_t* text;
    int32_t index;         // the character under the mouse
    const char16_t* url;   // empty: no address there
};

constexpr NonLinkCase kNonLinkCases[] = {
    {u"see http://example.test/a/b?c=d now", 10, u"http://example.test/a/b?c=d"},
    {u"see http://example.test/a now", 4, u"http://example.test/a"},            // its first character
    {u"see http://example.test/a now", 2, u""},                                // the word before
    {u"(http://example.test/page) said", 8, u"http://example.test/page"},      // parentheses are not part
    {u"<https://example.test/page>", 3, u"https://example.test/page"},         // nor angle brackets
    {u"HTTPS://Example.TEST/x", 0, u"HTTPS://Example.TEST/x"},                 // the scheme in any case
    {u"ftp://files.test/pub", 5, u"ftp://files.test/pub"},
    {u"go http://a now", 5, u""},                                              // 14 characters or fewer
    {u"go http://ab.test now", 5, u""},                                        // 14 still too few
    {u"go http://abc.test now", 5, u"http://abc.test"},                       // 15 are enough
    {u"a http://host,test/x b", 4, u""},                                      // a comma in the host
    {u"a http://host:8080/x b", 4, u"http://host:8080/x"},                    // one colon: a port
    {u"a http://host:80:80/x b", 4, u""},                                     // two colons
    {u"a mailto:someone@example.test b", 4, u""},                             // other schemes are no web address
    {u"a http://ex_am-ple+1.test/\u00e9 b", 4, u"http://ex_am-ple+1.test/\u00e9"},
    {u"a\u00a0http://example.test/x\u00a0b", 4, u"http://example.test/x"},    // no-break spaces end it
    {u"http://example.test/x", 40, u""},                                      // beyond the text
};

TEST(NonLinkURL, TheWordUnderThePointIsTakenOnlyWhenItIsAWebAddress) {
    for (const NonLinkCase& c : kNonLinkCases) {
        const std::u16string text(c.text);
        SCOPED_TRACE(std::string(text.begin(), text.end()) + " at " + std::to_string(c.index));
        EXPECT_EQ(TextLayoutObject::NonLinkURLAt(text, c.index), std::u16string(c.url));
    }
}

}  // namespace
