#pragma once

// Helpers for layout's tests: the tree's fake services with layout's own boxes, small trees of
// elements whose box kinds, positions and geometry the test sets by hand, and whole pages
// loaded from markup as the browser loads them.

#include "document/controller/Document.h"
#include "document/controller/HeadlessPage.h"
#include "document/layout/LayoutBlock.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/LayoutPage.h"
#include "document/values/CSS2Values.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeElement.h"
#include "tests/fakes/FakeLayoutDocument.h"
#include "tests/fakes/FakeTreeServices.h"
#include "tests/platform/PinnedFonts.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

inline CSS2Unit Px(float value) { return CSS2Unit{value, kCSSUnitPixels}; }

// The tree's fake services, except that nodes get layout's real boxes and the tree gets
// layout's answers (TreeLayout).
class LayoutBoxServices : public FakeTreeServices {
public:
    LayoutBoxServices() { LayoutObject::InstallBoxMaker(); }
    NodeLayoutBox* CreateLayoutBox(Node* node, LayoutBoxKind kind) override { return LayoutObject::Make(node, kind); }
};

class LayoutTree {
public:
    LayoutTree() {
        mRoot.reset(NodeElement::CreateNode(&mDocument, kTagHtml, nullptr, nullptr));
        mRoot->SetLayoutBoxKind(LayoutBoxKind::kBlock, false);
    }
    ~LayoutTree() { mRoot.reset(); }

    Node* Root() const { return mRoot.get(); }

    // A div with a box of the kind, appended to the parent.
    Node* Add(Node* parent, LayoutBoxKind kind = LayoutBoxKind::kBlock, int16_t tag = kTagDiv) {
        Node* node = NodeElement::CreateNode(&mDocument, tag, nullptr, nullptr);
        node->SetLayoutBoxKind(kind, false);
        parent->AddLastChild(node);
        return node;
    }

    static LayoutObject* Box(Node* node) { return LayoutObject::Of(node); }
    static LayoutBlock* Block(Node* node) { return dynamic_cast<LayoutBlock*>(LayoutObject::Of(node)); }

    // Places a block: outer position, content size and vertical margins.
    static void Place(Node* node, int32_t left, int32_t top, int32_t width, int32_t height, int32_t marginTop = 0,
                      int32_t marginBottom = 0) {
        LayoutObject* box = Box(node);
        box->SetLeft(left);
        box->SetTop(top);
        box->SetContentWidth(width);
        box->SetContentHeight(height);
        box->SetMarginTop(marginTop);
        box->SetMarginBottom(marginBottom);
    }

    LayoutBoxServices mServices;  // first: the nodes below need it while they are made and deleted
    FakeLayoutDocument mDocument;

private:
    struct NodeDeleter {
        void operator()(Node* node) const { delete node; }
    };
    std::unique_ptr<Node, NodeDeleter> mRoot;
};

// A page loaded from markup as the browser loads it, in a view of 400 by 300, whose body width
// a test may change before laying the whole page out again. A load that fails is a test
// failure saying why.
class LoadedPage {
public:
    // A page to load later (Load).
    LoadedPage() : mPage(400, 300) { PinTestFonts(); }
    explicit LoadedPage(const std::string& markup, const char* url = "file:///page.html") : LoadedPage() {
        Load(markup, url);
    }
    // Loads the markup in place of the page shown; false (and a test failure) when it fails.
    bool Load(const std::string& markup, const char* url = "file:///page.html") {
        std::string failure;
        const std::vector<char> bytes(markup.begin(), markup.end());
        mLoaded = mPage.LoadBytes(url, "text/html", "utf-8", bytes, 30, failure);
        EXPECT_TRUE(mLoaded) << failure;
        return mLoaded;
    }
    bool Loaded() const { return mLoaded; }
    Document& GetDocument() { return mPage.GetDocument(); }
    Node* Root() { return mPage.GetDocument().GetRootNode(); }
    std::string Boxes() {
        Document& document = mPage.GetDocument();
        return DumpBoxes(document.GetRootNode(), document.GetElementList());
    }
    // Null: the body's width is automatic again.
    void Relayout(const CSS2Unit* bodyWidth) {
        Document& document = mPage.GetDocument();
        document.GetBodyNode()->GetLayoutProperties()->SetWidth(bodyWidth);
        LayoutObject* root = LayoutObject::Of(document.GetRootNode());
        root->SetLayoutedChilds(false, true);
        root->Layout(false);
    }

private:
    HeadlessPage mPage;
    bool mLoaded = false;
};
