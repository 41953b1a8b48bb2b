// Forms and image maps in a real window on an X server of its own (Xvfb), driven by xdotool:
// a click on a file input opens the file dialog, the path typed there and Return choose the
// file, and the form sends the file's bytes to a loopback server; a click on an area of a
// client-side image map follows the area's link, and one on a server-side map sends the
// point clicked in the picture. A prefilled text field that is not focused shows its value
// from its start.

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

// The columns of dark ink inside the text field whose border starts at row inTop of the page's
// left column (inLeft): how wide the field's text is drawn; -1 without a field there.
int32_t FieldInkWidth(const GrafPort& shot, int32_t inLeft, int32_t inTop) {
    int32_t bottom = inTop, right = inLeft;
    while (bottom < shot.Height() && !IsPageGreen(shot.GetPixel(inLeft + 2, bottom))) ++bottom;
    while (right < shot.Width() && !IsPageGreen(shot.GetPixel(right, inTop + 2))) ++right;
    if (bottom - inTop < 10 || right - inLeft < 40) return -1;
    int32_t first = -1, last = -1;
    for (int32_t h = inLeft + 4; h < right - 4; ++h)
        for (int32_t v = inTop + 4; v < bottom - 4; ++v) {
            const uint32_t p = shot.GetPixel(h, v);
            if (((p >> 16) & 0xFF) + ((p >> 8) & 0xFF) + (p & 0xFF) < 3 * 0x60) {
                if (first < 0) first = h;
                last = h;
                break;
            }
        }
    return first < 0 ? 0 : last - first + 1;
}

TEST(FormsXvfb, APrefilledFieldShowsItsValueFromItsStart) {
    // "Ann" above "n", each in a field of twenty characters at the page's left edge.
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/fields.html",
          "<html><head><title>Prefilled</title></head><body style='margin:0; background:#00c000'>"
          "<form style='margin:0'><input size=20 value='Ann' style='margin:0'>"
          "<div style='height:30px'></div><input size=20 value='n' style='margin:0'></form></body></html>"}});
    XvfbBrowser browser({server.URL("/fields.html")});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Prefilled");
    ASSERT_NE(w, "") << "the page was not shown";
    int32_t left = 0, top = 0, ann = -1, n = -1;
    ASSERT_NE(browser.WaitForShot(w,
                                  [&](const GrafPort& shot) {
                                      if (!FindPageOrigin(shot, left, top)) return false;
                                      int32_t second = top + 1;
                                      while (second < shot.Height() && !IsPageGreen(shot.GetPixel(left + 2, second)))
                                          ++second;
                                      while (second < shot.Height() && IsPageGreen(shot.GetPixel(left + 2, second)))
                                          ++second;
                                      ann = FieldInkWidth(shot, left, top);
                                      n = FieldInkWidth(shot, left, second);
                                      return ann > 0 && n > 0;
                                  }),
              nullptr)
        << "the fields did not show their text";
    // Three letters draw far wider than one: the field did not scroll to its last letter.
    EXPECT_GT(ann, 2 * n) << "\"Ann\" draws " << ann << " pixels wide, \"n\" " << n;
}

// A padded button in a line with a border below, a bordered panel after it: the line holds the
// whole button, so the panel starts below it and a click on the button's lower edge is the
// button's.
TEST(FormsXvfb, ATallButtonTakesClicksOnItsWholeBox) {
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/buttons.html",
         "<html><head><title>Buttons</title></head><body style='margin:8px; background:#00c000'>"
         "<div style='border-bottom:1px solid black'><button style='padding:6px 14px' "
         "onclick=\"document.title = 'Pressed'\">One</button> <button style='padding:6px 14px'>Two</button></div>"
         "<div style='border:1px solid blue; background:white; height:100px'>Panel</div></body></html>"}});
    XvfbBrowser browser({server.URL("/buttons.html")});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Buttons");
    ASSERT_NE(w, "") << "the page was not shown";
    // The button's face, down its left padding: the lowest row of it drawn.
    auto isFace = [](uint32_t pixel) { return (pixel & 0xFFFFFF) == 0xDDDDDD; };
    int32_t left = 0, top = 0, bottom = -1;
    ASSERT_NE(browser.WaitForShot(w,
                                  [&](const GrafPort& shot) {
                                      if (!FindPageOrigin(shot, left, top)) return false;
                                      for (int32_t v = top; v < std::min(shot.Height(), top + 100); ++v)
                                          if (isFace(shot.GetPixel(left + 14, v))) bottom = v;
                                      return bottom > top;
                                  }),
              nullptr)
        << "the button was not drawn";
    ASSERT_EQ(browser.Click(w, left + 14, bottom - 2), 0);
    EXPECT_NE(browser.WaitForTitle("Pressed"), "") << "a click on the button's lower edge did not reach it";
}

// Ctrl and an access key, typed on a real keyboard: the program sees Ctrl as Control and as its
// accelerator together. On the page and in a text field it presses the button of that access
// key (J is no menu's key).
TEST(FormsXvfb, CtrlAndAnAccessKeyPressItsButtonOnThePageAndInAField) {
    LoopbackPageServer server(std::map<std::string, std::string>{
        {"/keys.html",
         "<html><head><title>Access Keys</title></head><body><input id=field>"
         "<button accesskey=j onclick=\"pressed()\">Go</button><script>"
         "var presses = 0, field = document.getElementById('field');"
         "function pressed() {"
         "  document.title = 'Pressed ' + ++presses + ' ' + field.value;"
         "  if (presses == 1) setTimeout(function() { field.focus(); document.title = 'Field focused'; }, 0);"
         "}</script></body></html>"}});
    XvfbBrowser browser({server.URL("/keys.html")});
    ASSERT_TRUE(browser.Running()) << "Xvfb (scripts/install-deps installs it) did not start";
    const std::string w = browser.WaitForTitle("Access Keys");
    ASSERT_NE(w, "") << "the page was not shown";
    ASSERT_EQ(browser.Keys(w, "ctrl+j"), 0);
    ASSERT_NE(browser.WaitForTitle("Field focused"), "") << "Ctrl-J on the page did not press the button";
    // What is typed goes to the field, and so does Ctrl-J after it.
    ASSERT_EQ(browser.Type(w, "ab"), 0);
    ASSERT_EQ(browser.Keys(w, "ctrl+j"), 0);
    EXPECT_NE(browser.WaitForTitle("Pressed 2 ab"), "") << "Ctrl-J in the field did not press the button";
}

}  // namespace forms_xvfb_test
