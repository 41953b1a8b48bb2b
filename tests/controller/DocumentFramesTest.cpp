// Frameset pages end to end: local files through the scheduler, the parser and the real
// document; the page view records what each frame asked of it and makes the child documents
// as the frameset views will.

#include "document/controller/HistoryDocument.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeFrame.h"
#include "document/tree/NodeFrameset.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "tests/controller/DocumentTestSupport.h"
#include "tests/fakes/FakeLoadServices.h"
#include "tests/fakes/FakeTreeServices.h"
#include "tests/support/KioskHost.h"

#include <cstdlib>
#include <filesystem>
#include <optional>

namespace {

std::string NameOf(Document* document) {
    char* utf8 = document->GetName() ? UnicodeText::UnicodeToUTF8(document->GetName(), -1) : nullptr;
    std::string name = utf8 != nullptr ? utf8 : "";
    std::free(utf8);
    return name;
}

std::string URLOf(Document* document) {
    const char* url = document->GetDocumentURL().GetURL();
    return url != nullptr ? url : "";
}

// The page and every frame of it loaded (a frame's load holds the page's open; a frame that
// opened nothing has nothing to load).
bool AllLoaded(Document& page) { return page.IsLoadComplete() && !page.IsBusy(); }

NodeFrame* FrameNode(Document& page, short n) { return static_cast<NodeFrame*>(page.GetFrameNode(n)); }

}  // namespace

class DocumentFramesTest : public DocumentTest {
protected:
    // The folder URL of the test's files, with its trailing slash.
    std::string Folder() const {
        const std::string url = MakeFile("probe", "");
        return url.substr(0, url.size() - 5);
    }
    // Opens the page and turns the loop until it and every frame have loaded.
    void Load(Document& page, const std::string& url) {
        CURL address(url.c_str());
        page.Open(address, nullptr, nullptr, nullptr, kOpenDocNoReferrer);
        ASSERT_TRUE(PumpUntil([&] { return AllLoaded(page); }));
    }
    // A page of two frames named a and b, both showing one.html.
    void LoadTwoFrames(Document& page) {
        MakeFile("one.html", "<p>One</p>");
        Load(page, MakeFile("two-frames.html",
                            "<frameset cols='*,*'><frame name=a src=one.html><frame name=b src=one.html></frameset>"));
    }
};

TEST_F(DocumentFramesTest, EachFrameGetsItsChildWithNameSrcScrollingAndMargins) {
    std::filesystem::create_directories(mProfile.GetPath() + "/sub");
    const std::string folder = Folder();
    MakeFile("sub/nav.html", "<p>Navigation</p>");
    MakeFile("sub/a.html", "<p>Body A</p>");
    // The outer frameset has no border; its nested one has none of its own attributes, so its
    // frame children give it borders. The third frame of the nested frameset has no cell.
    const std::string url =
        MakeFile("frames.html",
                 "<html><head><base href='sub/'></head>"
                 "<frameset cols='30%,*' border=0>"
                 "<frame name=nav src='nav.html' scrolling=no marginwidth=3 marginheight=7 noresize>"
                 "<frameset rows='*,*'>"
                 "<frame name=main src='a.html' scrolling=yes>"
                 "<frame name=empty src='' scrolling=auto>"
                 "<frame name=extra src='a.html'>"
                 "</frameset></frameset><frame name=late src=a.html></html>");
    Document page(&mView, nullptr);
    Load(page, url);

    const std::string d = std::to_string(int(Preferences::sDefaultBorder));
    const std::string margins = " margins " + d + "x" + d;
    EXPECT_EQ(mView.Trace({"Frame"}), "Frame nav " + folder +
                                          "sub/nav.html scrolling 0 margins 3x7 border 0 noresize 1 depth 1, "
                                          "Frame main " +
                                          folder + "sub/a.html scrolling 1" + margins +
                                          " border 1 noresize 0 depth 2, "
                                          "Frame empty about:blank scrolling 2" +
                                          margins + " border 1 noresize 0 depth 2");

    ASSERT_EQ(page.GetChildDocuments().size(), 3u);
    Document* nav = page.GetFrame(1);
    Document* main = page.GetFrame(2);
    ASSERT_NE(nav, nullptr);
    ASSERT_NE(main, nullptr);
    EXPECT_EQ(page.GetFrame(0), nav);      // index 0 is taken as 1
    EXPECT_EQ(page.GetFrame(4), nullptr);  // the frame without a cell shows nothing
    EXPECT_EQ(page.GetFrame(20), nullptr);
    EXPECT_EQ(NameOf(nav), "nav");
    EXPECT_EQ(URLOf(nav), folder + "sub/nav.html");
    EXPECT_EQ(TreeText(nav->GetRootNode()), "Navigation");
    EXPECT_EQ(nav->GetScrolling(), 0);
    int32_t h = 0, v = 0;
    nav->GetMargins(h, v);
    EXPECT_EQ(h, 3);
    EXPECT_EQ(v, 7);
    EXPECT_EQ(TreeText(main->GetRootNode()), "Body A");
    EXPECT_EQ(main->GetScrolling(), 1);
    EXPECT_EQ(main->GetFrameElement(), page.GetFrameNode(2));
    // Frames are found by name from the page.
    EXPECT_EQ(page.GetTargetFrame(reinterpret_cast<const UniChar*>(u"main")), main);
    // Both framesets counted their cells loading and are loaded now.
    auto* outer = static_cast<NodeFrameset*>(page.GetFrameNode());
    auto* nested = static_cast<NodeFrameset*>(page.GetFrameNode(2)->GetParent());
    ASSERT_NE(outer, nested);
    EXPECT_TRUE(outer->IsLoaded());
    EXPECT_TRUE(nested->IsLoaded());
    // The page's history entry lists the frames' pages.
    std::unique_ptr<HistoryDocument> entry = page.GetHistory(true);
    ASSERT_EQ(entry->CountChildren(), 3);
    EXPECT_STREQ(entry->GetChildPtr(2)->GetURL().GetURL(), (folder + "sub/a.html").c_str());
}

TEST_F(DocumentFramesTest, AFrameWithoutSrcStaysEmpty) {
    const std::string url = MakeFile("nosrc.html", "<frameset><frame name=blank scrolling=no></frameset>");
    Document page(&mView, nullptr);
    Load(page, url);
    EXPECT_EQ(mView.Trace({"Frame"}),
              "Frame blank - scrolling 0 margins " + std::to_string(int(Preferences::sDefaultBorder)) + "x" +
                  std::to_string(int(Preferences::sDefaultBorder)) + " border 1 noresize 0 depth 1");
    ASSERT_NE(page.GetFrame(1), nullptr);
    EXPECT_EQ(URLOf(page.GetFrame(1)), "");
    // Nothing loaded in it, so its frameset never counted a load.
    EXPECT_FALSE(static_cast<NodeFrameset*>(page.GetFrameNode())->IsLoaded());
    EXPECT_EQ(page.GetFrame(1)->GetRootNode(), nullptr);
}

TEST_F(DocumentFramesTest, PagesThatFrameThemselvesStopAfterOneCopy) {
    // Each row: the files, the page opened, and the URLs the frames asked for in order
    // ("" is the folder).
    struct Case {
        const char* name;
        std::vector<std::pair<std::string, std::string>> files;
        std::string page;
        std::vector<std::string> frames;
    };
    const std::vector<Case> cases = {
        {"itself",
         {{"self.html", "<frameset><frame src=self.html></frameset>"}},
         "self.html",
         {"self.html", "about:recursion"}},
        {"each other",
         {{"a.html", "<frameset><frame src=b.html></frameset>"}, {"b.html", "<frameset><frame src=a.html></frameset>"}},
         "a.html",
         {"b.html", "a.html", "about:recursion"}},
        {"an ancestor two levels up",
         {{"top.html", "<frameset><frame src=mid.html></frameset>"},
          {"mid.html", "<frameset rows='*,*'><frame src=leaf.html><frame src=top.html></frameset>"},
          {"leaf.html", "<p>leaf</p>"}},
         "top.html",
         // The copy of the top page is the second on the way with its URL: its frame is refused.
         {"mid.html", "leaf.html", "top.html", "about:recursion"}},
    };
    const std::string folder = Folder();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        mView.mTrace.clear();
        for (const auto& [name, content] : c.files) MakeFile(name, content);
        Document page(&mView, nullptr);
        Load(page, folder + c.page);
        std::vector<std::string> asked;
        for (const std::string& entry : mView.mTrace) {
            if (entry.rfind("Frame - ", 0) != 0) continue;
            std::string url = entry.substr(8, entry.find(' ', 8) - 8);
            if (url.rfind(folder, 0) == 0) url = url.substr(folder.size());
            asked.push_back(url);
        }
        EXPECT_EQ(asked, c.frames);
    }
}

TEST_F(DocumentFramesTest, NestingDeeperThanNineCellsLoadsNoFurther) {
    // Each level frames the next, with a different URL each time: only the depth stops it.
    for (int level = 0; level < 12; ++level)
        MakeFile("deep" + std::to_string(level) + ".html",
                 "<frameset><frame src=deep" + std::to_string(level + 1) + ".html></frameset>");
    Document page(&mView, nullptr);
    Load(page, Folder() + "deep0.html");
    const std::vector<std::string> frames = [&] {
        std::vector<std::string> out;
        for (const std::string& entry : mView.mTrace)
            if (entry.rfind("Frame", 0) == 0) out.push_back(entry);
        return out;
    }();
    ASSERT_EQ(frames.size(), 10u);
    EXPECT_NE(frames[8].find("deep9.html scrolling 2"), std::string::npos) << frames[8];
    EXPECT_NE(frames[8].find("depth 9"), std::string::npos) << frames[8];
    EXPECT_NE(frames[9].find("about:recursion"), std::string::npos) << frames[9];
}

TEST_F(DocumentFramesTest, ASrcChangeOpensTheNewPageInTheFrame) {
    MakeFile("one.html", "<p>One</p>");
    MakeFile("two.html", "<p>Two</p>");
    const std::string url = MakeFile("change.html", "<frameset><frame name=f src=one.html></frameset>");
    Document page(&mView, nullptr);
    Load(page, url);
    Document* child = page.GetFrame(1);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(TreeText(child->GetRootNode()), "One");

    auto* src = new NodeAttr(&page, kAttrSrc);
    src->SetSourceValue("two.html");
    FrameNode(page, 1)->AddAttribute(src, false);
    page.OpenFrameSource(FrameNode(page, 1));
    ASSERT_TRUE(PumpUntil([&] { return AllLoaded(page) && TreeText(child->GetRootNode()) == "Two"; }));
    // The same child document shows the new page; the page view was not asked again.
    EXPECT_EQ(page.GetFrame(1), child);
    EXPECT_EQ(URLOf(child), Folder() + "two.html");
    EXPECT_EQ(mView.Trace({"Frame"}).find("two.html"), std::string::npos);
    ASSERT_NE(child->GetHistoryEntry(), nullptr);
    EXPECT_STREQ(child->GetHistoryEntry()->GetReferer(), url.c_str());
}

TEST_F(DocumentFramesTest, AFrameLeavingThePageReleasesItsChild) {
    Document page(&mView, nullptr);
    LoadTwoFrames(page);
    ASSERT_EQ(page.GetChildDocuments().size(), 2u);
    NodeFrame* first = FrameNode(page, 1);
    Node* frameset = first->GetParent();
    frameset->RemoveChild(first);
    page.AddRemovedNode(first, false, frameset, nullptr);
    // The element stays (a script may hold it), its document is gone.
    EXPECT_EQ(first->GetChildDocument(), nullptr);
    ASSERT_EQ(page.GetChildDocuments().size(), 1u);
    EXPECT_EQ(NameOf(page.GetChildDocuments()[0]), "b");
    EXPECT_FALSE(first->IsBusy());
}

TEST_F(DocumentFramesTest, ClonedFramesJoinTheTargetDocumentsFrameList) {
    Document page(&mView, nullptr);
    LoadTwoFrames(page);
    ASSERT_EQ(page.CountFrames(), 2);

    // A deep copy into another page's document registers both frames there; they show
    // nothing until that page builds its frameset.
    Document other(&mView, nullptr);
    Node* copy = page.GetFrameNode()->Clone(true, &other, nullptr);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(other.CountFrames(), 2);
    EXPECT_EQ(other.GetFrame(1), nullptr);
    EXPECT_EQ(static_cast<NodeFrame*>(other.GetFrameNode(2))->GetChildDocument(), nullptr);
    EXPECT_EQ(page.CountFrames(), 2);
    // A copy of one frame into the same page joins its list too.
    Node* single = page.GetFrameNode(1)->Clone(false, nullptr, nullptr);
    EXPECT_EQ(page.CountFrames(), 3);
    // Destroyed copies leave the lists.
    delete copy;
    delete single;
    EXPECT_EQ(other.CountFrames(), 0);
    EXPECT_EQ(page.CountFrames(), 2);
}

TEST_F(DocumentFramesTest, AScriptSrcRunsInTheFramesOwnDocument) {
    FakeLoadServices load;
    load.scriptResults["'<p>From script</p>'"] = u"<p>From script</p>";
    const std::string url =
        MakeFile("script.html", "<frameset><frame src=\"javascript:'<p>From script</p>'\"></frameset>");
    Document page(&mView, nullptr);
    Load(page, url);
    Document* child = page.GetFrame(1);
    ASSERT_NE(child, nullptr);
    ASSERT_EQ(load.scriptDocuments.size(), 1u);
    EXPECT_EQ(load.scriptDocuments[0], static_cast<void*>(child));
    EXPECT_EQ(TreeText(child->GetRootNode()), "From script");
    // The page keeps its frameset and its own address.
    EXPECT_EQ(URLOf(&page), url);
    EXPECT_NE(page.GetFrameNode(), nullptr);
}

TEST_F(DocumentFramesTest, WithoutFrameViewsFramesStayEmpty) {
    mView.mMakeFrames = false;
    MakeFile("one.html", "<p>One</p>");
    const std::string url = MakeFile("noview.html", "<frameset><frame src=one.html></frameset>");
    Document page(&mView, nullptr);
    Load(page, url);
    EXPECT_NE(mView.Trace({"Frame"}), "");  // asked, refused
    EXPECT_TRUE(page.GetChildDocuments().empty());
    EXPECT_EQ(page.GetFrame(1), nullptr);
    EXPECT_TRUE(page.IsLoadComplete());
}

TEST_F(DocumentFramesTest, TheFramesScriptObjectLinksItsChildsEngine) {
    FakeTreeServices tree;
    mServices.mMakeScriptWindows = true;
    MakeFile("one.html", "<p>One</p>");
    const std::string url = MakeFile("object.html", "<frameset><frame src=one.html></frameset>");
    Document page(&mView, nullptr);
    Load(page, url);
    NodeFrame* frame = FrameNode(page, 1);
    auto* child = static_cast<Document*>(frame->GetChildDocument());
    ASSERT_NE(child, nullptr);
    ASSERT_NE(page.GetScriptEngine(), nullptr);
    ASSERT_NE(child->GetScriptEngine(), nullptr);
    // The child's window was opened under the page's.
    ASSERT_EQ(mServices.mScriptWindows.size(), 2u);
    EXPECT_EQ(mServices.mScriptWindows[1].engine, child->GetScriptEngine());
    EXPECT_EQ(mServices.mScriptWindows[1].parent, page.GetScriptEngine());

    ZephTypeObject* object = frame->GetScriptReference();
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(frame->GetScriptReference(), object);  // made once
    ASSERT_EQ(tree.mContainerChildEngines.size(), 1u);
    EXPECT_EQ(tree.mContainerChildEngines[0], child->GetScriptEngine());
    EXPECT_EQ(tree.mWrapperNodeReferences.back(), frame->GetNodeReference());

    // A frame that shows no document links none.
    Node* copy = frame->Clone(false, &page, nullptr);
    ASSERT_NE(copy->GetScriptReference(), nullptr);
    EXPECT_EQ(tree.mContainerChildEngines.back(), nullptr);
    delete copy;
}

TEST_F(DocumentFramesTest, BordersResizingScrollingAndMarginsFollowAttributesAndSettings) {
    struct Case {
        const char* name;
        UInt8 fixedBorders;  // 'FrSz': borders always drawn and resizable
        UInt8 alwaysScroll;  // 'FrSc': scrolling="no" is ignored
        UInt8 fixedMargins;  // the fixed default page margin setting
        std::string markup;
        std::string expected;  // the frames' requests, from "scrolling" on
    };
    const std::string d = std::to_string(int(Preferences::sDefaultBorder));
    const std::string dd = d + "x" + d;
    const std::vector<Case> cases = {
        {"children all without border", 0, 0, 0,
         "<frameset cols='*,*'><frame frameborder=0 src=a.html><frame frameborder=no src=a.html></frameset>",
         "scrolling 2 margins " + dd + " border 0 noresize 0 depth 1, scrolling 2 margins " + dd +
             " border 0 noresize 0 depth 1"},
        {"one child without the attribute", 0, 0, 0,
         "<frameset cols='*,*'><frame frameborder=0 src=a.html><frame src=a.html></frameset>",
         "scrolling 2 margins " + dd + " border 0 noresize 0 depth 1, scrolling 2 margins " + dd +
             " border 1 noresize 0 depth 1"},
        {"a grid cannot be resized", 0, 0, 0,
         "<frameset cols='*,*' rows='*,*'><frame src=a.html><frame src=a.html><frame src=a.html>"
         "<frame src=a.html marginwidth=-5 marginheight=100000></frameset>",
         "scrolling 2 margins " + dd + " border 1 noresize 1 depth 1, scrolling 2 margins " + dd +
             " border 1 noresize 1 depth 1, scrolling 2 margins " + dd +
             " border 1 noresize 1 depth 1, scrolling 2 margins 0x32767 border 1 noresize 1 depth 1"},
        {"fixed borders ignore frameborder and noresize", 1, 0, 0,
         "<frameset frameborder=0><frame noresize scrolling=no src=a.html></frameset>",
         "scrolling 0 margins " + dd + " border 1 noresize 0 depth 1"},
        {"frames may always scroll", 0, 1, 0, "<frameset><frame scrolling=no src=a.html></frameset>",
         "scrolling 2 margins " + dd + " border 1 noresize 0 depth 1"},
        {"fixed margins ignore the attributes", 0, 0, 1,
         "<frameset><frame marginwidth=1 marginheight=2 src=a.html></frameset>",
         "scrolling 2 margins " + dd + " border 1 noresize 0 depth 1"},
    };
    MakeFile("a.html", "<p>A</p>");
    // The settings come back whatever happens in a row.
    struct Restore {
        PrefsDisplay display = Preferences::sDisplay;
        UInt8 fixed = Preferences::sDefaultBorderFixed;
        ~Restore() {
            Preferences::sDisplay = display;
            Preferences::sDefaultBorderFixed = fixed;
        }
    } restore;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Preferences::sDisplay.mFrameBorders = c.fixedBorders;
        Preferences::sDisplay.mFrameScrolling = c.alwaysScroll;
        Preferences::sDefaultBorderFixed = c.fixedMargins;
        mView.mTrace.clear();
        Document page(&mView, nullptr);
        Load(page, MakeFile("settings" + std::to_string(n++) + ".html", c.markup));
        std::string got;
        for (const std::string& entry : mView.mTrace) {
            if (entry.rfind("Frame", 0) != 0) continue;
            got += (got.empty() ? "" : ", ") + entry.substr(entry.find(" scrolling ") + 1);
        }
        EXPECT_EQ(got, c.expected);
    }
}

TEST_F(DocumentFramesTest, AFrameRemovedWhileLoadingNoLongerHoldsThePage) {
    FakeLoadServices load;
    FetchStep wait;
    wait.kind = FetchStep::kWaitRelease;
    load.scripts["http://slow.test/"] = {wait};
    MakeFile("one.html", "<p>One</p>");
    const std::string url =
        MakeFile("slow.html", "<frameset cols='*,*'><frame src=one.html><frame src='http://slow.test/'></frameset>");
    Document page(&mView, nullptr);
    CURL address(url.c_str());
    page.Open(address, nullptr, nullptr, nullptr, kOpenDocNoReferrer);
    // The quick frame loads; the slow one keeps the page and its frameset loading.
    ASSERT_TRUE(PumpUntil([&] { return page.GetFrame(1) != nullptr && page.GetFrame(1)->IsLoadComplete(); }));
    auto* frameset = static_cast<NodeFrameset*>(page.GetFrameNode());
    for (int i = 0; i < 50; ++i) Turn();
    EXPECT_FALSE(page.IsLoadComplete());
    EXPECT_TRUE(page.IsBusy());
    EXPECT_TRUE(FrameNode(page, 2)->IsBusy());
    EXPECT_FALSE(frameset->IsLoaded());

    NodeFrame* slow = FrameNode(page, 2);
    frameset->RemoveChild(slow);
    page.AddRemovedNode(slow, false, frameset, nullptr);
    EXPECT_TRUE(PumpUntil([&] { return page.IsLoadComplete() && !page.IsBusy(); }));
    EXPECT_EQ(page.GetChildDocuments().size(), 1u);
    // The fetch ends before the services it runs on go.
    load.Release("http://slow.test/");
    EXPECT_TRUE(PumpUntil([] { return Download::sDownloads.Count() == 0; }));
}

TEST_F(DocumentFramesTest, AKioskRootPagesRootFrameStandsAlone) {
    FakeLoadServices load;
    std::optional<ScopedKioskMode> kiosk;
    kiosk.emplace();
    mServices.mKioskSites = {"localhost"};
    mServices.mMakeScriptWindows = true;
    MakeFile("one.html", "<p>One</p>");
    const std::string url = MakeFile("kiosk.html",
                                     "<head><meta name=TolmKioskRoot></head>"
                                     "<frameset cols='*,*'><frame name=TolmKioskRoot src=one.html>"
                                     "<frame name=side src=one.html></frameset>");
    Document page(&mView, nullptr);
    Load(page, url);
    Document* root = page.GetFrame(1);
    Document* side = page.GetFrame(2);
    ASSERT_NE(root, nullptr);
    ASSERT_NE(side, nullptr);
    EXPECT_NE(mView.Trace({"Frame TolmKioskRoot"}).find(" isolated"), std::string::npos);
    EXPECT_EQ(mView.Trace({"Frame side"}).find(" isolated"), std::string::npos);
    // The root frame acts as the top level, with a window of its own; the other frame is a
    // plain frame of the page.
    EXPECT_EQ(root->GetParentDocument(), nullptr);
    EXPECT_EQ(side->GetParentDocument(), &page);
    ASSERT_EQ(mServices.mScriptWindows.size(), 3u);
    EXPECT_EQ(mServices.mScriptWindows[1].engine, root->GetScriptEngine());
    EXPECT_EQ(mServices.mScriptWindows[1].parent, nullptr);
    EXPECT_EQ(mServices.mScriptWindows[2].parent, page.GetScriptEngine());

    // Without kiosk mode the same page makes plain frames.
    kiosk.reset();
    mView.mTrace.clear();
    Document plain(&mView, nullptr);
    Load(plain, url);
    EXPECT_EQ(mView.Trace({"Frame"}).find(" isolated"), std::string::npos);
    ASSERT_NE(plain.GetFrame(1), nullptr);
    EXPECT_EQ(plain.GetFrame(1)->GetParentDocument(), &plain);
}
