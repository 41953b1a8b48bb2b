#include "foundation/FSSpecList.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "tests/fakes/FakeNetURLServices.h"
#include "tests/net/NetTestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace {

// A fresh folder of real files for each test, removed afterwards.
class FileURL : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(mFolder.Path().empty()); }
    std::string Make(const std::string& relative, const std::string& content = "x") {
        return mFolder.Make(relative, content);
    }

    TempFolder mFolder;
    const std::string& mRoot = mFolder.Path();
};

TEST_F(FileURL, FilesWithSpacesAndNonASCIINamesConvertBothWays) {
    const struct {
        const char* name;
        const char* escaped;  // as built from the file
        const char* printed;  // as GetURL prints it
    } cases[] = {
        {"My Page.html", "My%20Page.html", "My%20Page.html"},
        {"na\xC3\xAFve \xC3\xBC.html", "na%C3%AFve%20%C3%BC.html", "na%c3%afve%20%c3%bc.html"},
        {"a#b?c.txt", "a%23b%3Fc.txt", "a%23b%3fc.txt"},
        // A name holding an escape must not read back as another name.
        {"100%20.txt", "100%2520.txt", "100%2520.txt"},
        {"colon:name", "colon%3Aname", "colon:name"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string path = Make(std::string("dir/") + c.name);
        const FSSpec found(path);
        CURL url(found);
        EXPECT_STREQ(url.GetHost(), "localhost");
        EXPECT_EQ(std::string(url.GetPath()), mRoot + "/dir/" + c.escaped);
        EXPECT_EQ(Text(url.GetURL()), "file://localhost" + mRoot + "/dir/" + c.printed);

        FSSpec back;
        ASSERT_TRUE(url.GetFSSpec(back, false));
        EXPECT_EQ(back.GetPath(), path);
        // The printed text finds the same file again.
        CURL reread(url.GetURL());
        ASSERT_TRUE(reread.GetFSSpec(back, false));
        EXPECT_EQ(back.GetPath(), path);
    }
}

TEST_F(FileURL, DotSegmentsResolveBothWays) {
    const std::string path = Make("a/target file.html");
    std::filesystem::create_directories(mRoot + "/a/b");
    const std::string text = "file://" + mRoot + "/a/b/../target%20file.html";
    CURL url(text.c_str());
    FSSpec found;
    ASSERT_TRUE(url.GetFSSpec(found, false));
    EXPECT_EQ(found.GetPath(), path);
    // And from a path with ".." parts to the URL.
    CURL fromPath{FSSpec(mRoot + "/a/b/../target file.html")};
    EXPECT_EQ(Text(fromPath.GetURL()), "file://localhost" + mRoot + "/a/target%20file.html");
    // A name that only holds dots is no segment to remove.
    const std::string dotted = Make("a/..x");
    CURL dots{FSSpec(dotted)};
    ASSERT_TRUE(dots.GetFSSpec(found, false));
    EXPECT_EQ(found.GetPath(), dotted);
}

TEST_F(FileURL, FoldersPrintWithTheirTrailingSlash) {
    std::filesystem::create_directories(mRoot + "/sub dir");
    const std::string text = "file://" + mRoot + "/sub%20dir/";
    CURL url(text.c_str());
    EXPECT_EQ(Text(url.GetURL()), "file://localhost" + mRoot + "/sub%20dir/");
    FSSpec found;
    ASSERT_TRUE(url.GetFSSpec(found, false));
    EXPECT_EQ(found.GetPath(), mRoot + "/sub dir");

    CURL fromFolder{FSSpec(mRoot + "/sub dir")};
    EXPECT_EQ(Text(fromFolder.GetURL()), "file://localhost" + mRoot + "/sub%20dir/");

    // A link prints as what it points to: to a folder with the slash, dangling as a file.
    std::filesystem::create_directory_symlink(mRoot + "/sub dir", mRoot + "/linked");
    std::filesystem::create_symlink(mRoot + "/gone", mRoot + "/dangling");
    const std::string linked = "file://" + mRoot + "/linked";
    EXPECT_EQ(Text(CURL(linked.c_str()).GetURL()), "file://localhost" + mRoot + "/linked/");
    const std::string dangling = "file://" + mRoot + "/dangling";
    EXPECT_EQ(Text(CURL(dangling.c_str()).GetURL()), "file://localhost" + mRoot + "/dangling");
    const std::string danglingFolder = dangling + "/";
    EXPECT_FALSE(CURL(danglingFolder.c_str()).GetFSSpec(found, false));

    // A folder URL whose folder is a file finds nothing, and the text stays as set.
    Make("plain");
    const std::string notFolder = "file://" + mRoot + "/plain/";
    CURL wrong(notFolder.c_str());
    EXPECT_FALSE(wrong.GetFSSpec(found, false));
    EXPECT_EQ(Text(wrong.GetURL()), "file://localhost" + mRoot + "/plain/");
}

TEST_F(FileURL, MissingFilesKeepTheirTextAndAreSearchedInTheConfiguredFolders) {
    URLPrefsGuard prefs;
    const std::string text = "file:///nowhere-" + std::to_string(getpid()) + "/docs/page.html";
    CURL url(text.c_str());
    FSSpec found;
    EXPECT_FALSE(url.GetFSSpec(found, false));
    EXPECT_EQ(Text(url.GetURL()), "file://localhost/nowhere-" + std::to_string(getpid()) + "/docs/page.html");

    // Found under a search folder without its first component.
    const std::string moved = Make("library/docs/page.html");
    for (const std::string& folder : {mRoot + "/elsewhere", mRoot + "/library"}) {
        const FSSpec dir(folder);
        Preferences::sPaths.Add(&dir);
    }
    CURL again(text.c_str());
    ASSERT_TRUE(again.GetFSSpec(found, false));
    EXPECT_EQ(found.GetPath(), moved);
}

TEST_F(FileURL, ReadsInternetShortcutFiles) {
    const struct {
        const char* content;
        const char* url;  // nullptr: no shortcut, the file's own URL
    } cases[] = {
        {"[InternetShortcut]\r\nURL=http://h/x\r\n", "http://h/x"},
        {"[InternetShortcut]\nURL=http://h/x more", "http://h/x"},
        {"[Default]\r\nBASEURL=http://b/\r\n[InternetShortcut]\r\nURL=http://h/z\r\n", "http://h/z"},
        {"http://h/y\n", "http://h/y"},
        {"HTTP://h/y\r\n", "http://h/y"},
        {"http://h/y and more words\n", nullptr},
        {"[InternetShortcut]\r\n  Extra=1\r\nURL=http://h/x", nullptr},
        {"just text", nullptr},
        {"", nullptr},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.content);
        const std::string path = Make("shortcut" + std::to_string(n++) + ".url", c.content);
        CURL url{FSSpec(path)};
        if (c.url) {
            EXPECT_EQ(Text(url.GetURL()), c.url);
        } else {
            EXPECT_EQ(url.GetSchemeType(), kURLFile);
            EXPECT_EQ(std::string(url.GetPath()), path);
        }
    }
}

TEST_F(FileURL, OtherURLsMapToTheirCacheFile) {
    FakeNetURLServices services;
    const std::string data = Make("cache/0001");
    services.cachedFiles["http://h/cached.png"] = data;
    CURL cached("http://h/cached.png#frag");
    FSSpec found;
    ASSERT_TRUE(cached.GetFSSpec(found, false));
    EXPECT_EQ(found.GetPath(), data);
    CURL missing("http://h/other.png");
    EXPECT_FALSE(missing.GetFSSpec(found, false));
}

}  // namespace
