// What the URL code asks of the program, answered by the services the program installs: the
// disk cache (a page seen is cached and maps to its cache file, which holds the page even when
// it was sent compressed) and the name lookup.

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>
#include <string>

#include "net/url/CURL.h"
#include "net/url/URLServices.h"
#include "platform/files/FSSpec.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/PString.h"
#include "tests/app/AppWiring.h"

namespace {

using URLServicesAppTest = AppWiringTest;

std::string FileText(const FSSpec& inFile) {
    std::ifstream in(inFile.GetPath(), std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST_F(URLServicesAppTest, CachedPagesAndHostNamesAreAnsweredByTheProgram) {
    const std::string page = "<html><head><title>Plain</title></head><body>plain body</body></html>";
    // The page "Zipped", as gzip -n writes it.
    static const char kZipped[] =
        "\x1f\x8b\x08\x00\x00\x00\x00\x00\x02\x03\xb3\xc9\x28\xc9\xcd\xb1\xb3\xc9\x48\x4d\x4c\xb1\xb3\x29\xc9\x2c\xc9"
        "\x49\xb5\x8b\xca\x2c\x28\x48\x4d\xb1\xd1\x87\xf0\x6c\xf4\x21\x72\x49\xf9\x29\x95\x76\x55\x60\x29\x05\x10\xdb"
        "\x46\x1f\x2c\x02\x94\x06\x19\x00\x00\xdb\x35\x8e\x2f\x47\x00\x00\x00";
    const std::string zipped(kZipped, sizeof kZipped - 1);
    static const char kUnzipped[] = "<html><head><title>Zipped</title></head><body>zipped body</body></html>";
    PageServer server([&](const std::string& inRequest) {
        if (inRequest.starts_with("GET /zipped.html"))
            return PageServer::Answer(200, zipped, "Content-Encoding: gzip\r\n");
        return PageServer::Answer(200, page);
    });
    const std::string site = "http://127.0.0.1:" + std::to_string(server.Port());
    const std::string plainURL = site + "/plain.html", zippedURL = site + "/zipped.html";
    bool second = false, checked = false;
    RunProgram(
        plainURL, [](LWindow&) {},
        [&] {
            if (!second) {
                if (!Loaded(FrontPage(), "Plain")) return false;
                second = true;
                BrowserWindow::Open(CURL(zippedURL.c_str()), false);
                return false;
            }
            if (!Loaded(FrontPage(), "Zipped")) return false;
            URLServices& services = GetURLServices();
            if (!services.CacheContains(plainURL.c_str(), nullptr) ||
                !services.CacheContains(zippedURL.c_str(), nullptr))
                return false;
            checked = true;
            EXPECT_FALSE(services.CacheContains((site + "/never.html").c_str(), nullptr));
            // A cached page maps to its cache file, which holds the page.
            CURL plain(plainURL.c_str());
            FSSpec file;
            EXPECT_TRUE(plain.GetFSSpec(file, 0));
            EXPECT_EQ(FileText(file), page);
            // A page sent compressed is kept as the page is: its cache file is the page, and
            // Save As of its source writes the page.
            CURL compressed(zippedURL.c_str());
            EXPECT_TRUE(compressed.GetFSSpec(file, 0));
            EXPECT_EQ(FileText(file), kUnzipped);
            auto* window = dynamic_cast<BrowserWindow*>(LWindow::GetFrontWindow());
            EXPECT_NE(window, nullptr);
            const FSSpec saved(mProfile.GetPath() + "/saved.html");
            if (window != nullptr) {
                EXPECT_TRUE(window->SavePage(saved, BrowserWindow::kSaveSource));
            }
            EXPECT_EQ(FileText(saved), kUnzipped);
            // Typed names are looked up.
            Str255 name;
            SetPString(name, "localhost");
            EXPECT_TRUE(CURL::DNSResolve(name));
            SetPString(name, "no-such-host.invalid");
            EXPECT_FALSE(CURL::DNSResolve(name));
            return true;
        });
    EXPECT_TRUE(checked) << "the pages were not both cached";
}

}  // namespace
