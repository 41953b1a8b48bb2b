// Embedded objects in pages loaded as the browser loads them, with real picture files: what
// their attributes make of them (data kind, shown or fallback content, size, border, margins,
// float), the size their images give them, the replacement of a missing image widened by its
// alternative text, and the relayout when an image tells its size after the page was laid out.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/PaintImage.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeObject.h"
#include "media/objects/ImageObject.h"
#include "document/tree/ObjectData.h"
#include "tests/layout/LayoutTestSupport.h"
#include "tests/support/Deadline.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

std::string FixtureURL(const char* name) {
    return std::string("file://") + std::getenv("TOLM_SOURCE_DIR") + "/tests/fixtures/paint/" + name;
}

class EmbeddedObjectTest : public ::testing::Test {
protected:
    // Loads the markup as a page beside the fixture pictures and waits until every object
    // has finished loading and the layout that follows has run.
    void Load(const std::string& markup, const std::string& url = FixtureURL("embedded.html")) {
        ASSERT_TRUE(mPage.Load(markup, url.c_str()));
        ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return Settled(); }, TestDeadline().count()));
    }

    bool Settled() {
        Document& page = mPage.GetDocument();
        if (page.IsLayoutPending()) return false;
        NodeIterator walk(page.GetRootNode(), nullptr);
        for (Node* n = page.GetRootNode(); n; n = walk.GetNext())
            if (n->IsElement() && dynamic_cast<NodeObject*>(n) && n->IsBusy()) return false;
        return true;
    }

    Node* Element(const char* id) {
        NodeIterator walk(mPage.GetDocument().GetRootNode(), nullptr);
        for (Node* n = mPage.GetDocument().GetRootNode(); n; n = walk.GetNext()) {
            const UniChar* value = n->IsElement() ? n->GetIDAttribute() : nullptr;
            if (!value) continue;
            std::string ascii;
            for (const UniChar* c = value; *c; ++c) ascii += char(*c);
            if (ascii == id) return n;
        }
        return nullptr;
    }
    NodeObject* Object(const char* id) { return dynamic_cast<NodeObject*>(Element(id)); }

    // An element of the page's document outside its tree, with the attributes given.
    std::unique_ptr<NodeElement> Detached(int16_t tag,
                                          std::initializer_list<std::pair<int16_t, const char*>> attributes) {
        Document& page = mPage.GetDocument();
        std::unique_ptr<NodeElement> element(NodeElement::CreateNode(&page, tag, nullptr, nullptr));
        for (const auto& [id, value] : attributes) {
            auto* attribute = new NodeAttr(&page, id);
            attribute->SetSourceValue(value);
            element->AddAttribute(attribute, false);
        }
        return element;
    }

    static std::string ContentSize(Node* node) {
        LayoutObject* box = LayoutObject::Of(node);
        if (!box) return "no box";
        return std::to_string(box->ContentWidth()) + "x" + std::to_string(box->ContentHeight());
    }

    LoadedPage mPage;
};

TEST_F(EmbeddedObjectTest, AttributesDecideKindSizeAndWhetherTheContentShows) {
    Load(
        "<body style='font: 10px/1 Ahem; margin: 0'><p>"
        "<img id=jpeg src=gradient.jpg>"
        "<img id=sized src=check.gif width=30 height=20>"
        "<img id=wide src=gradient.jpg width=48>"
        "<img id=tall src=gradient.jpg height=32>"
        "<img id=bare src=nothere.png>"
        "<object id=gif data=check.gif type='image/gif'></object>"
        "<object id=guessed data=check.gif></object>"
        "<object id=flash data=movie.swf type='application/x-shockwave-flash'><b id=fallback>f</b></object>"
        "<object id=activex classid='clsid:00000000-0000-0000-0000-000000000000' data=check.gif>"
        "<b id=other>x</b></object>"
        "<embed id=embed src=movie.swf>"
        "<spacer id=across type=horizontal size=20><spacer id=down type=vertical size=15>"
        "</p>");
    struct Case {
        const char* id;
        int kind;
        bool shown;
        const char* size;
    };
    const Case cases[] = {
        {"jpeg", NodeObject::kKindImage, true, "24x16"},   // the picture's own size
        {"sized", NodeObject::kKindImage, true, "30x20"},  // the attributes win
        {"wide", NodeObject::kKindImage, true, "48x32"},   // one dimension keeps the ratio
        {"tall", NodeObject::kKindImage, true, "48x32"},
        {"bare", NodeObject::kKindImage, true, "22x24"},     // the missing picture's placeholder
        {"gif", NodeObject::kKindImage, true, "12x12"},      // an object of an image type
        {"guessed", NodeObject::kKindImage, true, "12x12"},  // the type from the URL
        {"embed", NodeObject::kKindNone, false, nullptr},    // no plug-in shows it
        {"across", NodeObject::kKindNone, true, "20x1"},
        {"down", NodeObject::kKindNone, true, "1x15"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        NodeObject* object = Object(c.id);
        ASSERT_NE(object, nullptr);
        EXPECT_EQ(object->GetKind(), c.kind);
        EXPECT_EQ(object->IsReplaced(), c.shown);
        if (c.size) {
            EXPECT_EQ(ContentSize(object), c.size);
        }
    }
    EXPECT_TRUE(Object("bare")->IsMissing());
    EXPECT_FALSE(Object("jpeg")->IsMissing());
    EXPECT_FALSE(Object("embed")->GetData()->IsImageData());
    // Objects that nothing shows (no plug-in for the type; a class id without a known
    // equivalent) give way to their fallback content.
    EXPECT_EQ(Element("flash"), nullptr);
    EXPECT_EQ(Element("activex"), nullptr);
    EXPECT_NE(Element("fallback"), nullptr);
    EXPECT_NE(Element("other"), nullptr);
    // A vertical spacer is a block of its own.
    LayoutObject* down = LayoutObject::Of(Object("down"));
    ASSERT_NE(down, nullptr);
    EXPECT_TRUE(down->IsBlock());
}

TEST_F(EmbeddedObjectTest, AttributesBecomeBordersMarginsAndFloats) {
    Load(
        "<!DOCTYPE html PUBLIC \"-//W3C//DTD HTML 4.01//EN\"><body style='font: 10px/1 Ahem'>"
        "<a href=x><img id=linked src=check.gif></a>"
        "<a href=x><img id=unframed src=check.gif border=0></a>"
        "<a href=x><table><tr><td><img id=incell src=check.gif></table></a>"
        "<img id=framed src=check.gif border=3>"
        "<img id=spaced src=check.gif hspace=5 vspace=3 align=left>"
        "<img id=middle src=check.gif align=absmiddle>");
    struct Case {
        const char* id;
        int border;  // pixels on each side, -1 when no border style is set
    };
    for (const Case& c : {Case{"linked", 1}, Case{"unframed", 0}, Case{"incell", -1}, Case{"framed", 3}}) {
        SCOPED_TRACE(c.id);
        LayoutObject* box = LayoutObject::Of(Object(c.id));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->GetBorderLeft(), std::max(0, c.border));
        EXPECT_EQ(box->GetBorderTop(), std::max(0, c.border));
        const LayoutProperties* style = Object(c.id)->GetLayoutPropertiesIfAny();
        ASSERT_NE(style, nullptr);
        if (c.border > 0) {
            EXPECT_EQ(style->GetBorderStyleLeft(), kCSSValueOutset);
        }
    }
    LayoutObject* spaced = LayoutObject::Of(Object("spaced"));
    ASSERT_NE(spaced, nullptr);
    EXPECT_TRUE(spaced->IsFloating());
    EXPECT_EQ(spaced->GetMarginLeft(), 5);
    EXPECT_EQ(spaced->GetMarginRight(), 5);
    EXPECT_EQ(spaced->GetMarginTop(), 3);
    const CSS2Length* align = Object("middle")->GetLayoutPropertiesIfAny()->GetVAlign();
    ASSERT_NE(align, nullptr);
    EXPECT_EQ(align->keyword, kCSSValueMiddle);
}

TEST_F(EmbeddedObjectTest, ClassIDsAndParametersNameTheData) {
    Load("<body>");
    // A "java:" class id names the class and implies the applet type.
    std::unique_ptr<NodeElement> applet = Detached(kTagObject, {{kAttrClassid, "java:Clock.class"}});
    auto* object = static_cast<NodeObject*>(applet.get());
    EXPECT_EQ(object->GetDataInfo(), 0);
    EXPECT_STREQ(object->GetClassName(), "Clock.class");
    EXPECT_STREQ(object->GetCodeType(), "application/x-java-applet");
    // An applet's code attribute names the class; the type is implied without a class id.
    std::unique_ptr<NodeElement> coded = Detached(kTagApplet, {{kAttrCode, "Ticker.class"}});
    object = static_cast<NodeObject*>(coded.get());
    EXPECT_EQ(object->GetDataInfo(), 0);
    EXPECT_STREQ(object->GetClassName(), "Ticker.class");
    EXPECT_STREQ(object->GetCodeType(), "application/x-java-applet");
    // The Flash class id without data: the movie parameter (its name in any case) gives the URL.
    std::unique_ptr<NodeElement> movie =
        Detached(kTagObject, {{kAttrClassid, "clsid:D27CDB6E-AE6D-11cf-96B8-444553540000"}});
    std::unique_ptr<NodeElement> param = Detached(kTagParam, {{kAttrName, "MOVIE"}, {kAttrValue, "intro.swf"}});
    movie->AddLastChild(param.release());
    object = static_cast<NodeObject*>(movie.get());
    EXPECT_EQ(object->GetDataInfo(), 0);
    EXPECT_STREQ(object->GetType(), "application/x-shockwave-flash");
    ASSERT_NE(object->GetDataURL(), nullptr);
    EXPECT_EQ(std::string(object->GetDataURL()), FixtureURL("intro.swf").insert(7, "localhost"));
    // Any other ActiveX class id is not supported; the case of "clsid" matters.
    std::unique_ptr<NodeElement> activex =
        Detached(kTagObject, {{kAttrClassid, "clsid:00000000-0000-0000-0000-000000000000"}});
    EXPECT_EQ(static_cast<NodeObject*>(activex.get())->GetDataInfo(), 1);
    std::unique_ptr<NodeElement> upper = Detached(kTagObject, {{kAttrClassid, "CLSID:0"}});
    EXPECT_EQ(static_cast<NodeObject*>(upper.get())->GetDataInfo(), 0);
    // A codebase is the base of the data URL.
    std::unique_ptr<NodeElement> based = Detached(kTagObject, {{kAttrCodebase, "sub/"}, {kAttrData, "a.gif"}});
    object = static_cast<NodeObject*>(based.get());
    EXPECT_EQ(object->GetDataInfo(), 0);
    EXPECT_EQ(std::string(object->GetDataURL()), FixtureURL("sub/a.gif").insert(7, "localhost"));
}

TEST_F(EmbeddedObjectTest, AMissingImageIsWidenedByItsAlternativeText) {
    // The placeholder grows by the text's width and 12, by 600 at most, and keeps that size
    // when the image turns out missing, so that the text shows in the replacement.
    const std::string longText(200, 'x');
    Load(
        "<body style='font: 10px/1 Ahem'><img id=short src=nothere.png alt=abcd>"
        "<img id=long src=nothere.png alt=" +
        longText +
        "><img id=silent src=nothere.png alt=''>"
        "<img id=plain src=nothere.png>");
    LayoutObject* shortBox = LayoutObject::Of(Object("short"));
    ASSERT_NE(shortBox, nullptr);
    EXPECT_GT(shortBox->ContentWidth(), 22 + 12);
    EXPECT_LT(shortBox->ContentWidth(), 622);
    EXPECT_EQ(shortBox->ContentHeight(), 24);
    EXPECT_EQ(ContentSize(Object("long")), "622x24");
    EXPECT_EQ(ContentSize(Object("silent")), "22x24");
    EXPECT_EQ(ContentSize(Object("plain")), "22x24");
    EXPECT_TRUE(Object("short")->IsMissing());
}

TEST_F(EmbeddedObjectTest, PercentageHeightBoundsNeedAContainingBlockOfKnownHeight) {
    // In an auto-height body a percentage max-height is no bound and a percentage min-height
    // none either (the image page's fitting class).
    Load(
        "<body style='margin: 0'><img id=loose src=gradient.jpg style='max-height:100%;max-width:100%'>"
        "<img id=low src=gradient.jpg style='min-height:400%'>");
    EXPECT_EQ(ContentSize(Object("loose")), "24x16");
    EXPECT_EQ(ContentSize(Object("low")), "24x16");
}

TEST_F(EmbeddedObjectTest, PercentageHeightsAreTakenOfTheBlockTheLinesSitIn) {
    // The lines' anonymous holder is as tall as they are; the body's height counts (also a
    // percentage one of a root of the view's height).
    Load(
        "<body style='margin: 0; height: 200px'><img id=half src=gradient.jpg style='height:50%'>"
        "<img id=whole src=gradient.jpg style='width:10%; height:100%'></body>");
    EXPECT_EQ(ContentSize(Object("half")), "150x100");
    EXPECT_EQ(ContentSize(Object("whole")), "40x200");
    Load(
        "<html style='height: 100%'><body style='margin: 0; height: 100%'>"
        "<img id=half src=gradient.jpg style='height:50%'></body></html>");
    EXPECT_EQ(ContentSize(Object("half")), "225x150");
}

TEST_F(EmbeddedObjectTest, ASizeToldAfterLayoutLaysThePageOutAgain) {
    Load("<body style='margin: 0'><div id=d><img id=late src=gradient.jpg></div>");
    NodeObject* image = Object("late");
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(ContentSize(image), "24x16");
    void* handle = image->GetData()->GetDataID();
    ASSERT_NE(handle, nullptr);

    Document& page = mPage.GetDocument();
    ImageSizeInfo size;
    size.handle = static_cast<ImageObject*>(handle);
    size.user = image;
    size.width = 40;
    size.height = 30;
    page.ListenToMessage(msg_ImageSize, &size);
    EXPECT_TRUE(page.IsLayoutPending());
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return Settled(); }, TestDeadline().count()));
    EXPECT_EQ(ContentSize(image), "40x30");

    // A user the page does not list as an image element is no node of its: nothing changes.
    Node* body = image->GetParent()->GetParent();
    const std::string before = ContentSize(body);
    size.user = body;
    size.width = 500;
    page.ListenToMessage(msg_ImageSize, &size);
    EXPECT_FALSE(page.IsLayoutPending());
    EXPECT_EQ(ContentSize(body), before);
}

// An image without a size widens the table cell and the inline-block around it to its
// picture, and again when it tells a new size: the heading in the next cell moves aside and
// the inline-block stays around its image.
TEST_F(EmbeddedObjectTest, ImagesWidenTheirCellsAndInlineBlocksWhenTheirSizeIsKnown) {
    Load(
        "<body style='margin: 0; font: 10px/1 Ahem'><table cellspacing=0 cellpadding=0><tr>"
        "<td id=cell><img id=icon src=gradient.jpg></td><td id=heading>x</td></tr></table>"
        "<span id=box style='display: inline-block'><img id=inner src=gradient.jpg></span>");
    NodeObject* icon = Object("icon");
    NodeObject* inner = Object("inner");
    ASSERT_NE(icon, nullptr);
    ASSERT_NE(inner, nullptr);
    EXPECT_EQ(ContentSize(Element("cell")).substr(0, 3), "24x");
    EXPECT_EQ(LayoutObject::Of(Element("heading"))->GetLeft(), 24);
    EXPECT_EQ(ContentSize(Element("box")).substr(0, 3), "24x");

    Document& page = mPage.GetDocument();
    for (NodeObject* image : {icon, inner}) {
        ImageSizeInfo size;
        size.handle = static_cast<ImageObject*>(image->GetData()->GetDataID());
        size.user = image;
        size.width = 40;
        size.height = 30;
        page.ListenToMessage(msg_ImageSize, &size);
    }
    ASSERT_TRUE(HeadlessPage::PumpUntil([&] { return Settled(); }, TestDeadline().count()));
    EXPECT_EQ(ContentSize(Element("cell")).substr(0, 3), "40x");
    EXPECT_EQ(LayoutObject::Of(Element("heading"))->GetLeft(), 40);
    EXPECT_EQ(ContentSize(Element("box")).substr(0, 3), "40x");
    EXPECT_EQ(LayoutObject::Of(inner)->GetLeft(), LayoutObject::Of(Element("box"))->GetLeft());
}

// A local picture shows in a local page; a remote page naming the same file gets neither the
// image (even though the image cache holds it, done, from the local page) nor the background.
TEST_F(EmbeddedObjectTest, ARemotePageReachesNoLocalPictures) {
    const std::string markup = "<body style='margin: 0'><img id=i src='" + FixtureURL("gradient.jpg") +
                               "'><div id=d style='width: 20px; height: 20px; background: url(" +
                               FixtureURL("tile.png") + ")'></div>";
    Load(markup);
    ASSERT_NE(Object("i"), nullptr);
    EXPECT_FALSE(Object("i")->IsMissing());
    EXPECT_EQ(ContentSize(Object("i")), "24x16");
    EXPECT_NE(PaintImage::ForBackground(Element("d"), 0), nullptr);

    Load(markup, "http://remote.test/page.html");
    ASSERT_NE(Object("i"), nullptr);
    EXPECT_TRUE(Object("i")->IsMissing());
    EXPECT_NE(ContentSize(Object("i")), "24x16");
    EXPECT_EQ(PaintImage::ForBackground(Element("d"), 0), nullptr);
}

// Sizes past 16 bits: a picture 32,768 pixels wide lays out 32,768 pixels wide.
TEST_F(EmbeddedObjectTest, APictureWiderThan32767PixelsKeepsItsWidth) {
    const std::string wide =
        std::string("file://") + std::getenv("TOLM_SOURCE_DIR") + "/tests/fixtures/images/wide-32768x1.png";
    Load("<body style='margin: 0'><img id=w src='" + wide + "'>");
    ASSERT_NE(Object("w"), nullptr);
    EXPECT_FALSE(Object("w")->IsMissing());
    EXPECT_EQ(ContentSize(Object("w")), "32768x1");
}

}  // namespace
