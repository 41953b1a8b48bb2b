// Drops on a page: what another program's drag carries becomes the items of a drag (a file:
// URI a file, another URI a URL, else the text), and what this program's drags offer other
// programs; a page opens the first URL dropped on it and asks for new windows or tabs for the
// others, and does not open what was dragged out of itself.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "browser/page/BrowserArea.h"
#include "document/controller/DocumentServices.h"
#include "net/url/CURL.h"
#include "platform/display/Display.h"
#include "platform/text/UTF.h"
#include "platform/views/LDragAndDrop.h"
#include "tests/support/BrowserUI.h"

namespace page_drop_test {

constexpr FlavorType kText = FOUR_CHAR_CODE("TEXT");
constexpr FlavorType kUnicode = FOUR_CHAR_CODE("utxt");
constexpr FlavorType kURL = FOUR_CHAR_CODE("url ");
constexpr FlavorType kFile = FOUR_CHAR_CODE("hfs ");

// The flavours of a drag's items: "type=data" each, items parted by " | ".
std::string Items(const LDragTask& drag) {
    std::string out;
    for (UInt16 i = 1; i <= drag.CountItems(); ++i) {
        const ItemReference item = drag.GetItemReference(i);
        if (i > 1) out += " | ";
        bool first = true;
        for (FlavorType type : {kFile, kURL, kText, kUnicode}) {
            std::string data;
            if (drag.GetFlavorData(item, type, data) != noErr) continue;
            if (type == kUnicode) {
                std::u16string text(data.size() / 2, u'\0');
                std::copy(data.begin(), data.begin() + long(text.size() * 2), reinterpret_cast<char*>(text.data()));
                data = UTF16ToUTF8(text);
            }
            const char name[5] = {char(type >> 24), char(type >> 16), char(type >> 8), char(type), 0};
            out += std::string(first ? "" : " ") + name + "=" + data;
            first = false;
        }
    }
    return out;
}

TEST(OtherProgramDrag, WhatAnotherProgramOffersBecomesTheDragsItems) {
    const struct {
        std::vector<std::string> uris;
        std::string text;
        std::string items;
    } cases[] = {
        // A file of this machine, its escapes decoded; a URL as URL and text.
        {{"file:///tmp/a%20b%C3%A9.html", "http://example.test/x"},
         "",
         "hfs =/tmp/a b\xc3\xa9.html | url =http://example.test/x TEXT=http://example.test/x"},
        {{"file://localhost/etc/hosts"}, "", "hfs =/etc/hosts"},
        // A file of another machine cannot be opened here; an escaped NUL names no file.
        {{"file://elsewhere/etc/hosts", "file:///tmp/a%00b"}, "", ""},
        // Text alone: both text flavours; text beside URIs is left to them.
        {{}, "two words", "TEXT=two words utxt=two words"},
        {{"http://example.test/"}, "ignored", "url =http://example.test/ TEXT=http://example.test/"},
    };
    for (const auto& c : cases) {
        DisplayEvent event;
        event.kind = DisplayEventKind::DragOver;
        event.uris = c.uris;
        event.text = c.text;
        const auto drag = LDragTask::FromOtherProgram(event, Point{10, 10});
        EXPECT_EQ(Items(*drag), c.items) << (c.uris.empty() ? c.text : c.uris[0]);
        EXPECT_TRUE(drag->GetAttributes() & kDragHasLeftSenderWindow);
        EXPECT_EQ(drag->GetSourceWindow(), nullptr);
    }
}

TEST(OtherProgramDrag, ADragOffersItsTextAndItsURLsAndFilesAsAURIList) {
    EventRecord down{};
    LDragTask drag(down);
    const std::u16string text = u"caf\u00e9";
    drag.AddFlavor(1, kUnicode, text.data(), Size(text.size() * 2));
    drag.AddFlavor(1, kText, "cafe", 4);
    const std::string url = "http://example.test/a", file = "/tmp/a b#.html";
    drag.AddFlavor(2, kURL, url.data(), Size(url.size()));
    drag.AddFlavor(3, kFile, file.data(), Size(file.size()));
    std::string offered;
    for (const DragOffer& offer : drag.OffersForOtherPrograms()) offered += offer.type + ": " + offer.data + "\n";
    // UTF-16 text wins over the plain text of the same item.
    EXPECT_EQ(offered,
              "text/uri-list: http://example.test/a\r\nfile:///tmp/a%20b%23.html\r\n\n"
              "text/plain;charset=utf-8: caf\xc3\xa9\nUTF8_STRING: caf\xc3\xa9\ntext/plain: caf\xc3\xa9\n");
}

// The window services as a page reaches them: the windows it asks for.
class RecordingServices : public DocumentServices {
public:
    bool OpenBrowserWindow(CURL& url, const char*, const FSSpec*, bool newWindow, bool chooseTab, bool) override {
        opened.push_back(std::string(url.GetURL()) + (newWindow ? " new" : "") + (chooseTab ? " tab" : ""));
        return true;
    }
    std::vector<std::string> opened;
};

class PageDropTest : public PageAreaTest<> {
protected:
    void SetUp() override {
        PageAreaTest::SetUp();
        SetDocumentServices(&mServices);
        OpenArea(400, 300);
    }
    void TearDown() override {
        CloseArea();
        SetDocumentServices(nullptr);
        PageAreaTest::TearDown();
    }
    RecordingServices mServices;
};

TEST_F(PageDropTest, TheFirstURLDroppedOpensHereAndTheOthersInNewWindows) {
    const std::string one = Write("one.html", "<html><body>one</body></html>");
    DisplayEvent event;
    event.uris = {one, "http://example.test/two", "http://example.test/three"};
    const Point inside{100 + 150, 100 + 200};  // the window's top left is at (100, 100)
    event.kind = DisplayEventKind::DragOver;
    LDragTask::HandleDisplayDrag(event, inside);
    event.kind = DisplayEventKind::DragDropped;
    LDragTask::HandleDisplayDrag(event, inside);
    EXPECT_EQ(mServices.opened,
              (std::vector<std::string>{"http://example.test/two new tab", "http://example.test/three new tab"}));
    EXPECT_TRUE(WaitUntil([&] { return Address() == UrlOf("one.html"); })) << Address();
}

// A javascript: URL another program drops, however it is written, would run in the page shown:
// it opens nothing, here or in a new window.
TEST_F(PageDropTest, AScriptURLDroppedFromAnotherProgramOpensNothing) {
    const Point inside{100 + 150, 100 + 200};
    const struct {
        std::vector<std::string> uris;
        std::string text;
    } cases[] = {
        {{"javascript:alert(document.cookie)"}, ""},
        {{"JavaScript:alert(1)", "javascript:alert(2)"}, ""},
        {{}, "javascript:alert(3)"},
        {{}, "  javascript:alert(4)"},
        {{}, "JAVASCRIPT:alert(5)"},
        {{}, "<javascript:alert(6)>"},
        {{}, "[InternetShortcut]\r\nURL=javascript:alert(7)"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.uris.empty() ? c.text : c.uris[0]);
        DisplayEvent event;
        event.uris = c.uris;
        event.text = c.text;
        event.kind = DisplayEventKind::DragOver;
        LDragTask::HandleDisplayDrag(event, inside);
        event.kind = DisplayEventKind::DragDropped;
        LDragTask::HandleDisplayDrag(event, inside);
        EXPECT_EQ(mArea->CountDelayedOpens(), 0u);
        EXPECT_TRUE(mServices.opened.empty());
    }
}

TEST_F(PageDropTest, ADragThatBeganInThePageIsNotOpenedThere) {
    EventRecord down{};
    down.where = Point{100 + 50, 100 + 50};
    LDragTask drag(down);
    const std::string url = "http://example.test/here";
    drag.AddFlavor(1, kText, url.data(), Size(url.size()));
    ASSERT_TRUE(mArea->DragIsAcceptable(&drag)) << "the page lights for every drag";
    mArea->DoDragReceive(&drag);
    EXPECT_EQ(mArea->CountDelayedOpens(), 0u);
    // The same text from elsewhere opens.
    EventRecord outside{};
    outside.where = Point{5, 5};
    LDragTask other(outside);
    other.AddFlavor(1, kText, url.data(), Size(url.size()));
    ASSERT_TRUE(mArea->DragIsAcceptable(&other));
    mArea->DoDragReceive(&other);
    EXPECT_EQ(mArea->CountDelayedOpens(), 1u);
    EXPECT_TRUE(mServices.opened.empty());
}

}  // namespace page_drop_test
