// Forms and image maps in a real window on an X server of its own (Xvfb), driven by xdotool:
// a click on a file input opens the file dialog, the path typed there and Return choose the
// file, and the form sends the file's bytes to a loopback server; a click on an area of a
// client-side image map follows the area's link, and one on a server-side map sends the
// point clicked in the picture.

#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/graphics/GrafPort.h"
#include "tests/support/XvfbBrowser.h"

#include <cstdlib>
#include <sstream>

namespace forms_xvfb_test {

TEST(FormsXvfb, AFileChosenInTheFileDialogIsSentWithItsBytes) {
    const std::string file =
        (std::filesystem::temp_directory_path() / ("tolm-upload-" + std::to_string(getpid()) + ".txt")).string();
    const std::string bytes = "bytes of the chosen file\n\x01\x02\xff end";
    std::ofstream(file, std::ios::binary) << bytes;
    // The file input at the page's top left; choosing a file sends the form.
    LoopbackPageServer server(
        {{"/form.html",
          "<html><head><title>Upload Form</title></head><body style='margin:0; background:#00c000'>"
          "<form method=post enctype='multipart/form-data' action='/sent.html'>"
          "<input type=file name=upload style='margin:0' onchange='this.form.submit()'></form></body></html>"},
         {"/sent.html", "<html><head><title>Sent</title></head><body>sent</body></html>"}});
    XvfbBrowser browser({server.URL("/form.html")});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Upload Form");
    ASSERT_NE(w, "") << "the form page was not shown";
    // The input (its button first) lies at the page's left, below the form's top margin: the
    // first pixel down the page's left edge that is not the page's green, once it is drawn.
    int32_t left = 0, top = 0, input = 0;
    ASSERT_NE(browser.WaitForShot(w,
                                  [&](const GrafPort& shot) {
                                      if (!FindPageOrigin(shot, left, top)) return false;
                                      for (input = top; input < std::min(shot.Height(), top + 100); ++input)
                                          if (!IsPageGreen(shot.GetPixel(left + 20, input))) return true;
                                      return false;
                                  }),
              nullptr)
        << "the page's file input did not show";
    ASSERT_EQ(browser.Click(w, left + 20, input + 8), 0) << "xdotool could not click";
    const std::string dialog = browser.WaitForTitle("Open");
    ASSERT_NE(dialog, "") << "the click did not open the file dialog";
    ASSERT_EQ(browser.Type(dialog, file), 0);
    ASSERT_EQ(browser.Keys(dialog, "Return"), 0);
    ASSERT_NE(browser.WaitForTitle("Sent"), "") << "the form was not sent";
    std::string upload;
    for (const std::string& request : server.Requests())
        if (request.rfind("POST /sent.html", 0) == 0) upload = request;
    ASSERT_NE(upload, "") << "no upload came";
    EXPECT_NE(upload.find("filename=\"" + std::filesystem::path(file).filename().string() + "\""), std::string::npos)
        << upload;
    EXPECT_NE(upload.find("\r\n\r\n" + bytes + "\r\n--"), std::string::npos) << "the file's bytes are not in the form";
    std::filesystem::remove(file);
}

// A 4 by 4 picture of red, green, blue and white quarters, drawn at 200 by 100.
std::string QuadrantsPNG() { return FileBytes("images/quadrants.png"); }

// Once the page's picture (200 by 100) is drawn, where its top left is in a picture of the
// window: the first pure red pixel, its red quarter's corner.
bool WaitForPicture(XvfbBrowser& browser, const std::string& window, int32_t& outLeft, int32_t& outTop) {
    return browser.WaitForShot(window, [&](const GrafPort& shot) {
        for (int32_t v = 22; v < shot.Height(); ++v)
            for (int32_t h = 0; h < shot.Width(); ++h)
                if ((shot.GetPixel(h, v) & 0xFFFFFF) == 0xFF0000 && h + 199 < shot.Width() && v + 99 < shot.Height() &&
                    (shot.GetPixel(h + 199, v + 99) & 0xFFFFFF) == 0xFFFFFF) {
                    outLeft = h;
                    outTop = v;
                    return true;
                }
        return false;
    }) != nullptr;
}

TEST(FormsXvfb, AClickOnAnImageMapAreaFollowsItsLink) {
    LoopbackPageServer server({{"/map.html",
                                "<html><head><title>Map Page</title></head><body style='margin:0; background:#00c000'>"
                                "<img src='/q.png' width=200 height=100 usemap='#m' style='display:block; margin:20px'>"
                                "<map name=m><area shape=rect coords='0,0,99,99' href='/left.html'>"
                                "<area shape=circle coords='150,50,40' href='/right.html'></map></body></html>"},
                               {"/q.png", QuadrantsPNG()},
                               {"/left.html", "<html><head><title>Left</title></head><body>left</body></html>"},
                               {"/right.html", "<html><head><title>Right</title></head><body>right</body></html>"}});
    server.SetType("/q.png", "image/png");
    XvfbBrowser browser({server.URL("/map.html")});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Map Page");
    ASSERT_NE(w, "") << "the map page was not shown";
    int32_t left = 0, top = 0;
    ASSERT_TRUE(WaitForPicture(browser, w, left, top)) << "the picture did not show";
    // Inside the circle on the picture's right half.
    ASSERT_EQ(browser.Click(w, left + 160, top + 60), 0) << "xdotool could not click";
    EXPECT_NE(browser.WaitForTitle("Right"), "") << "the circle's link was not followed";
    EXPECT_TRUE(server.Requested("/right.html"));
    EXPECT_FALSE(server.Requested("/left.html"));
}

TEST(FormsXvfb, AClickOnAServerSideMapSendsThePointClicked) {
    LoopbackPageServer server(
        {{"/ismap.html",
          "<html><head><title>Server Map</title></head><body style='margin:0; background:#00c000'>"
          "<a href='/where'><img src='/q.png' width=200 height=100 ismap border=0 "
          "style='display:block; margin:20px'></a></body></html>"},
         {"/q.png", QuadrantsPNG()},
         {"/where", "<html><head><title>Point Taken</title></head><body>taken</body></html>"}});
    server.SetType("/q.png", "image/png");
    XvfbBrowser browser({server.URL("/ismap.html")});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Server Map");
    ASSERT_NE(w, "") << "the page was not shown";
    int32_t left = 0, top = 0;
    ASSERT_TRUE(WaitForPicture(browser, w, left, top)) << "the picture did not show";
    ASSERT_EQ(browser.Click(w, left + 37, top + 61), 0) << "xdotool could not click";
    EXPECT_NE(browser.WaitForTitle("Point Taken"), "") << "the link was not followed";
    std::string asked;
    for (const std::string& request : server.Requests()) asked += request.substr(0, request.find('\r')) + "\n";
    EXPECT_TRUE(server.Requested("/where?37,61")) << "the point in the picture did not come with the link:\n" << asked;
}

}  // namespace forms_xvfb_test
