/*
 * Checks how a MIME type is chosen from raw bytes, UTF-16 text, a file name, a file, an address or
 * a stream, and how the yes-or-no questions about a type are answered. Most lookups run with a
 * FakeNetURLServices object, which supplies the plug-in types and cached files and is therefore
 * built before the first call. The answer is a C string, with null for an unknown type, and passes
 * through Type so that tables can name that case too. The file tests add a temporary folder with
 * real contents.
 */
#include "net/url/CURL.h"
#include "net/url/MIMEType.h"
#include "platform/files/FSSpec.h"
#include "platform/files/Files.h"
#include "platform/framework/LHandleStream.h"
#include "tests/fakes/FakeNetURLServices.h"
#include "tests/net/NetTestSupport.h"

#include <gtest/gtest.h>

namespace {

// Plain text without any markup. Tests cut it short or put binary bytes before it to move it
// across the limit for text.
const std::string kProse =
    "It was a bright cold day in April, and the clocks were striking thirteen. Winston Smith, "
    "his chin nuzzled into his breast.";

// Makes a string of the answer so that texts are compared rather than addresses, and gives null a
// name because a string cannot be built from it.
std::string Type(const char* type) { return type ? type : "(unknown)"; }

TEST(MIMEType, SniffsData) {
    FakeNetURLServices services;
    // Data with zero bytes inside is given an explicit length, since a literal alone would end at
    // the first one. The 100 characters of prose give 100 / 30 = 3, more than no binary byte, and
    // so count as text. In the last row a p tag makes a third marker, which is enough against the
    // one binary byte.
    const struct {
        std::string data;
        const char* type;
    } cases[] = {
        {"GIF89a\x01\x00", "image/gif"},
        {std::string("\x89PNG\r\n\x1A\n\0\0\0\rIHDR", 16), "image/png"},
        {"#define x_width 8", "image/xbm"},
        {std::string("\xFF\xD8\xFF\xE0\x00\x10JFIF", 10), "image/jpeg"},
        {"<!DOCTYPE html><html>", "text/html"},
        {"  <html><head><title>x</title>", "text/html"},
        {kProse.substr(0, 100), "text/plain"},
        // 20 characters of prose: 20 / 30 is 0, which is not more than no binary byte.
        {kProse.substr(0, 20), "(unknown)"},
        {std::string("\0abc", 4), "(unknown)"},
        {std::string(64, '\x01') + kProse, "(unknown)"},
        // "<b" and "<i" are tags, "<x" is not: two markers against one binary byte.
        {"<b>bold</b> and <i>it</i> <xq \x01", "(unknown)"},
        {"<b>bold</b> and <i>it</i> <p> \x01", "text/html"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.data);
        EXPECT_EQ(Type(MIMEType::GetType(c.data.data(), long(c.data.size()))), c.type);
    }
    // The cast picks the overload, as a bare nullptr would fit several pointer types.
    EXPECT_EQ(MIMEType::GetType(static_cast<const char*>(nullptr), 0), nullptr);
}

// Widens ASCII only: "A" becomes 00 41 in big-endian order and 41 00 in little-endian, after FE FF
// or FF FE when a mark is wanted.
std::string UTF16(const std::string& ascii, bool bigEndian, bool mark) {
    std::string out;
    if (mark) out += bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : ascii) {
        // The zero byte is built by count, because appending the literal "\0" would add nothing.
        out += bigEndian ? std::string(1, '\0') + c : std::string(1, c) + '\0';
    }
    return out;
}

TEST(MIMEType, SniffsUTF16Data) {
    FakeNetURLServices services;
    const std::string html = "<html><body><p>Hello</p></body></html>";
    for (bool big : {true, false}) {
        SCOPED_TRACE(big ? "big-endian" : "little-endian");
        const std::string marked = UTF16(html, big, true);
        EXPECT_EQ(Type(MIMEType::GetType(marked.data(), long(marked.size()))), "text/html");
    }
    // Without a mark, little-endian is found by its zero bytes; big-endian starts with a zero
    // byte and stays unknown.
    const std::string little = UTF16(html, false, false);
    EXPECT_EQ(Type(MIMEType::GetType(little.data(), long(little.size()))), "text/html");
    const std::string big = UTF16(html, true, false);
    EXPECT_EQ(MIMEType::GetType(big.data(), long(big.size())), nullptr);

    const std::u16string text = u"Hello! Hello! This is plain prose of more than thirty characters.";
    // A length of -1 leaves it to the function to find the end of the text.
    EXPECT_EQ(Type(MIMEType::GetType(Units(text), -1)), "text/plain");
    const std::u16string markup = u"<p>a<b>b<!-- c -->";
    EXPECT_EQ(Type(MIMEType::GetType(Units(markup), -1)), "text/html");
    EXPECT_EQ(MIMEType::GetType(Units(u""), -1), nullptr);
}

TEST(MIMEType, FindsTypesByExtension) {
    FakeNetURLServices services;
    services.pluginExtensions["swf"] = "application/x-shockwave-flash";
    // An extension known to a plug-in but with an empty type: the lookup answers
    // application/octet-stream, not unknown as for an extension nobody knows.
    services.pluginExtensions["odd"] = "";
    const struct {
        const char* name;
        const char* type;
        const char* charset;
    } cases[] = {
        {"archive.tar.gz", "application/octet-stream", ""},
        {"README", "text/plain", ""},
        {"x.php", "text/html", ""},
        {"x.rtf", "application/octet-stream", ""},
        {"photo.JPG", "image/jpeg", ""},
        {"page.utf-8.html", "text/html", "utf-8"},
        {"page.html.utf-8", "text/html", "utf-8"},
        {"movie.swf", "application/x-shockwave-flash", ""},
        {"thing.odd", "application/octet-stream", ""},
        {"thing.unknownext", "(unknown)", ""},
        {"dir.d/file", "text/plain", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Str255 name;
        ToPascal(c.name, name);
        // Filled in beforehand to prove that the lookup clears it when the name holds no charset.
        std::string charset = "stale";
        EXPECT_EQ(Type(MIMEType::GetTypeFromExtension(name, &charset)), c.type);
        EXPECT_EQ(charset, c.charset);
    }
}

class MIMETypeFiles : public ::testing::Test {
protected:
    // Stops each test before its body when there is no folder to write to.
    void SetUp() override { ASSERT_FALSE(mFolder.Path().empty()); }
    FSSpec Make(const std::string& name, const std::string& content) { return FSSpec(mFolder.Make(name, content)); }

    TempFolder mFolder;
    // Bound to the path of mFolder, so it must be declared after it.
    const std::string& mRoot = mFolder.Path();
};

TEST_F(MIMETypeFiles, TrustsStrongExtensionsAndSniffsTextOnes) {
    FakeNetURLServices services;
    const std::string gif = "GIF89a rest of the image";
    // The prose has no markup, so text/html can come only from the extension. The next two files
    // hold something other than their extension says, and there the contents win.
    FSSpec html = Make("a.html", kProse);
    FSSpec txt = Make("a.txt", "<html><body><p>x</p></body></html>");
    FSSpec css = Make("b.css", gif);
    FSSpec bare = Make("noext", gif);
    EXPECT_EQ(Type(MIMEType::GetType(html, nullptr, nullptr)), "text/html");
    EXPECT_EQ(Type(MIMEType::GetType(txt, nullptr, nullptr)), "text/html");
    EXPECT_EQ(Type(MIMEType::GetType(css, nullptr, nullptr)), "image/gif");
    EXPECT_EQ(Type(MIMEType::GetType(bare, nullptr, nullptr)), "image/gif");
    // A given name wins over the file's own.
    EXPECT_EQ(Type(MIMEType::GetType(bare, nullptr, "x.png")), "image/png");
    // A missing file keeps what the extension said.
    EXPECT_EQ(Type(MIMEType::GetType(FSSpec(mRoot + "/missing.txt"), nullptr, nullptr)), "text/plain");

    // The type code comes first, where the file system keeps it.
    FSSpec typed = Make("typed.txt", kProse);
    FInfo info;
    info.fdType = FOUR_CHAR_CODE("GIFf");
    // Reads the code back into the same record after writing it, so the check runs only where the
    // file system kept it. Name and contents both point to plain text, which leaves the code as
    // the only source of image/gif.
    if (FSpSetFInfo(&typed, &info) == noErr && FSpGetFInfo(&typed, &info) == noErr &&
        info.fdType == FOUR_CHAR_CODE("GIFf")) {
        EXPECT_EQ(Type(MIMEType::GetType(typed, nullptr, nullptr)), "image/gif");
    }
}

TEST_F(MIMETypeFiles, TypesURLsWithoutAServer) {
    FakeNetURLServices services;
    // A PNG signature under the extension bin: the type expected from this file shows that the
    // name decides here, not the contents.
    const FSSpec png = Make("pic.bin", "\x89PNG\r\n\x1A\n");
    CURL file(png);
    EXPECT_EQ(Type(MIMEType::GetType(file)), "application/octet-stream");
    // This address has no extension, so its type comes from the cached file and matches that of
    // pic.bin.
    services.cachedFiles["http://h/cached"] = png.GetPath();
    const struct {
        const char* url;
        const char* type;
    } cases[] = {
        {"data:image/png;base64,iVBOR", "image/png"},
        {"data:text/plain,hello", "text/plain"},
        {"data:,hello", "(unknown)"},
        {"data:text/html", "(unknown)"},
        {"http://h/dir/", "text/html"},
        {"http://h/a.pdf", "application/pdf"},
        {"http://h/cached", "application/octet-stream"},
        {"gopher://h/x.gif", "application/octet-stream"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.url);
        CURL url(c.url);
        EXPECT_EQ(Type(MIMEType::GetType(url)), c.type);
    }
}

TEST(MIMEType, SniffsStreamsAndPutsTheMarkerBack) {
    FakeNetURLServices services;
    LHandleStream stream;
    const std::string data = "GIF87a" + std::string(2000, 'x');
    stream.WriteData(data.data(), SInt64(data.size()));
    // Places the marker inside the signature: the type is found only if sniffing starts at the
    // beginning, and the caller's position must be 3 again afterwards.
    stream.SetMarker(3, streamFrom_Start);
    EXPECT_EQ(Type(MIMEType::GetType(&stream)), "image/gif");
    EXPECT_EQ(stream.GetMarker(), 3);
    EXPECT_EQ(MIMEType::GetType(static_cast<LStream*>(nullptr)), nullptr);
}

TEST(MIMEType, AnswersTheTypeQuestions) {
    FakeNetURLServices services;
    // While a plug-in handles zip files, the type does not count as a plain octet stream; once the
    // list is cleared below, it does.
    services.pluginTypes = {"application/zip"};
    EXPECT_FALSE(MIMEType::IsImage("image/svg+xml"));
    EXPECT_FALSE(MIMEType::IsXML("image/svg+xml"));
    EXPECT_FALSE(MIMEType::IsXML("application/xml-dtd"));
    EXPECT_TRUE(MIMEType::IsXML("application/atom+xml"));
    EXPECT_FALSE(MIMEType::IsText("text/rtf"));
    EXPECT_TRUE(MIMEType::IsText("TEXT/Plain"));
    EXPECT_FALSE(MIMEType::IsText("text/html"));
    EXPECT_TRUE(MIMEType::IsHTML("application/xhtml+xml"));
    EXPECT_TRUE(MIMEType::IsJava("application/javascript"));
    EXPECT_TRUE(MIMEType::IsJavaScript("text/JavaScript"));
    EXPECT_TRUE(MIMEType::IsLiveStream("audio/x-pn-realaudio"));
    EXPECT_FALSE(MIMEType::IsLiveStream("audio/mpeg"));
    EXPECT_TRUE(MIMEType::IsVideo("model/vrml"));
    // A missing type counts as an octet stream, but not as HTML.
    EXPECT_TRUE(MIMEType::IsOctetStream(nullptr));
    EXPECT_FALSE(MIMEType::IsOctetStream("application/zip"));
    services.pluginTypes.clear();
    EXPECT_TRUE(MIMEType::IsOctetStream("application/zip"));
    EXPECT_FALSE(MIMEType::IsOctetStream("text/css"));
    EXPECT_FALSE(MIMEType::IsHTML(nullptr));
}

TEST(MIMEType, RecognisesNewsFeeds) {
    const struct {
        const char* type;
        const char* url;
        const char* content;
        bool feed;
    } cases[] = {
        {"application/rss+xml", nullptr, nullptr, true},
        {"application/ATOM+XML", nullptr, nullptr, true},
        {"text/xml", "http://h/news.rss", nullptr, true},
        {"text/xml", "http://h/address", nullptr, false},  // "rss" right after a letter
        {"text/xml", "http://h/x", "<?xml?><feed>", true},
        {"text/xml", "http://h/x", "<?xml?><FEED>", false},
        {"text/plain", "http://h/rss/x", "<?xml version=\"1.0\"?><RSS>", true},
        {"text/plain", "http://h/rss/x", "<rss>", false},
        {"text/plain", "http://h/x", "<?xml version=\"1.0\"?><rss>", false},
    };
    for (const auto& c : cases) {
        // The address may be null, and a string cannot be built from that.
        SCOPED_TRACE(std::string(Type(c.type)) + " " + (c.url ? c.url : ""));
        EXPECT_EQ(MIMEType::IsRSS(c.type, c.url, c.content), c.feed);
    }
}

}  // namespace
