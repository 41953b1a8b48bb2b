// A frame that a remote page fills itself (about:blank, data:, javascript:) has no origin of its
// own: it stands for the remote page, and what it names on the local disk (a picture, a style
// sheet, a script, a frame) is refused as the remote page's own request would be. The same
// frame in a local page still reaches them.

#include "browser/page/BrowserArea.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

#include "document/controller/Document.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/Node.h"
#include "net/url/CURL.h"
#include "scripting/bridge/ScriptBridge.h"
#include "tests/net/StoreTestSupport.h"
#include "tests/support/BrowserUI.h"
#include "tests/support/Deadline.h"

namespace {

class RemoteFrames : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        ScriptBridge::Install(true);
        std::filesystem::copy_file(SourceDir() + "/tests/fixtures/images/quadrants.png", mDir / "p.png",
                                   std::filesystem::copy_options::overwrite_existing);
        Write("s.css", "#d { width: 123px }");
        Write("s.js", "document.write('<div id=\"w\">ran</div>');");
        Write("sub.html", "<html><body><p id=\"sub\">local frame</p></body></html>");
        OpenArea(600, 700);
    }
    void TearDown() override {
        CloseArea();
        ScriptBridge::Install(false);
        PageAreaTest::TearDown();
    }

    std::string FileURL(const std::string& name) const { return "file://" + (mDir / name).string(); }

    // The pages that frames show: one with a picture of 4 by 4 pixels, a sheet that makes #d
    // 123 pixels wide and a script that writes #w; one whose refresh sends its frame to a local
    // page holding #sub (frames hold no frames of their own).
    std::string BodyProbe() const {
        return "<html><head><link rel=\"stylesheet\" href=\"" + FileURL("s.css") + "\"><script src=\"" +
               FileURL("s.js") + "\"></script></head><body><img id=\"i\" src=\"" + FileURL("p.png") +
               "\"><div id=\"d\">d</div></body></html>";
    }
    std::string FrameProbe() const { return GoesTo(FileURL("sub.html")); }
    static std::string GoesTo(const std::string& url) {
        return "<html><head><meta http-equiv=\"refresh\" content=\"0; url=" + url + "\"></head><body>go</body></html>";
    }

    static std::string Frameset(const std::vector<std::string>& frames) {
        std::string page = "<html><frameset rows=\"" + std::string(frames.size() > 1 ? "50%,50%" : "*") + "\">";
        for (const std::string& frame : frames) page += "<frame src='" + frame + "'>";
        return page + "</frameset></html>";
    }

    // Opens the page and turns the loop until it and its frames have loaded and been laid out
    // (50 quiet passes: the frames' refreshes come on idle ticks).
    void Open(const std::string& url) {
        const std::string expected = CURL(url.c_str()).GetURL();  // as the page shows it
        mArea->Open(CURL(url.c_str()));
        int quiet = 0;
        WaitUntil(
            [&] {
                Document* document = mArea->GetDocument();
                const bool busy = Address() != expected || mArea->IsBusy() || !document->IsLoadComplete() ||
                                  document->IsLoading() || document->IsParsing() || document->IsLayoutPending();
                quiet = busy ? 0 : quiet + 1;
                return quiet >= 50;
            },
            TestDeadline());
    }

    // The frame document reached from the top page through the frames of the given indexes.
    Document* Frame(const std::vector<int>& path) {
        Document* frame = mArea->GetDocument();
        for (int index : path) {
            if (frame == nullptr || int(frame->GetChildDocuments().size()) <= index) return nullptr;
            frame = frame->GetChildDocuments()[size_t(index)];
        }
        return frame;
    }
    static Node* Element(Document* in, const char16_t* id) {
        return in != nullptr ? in->GetElementByIDOnly(reinterpret_cast<const UniChar*>(id)) : nullptr;
    }

    // What the two probes reached.
    struct Reached {
        bool picture = false, sheet = false, script = false, frame = false;
        std::string page;  // the body probe's page address, standing for its origin
    };
    Reached InFrames(const std::vector<int>& bodyProbe, const std::vector<int>& frameProbe) {
        Reached reached;
        if (Document* frame = Frame(bodyProbe)) {
            reached.page = frame->GetPageURL() != nullptr ? frame->GetPageURL() : "";
            auto width = [&](const char16_t* id) {
                Node* node = Element(frame, id);
                const LayoutObject* box = node != nullptr ? LayoutObject::Of(node) : nullptr;
                return box != nullptr ? box->ContentWidth() : -1;
            };
            reached.picture = width(u"i") == 4;
            reached.sheet = width(u"d") == 123;
            reached.script = Element(frame, u"w") != nullptr;
        }
        reached.frame = Element(Frame(frameProbe), u"sub") != nullptr;
        return reached;
    }
};

std::string Escaped(const std::string& text) {
    std::string out;
    for (unsigned char c : text) {
        if (c == '%' || c == '#' || c == '\'' || c == ' ' || c == '"') {
            static const char hex[] = "0123456789ABCDEF";
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += char(c);
        }
    }
    return out;
}

TEST_F(RemoteFrames, AFrameARemotePageFillsReachesNoLocalFileWhileALocalPagesDoes) {
    const std::string body = "data:text/html," + Escaped(BodyProbe());
    const std::string frames = "data:text/html," + Escaped(FrameProbe());
    struct Case {
        const char* name;
        std::string page;
        std::vector<int> bodyProbe, frameProbe;  // where the probes sit below the top page
    };
    const Case cases[] = {
        {"data: frames", Frameset({body, frames}), {0}, {1}},
        // The same pages opened by the frames' first pages, themselves without an origin.
        {"data: frames that data: frames opened",
         Frameset({"data:text/html," + Escaped(GoesTo(body)), "data:text/html," + Escaped(GoesTo(frames))}),
         {0},
         {1}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Write("reply.http", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + c.page);
        LoopbackServer server(
            {"/usr/bin/python3", SourceDir() + "/tests/net/oracles/serve_bytes.py", (mDir / "reply.http").string()});
        ASSERT_NE(server.Port(), 0);
        const std::string remote = "http://127.0.0.1:" + std::to_string(server.Port()) + "/page.html";
        const std::string local = Write("top.html", c.page);
        auto reached = [&](const std::string& top) {
            Open(top);
            return InFrames(c.bodyProbe, c.frameProbe);
        };

        const Reached fromLocal = reached(local);
        EXPECT_EQ(fromLocal.page, CURL(local.c_str()).GetURL());
        EXPECT_TRUE(fromLocal.picture);
        EXPECT_TRUE(fromLocal.sheet);
        EXPECT_TRUE(fromLocal.script);
        EXPECT_TRUE(fromLocal.frame);

        const Reached fromRemote = reached(remote);
        EXPECT_EQ(fromRemote.page, remote);
        EXPECT_FALSE(fromRemote.picture);
        EXPECT_FALSE(fromRemote.sheet);
        EXPECT_FALSE(fromRemote.script);
        EXPECT_FALSE(fromRemote.frame);
    }
}

// An about:blank frame (what a script of the page would write into) stands for the page that
// holds it, remote or local; so does a frame with no address at all.
TEST_F(RemoteFrames, AnAboutBlankFrameStandsForThePageHoldingIt) {
    const std::string page = "<html><frameset rows='50%,50%'><frame src='about:blank'><frame></frameset></html>";
    Write("reply.http", "HTTP/1.0 200 OK\r\nContent-Type: text/html\r\n\r\n" + page);
    LoopbackServer server(
        {"/usr/bin/python3", SourceDir() + "/tests/net/oracles/serve_bytes.py", (mDir / "reply.http").string()});
    ASSERT_NE(server.Port(), 0);
    const std::string remote = "http://127.0.0.1:" + std::to_string(server.Port()) + "/page.html";
    const std::string local = Write("top.html", page);
    for (const std::string& top : {remote, local}) {
        SCOPED_TRACE(top);
        Open(top);
        Document* document = mArea->GetDocument();
        ASSERT_NE(document, nullptr);
        ASSERT_FALSE(document->GetChildDocuments().empty());
        for (Document* frame : document->GetChildDocuments()) {
            ASSERT_NE(frame->GetPageURL(), nullptr);
            EXPECT_EQ(std::string(frame->GetPageURL()), CURL(top.c_str()).GetURL());
            EXPECT_EQ(CURL::IsRemote(frame->GetPageURL()), top == remote);
        }
    }
}

TEST(TakesOpenerOrigin, AddressesWithoutAnOriginOfTheirOwn) {
    const char* const without[] = {
        "about:blank", "ABOUT:BLANK", "about:blank#x", "data:text/html,x", "javascript:1", "", nullptr};
    for (const char* url : without) EXPECT_TRUE(CURL::TakesOpenerOrigin(url)) << (url ? url : "(null)");
    for (const char* url : {"http://a.example/", "file:///tmp/x", "about:cache", "about:blankness", "https://b/"})
        EXPECT_FALSE(CURL::TakesOpenerOrigin(url)) << url;
}

}  // namespace
