#include "net/url/CURL.h"
#include "net/url/MIMEType.h"
#include "platform/framework/LException.h"
#include "tests/net/NetTestSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace {

// Pieces that reach the parser's interesting paths when glued together at random.
const char* const kPieces[] = {
    "http:", "https:", "ftp:", "file:", "feed:",       "mailto:", "data:",    "javascript:", "about:", "//",
    "/",     "@",      ":",    "?",     "#",           ";type=",  "%",        "%2",          "%41",    "%0d%0a",
    "..",    ".",      "/../", "/./",   "(",           ")",       "<",        ">",           " ",      "\r\n",
    ",",     "[",      "]",    "xn--",  "99999999999", "host",    "\xC3\xA4", "\xFF",        "\0",
};

std::string RandomText(std::mt19937& rng) {
    std::string text;
    const int parts = std::uniform_int_distribution<int>(0, 12)(rng);
    for (int i = 0; i < parts; ++i) {
        if (rng() % 3 == 0) {
            // Raw bytes, any value.
            const int n = std::uniform_int_distribution<int>(1, 8)(rng);
            for (int k = 0; k < n; ++k) text += char(rng() & 0xFF);
        } else {
            const char* piece = kPieces[rng() % std::size(kPieces)];
            text += piece[0] ? std::string(piece) : std::string(1, '\0');
        }
    }
    return text;
}

// Whatever the input, the request forms never carry a byte that could end a header line or
// split the request line, and the path and query are plain ASCII.
void ExpectWireSafe(const std::string& wire, const std::string& path) {
    for (unsigned char c : wire) {
        ASSERT_GT(c, 0x20) << wire;
        ASSERT_NE(c, 0x7F) << wire;
    }
    for (unsigned char c : path) ASSERT_LT(c, 0x7F) << path;
}

TEST(URLFuzz, RandomTextNeverBreaksTheParserOrTheWireForms) {
    // A fixed seed keeps failures reproducible; 20,000 inputs run in well under a second.
    std::mt19937 rng(20261214);
    CURL base("http://u:p@base.example:8080/a/b/c?q#f");
    for (int i = 0; i < 20000; ++i) {
        const std::string text = RandomText(rng);
        SCOPED_TRACE(::testing::PrintToString(text));
        CURL url(text.c_str(), long(text.size()));
        (void)url.GetURL();
        (void)url.GetUnicodeURL();
        Str255 shown;
        url.GetURLForDisplay(shown);
        (void)MIMEType::GetType(url);

        CURL relative(text.c_str(), long(text.size()));
        CURL resolved(base, relative);
        for (CURL* u : {&url, &resolved}) {
            std::string wire;
            try {
                u->GetURLForOnline(wire, true);
                std::string path;
                u->GetPathForOnline(path);
                ExpectWireSafe(wire, path);
            } catch (const LException& e) {
                EXPECT_EQ(e.GetErrorCode(), ExceptionCode(FOUR_CHAR_CODE("asrt")));
                EXPECT_STREQ(u->GetHost(), "");
            }
        }
        // Printing, parsing again and printing once more gives the same text (the fragment
        // aside: it is printed as it came, and white space at its end is trimmed when read).
        if (const char* printed = resolved.GetURLwoFragment(); printed && resolved.GetSchemeType() == kURLHTTP) {
            const std::string first = printed;
            CURL again(first.c_str());
            EXPECT_EQ(Text(again.GetURLwoFragment()), first);
        }
        (void)MIMEType::GetType(text.data(), long(text.size()));
        if (::testing::Test::HasFatalFailure()) return;
    }
}

}  // namespace
