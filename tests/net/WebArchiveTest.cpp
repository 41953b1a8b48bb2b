// Web archives as files: the entries a page's resources get and how a URL finds its entry
// again, the page an archive shows, its frame tree, and archives that are damaged.

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "foundation/ZipArchive.h"
#include "net/store/WebArchive.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "tests/support/TemporaryProfile.h"

namespace web_archive_test {

std::string FileBytes(const std::string& inPath) {
    std::ifstream in(inPath, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

std::optional<std::string> ReadURL(const FSSpec& inArchive, const char* inURL) {
    CURL url(inURL);
    return WebArchive::Read(inArchive, url);
}

TEST(WebArchive, EachResourceIsOneEntryThatItsURLFindsAgain) {
    TemporaryProfile profile;
    const FSSpec file(profile.GetPath() + "/page.zip");
    WebArchive::Writer writer;
    CURL page("http://h:8080/dir/page.html?q=1"), image("http://h:8080/dir/a%20b.gif"),
        secure("https://h:8080/dir/page.html?q=1");
    const std::string text(2000, 'x');  // deflates to a few bytes
    EXPECT_TRUE(writer.Add(page, "<p>" + text, 0));
    EXPECT_TRUE(writer.Add(image, "GIF89a-picture", 0));
    EXPECT_FALSE(writer.Add(page, "again", 0));        // one entry for a URL
    EXPECT_FALSE(writer.Add(secure, "<p>secure", 0));  // and for its path: a ZIP file names an entry once
    CURL other("https://h:8080/dir/other.html");
    EXPECT_TRUE(writer.Add(other, "<p>secure", 0));
    ASSERT_EQ(writer.Write(file), noErr);

    const auto entries = ZipArchive::Directory(file.GetPath());
    ASSERT_TRUE(entries);
    std::vector<std::string> names, comments;
    for (const auto& entry : *entries) names.push_back(entry.name), comments.push_back(entry.comment);
    EXPECT_EQ(names, (std::vector<std::string>{"TolmWebArchive", "h:8080/dir/page.html?q=1", "h:8080/dir/a%20b.gif",
                                               "h:8080/dir/other.html"}));
    EXPECT_EQ(comments, (std::vector<std::string>{"", "http", "http", "https"}));
    EXPECT_TRUE(WebArchive::IsWebArchive(file));
    EXPECT_EQ(WebArchive::StartURL(file), "http://h:8080/dir/page.html?q=1");

    // A picture is stored as it is; text is deflated.
    const std::string bytes = FileBytes(file.GetPath());
    EXPECT_NE(bytes.find("GIF89a-picture"), std::string::npos);
    EXPECT_EQ(bytes.find(text.substr(0, 100)), std::string::npos);

    EXPECT_EQ(ReadURL(file, "http://h:8080/dir/page.html?q=1"), "<p>" + text);
    EXPECT_EQ(ReadURL(file, "https://h:8080/dir/other.html"), "<p>secure");
    EXPECT_EQ(ReadURL(file, "http://h:8080/dir/other.html"), std::nullopt);  // a scheme other than http must match
    EXPECT_EQ(ReadURL(file, "https://h:8080/dir/page.html?q=1"), std::nullopt);
    EXPECT_EQ(ReadURL(file, "HTTP://h:8080/dir/a b.gif"), "GIF89a-picture");  // escapes decoded, scheme case
    EXPECT_EQ(ReadURL(file, "http://h:8080/dir/a%20b.gif"), "GIF89a-picture");
    EXPECT_EQ(ReadURL(file, "ftp://h:8080/dir/a%20b.gif"), std::nullopt);
    EXPECT_EQ(ReadURL(file, "http://h:8080/dir/page.html"), std::nullopt);  // the query counts
    EXPECT_EQ(ReadURL(file, "http://other/dir/page.html?q=1"), std::nullopt);
}

TEST(WebArchive, TheFrameTreeIsKeptAsDepthAndURLLines) {
    TemporaryProfile profile;
    const FSSpec framed(profile.GetPath() + "/framed.zip"), plain(profile.GetPath() + "/plain.zip");
    const std::vector<WebArchive::FrameLine> tree{
        {0, "http://h/top.html"}, {1, "http://h/left.html"}, {2, "http://h/inner.html"}, {1, "http://h/right.html"}};
    WebArchive::Writer writer;
    CURL top("http://h/top.html");
    writer.Add(top, "<frameset>", 0);
    writer.SetFrameLayout(tree);
    ASSERT_EQ(writer.Write(framed), noErr);
    const auto read = WebArchive::FrameLayout(framed);
    ASSERT_EQ(read.size(), tree.size());
    for (size_t i = 0; i < tree.size(); ++i) {
        EXPECT_EQ(read[i].depth, tree[i].depth) << i;
        EXPECT_EQ(read[i].url, tree[i].url) << i;
    }
    EXPECT_EQ(ZipArchive::List(framed.GetPath())->back(), "TolmFrameContent");
    EXPECT_EQ(WebArchive::StartURL(framed), "http://h/top.html");

    // A page without frames keeps no tree.
    WebArchive::Writer single;
    single.Add(top, "<p>", 0);
    single.SetFrameLayout({{0, "http://h/top.html"}});
    ASSERT_EQ(single.Write(plain), noErr);
    EXPECT_TRUE(WebArchive::FrameLayout(plain).empty());
    EXPECT_EQ(ZipArchive::List(plain.GetPath())->size(), 2u);
}

TEST(WebArchive, ADamagedArchiveShowsNothingAndReadsNothing) {
    TemporaryProfile profile;
    const std::string folder = profile.GetPath();
    WebArchive::Writer writer;
    CURL page("http://h/page.html");
    writer.Add(page, "\x89PNG: a page that is stored as it is", 0);
    ASSERT_EQ(writer.Write(FSSpec(folder + "/good.zip")), noErr);
    const std::string good = FileBytes(folder + "/good.zip");

    struct Case {
        const char* name;
        std::string bytes;
    };
    std::string flipped = good;
    flipped[good.find("a page")] = 'A';  // the entry no longer matches its checksum
    const std::vector<Case> cases{
        {"cut short", good.substr(0, good.size() / 2)},
        {"no directory", good.substr(0, good.find("PK\x01\x02"))},
        {"checksum", flipped},
        {"kind entry only", good.substr(0, 44)},
    };
    for (const Case& c : cases) {
        const FSSpec file(folder + "/" + c.name + ".zip");
        std::ofstream(file.GetPath(), std::ios::binary) << c.bytes;
        // It still starts as a web archive, so opening it says it is damaged.
        EXPECT_TRUE(WebArchive::IsWebArchive(file)) << c.name;
        EXPECT_EQ(ReadURL(file, "http://h/page.html"), std::nullopt) << c.name;
        if (c.name != std::string("checksum")) {
            EXPECT_EQ(WebArchive::StartURL(file), std::nullopt) << c.name;
        }
    }
    // Not archives at all.
    for (const std::string& bytes : {std::string("<html>"), std::string(), good.substr(0, 20)}) {
        std::ofstream(folder + "/other", std::ios::binary) << bytes;
        EXPECT_FALSE(WebArchive::IsWebArchive(FSSpec(folder + "/other"))) << bytes;
    }
}

}  // namespace web_archive_test
