#pragma once

// LayoutPage: a page laid out without the document controller, for the developer tools and
// the benchmarks. Its tree side is a document with nothing to load, script or redraw (removed
// nodes are deleted at once); its layout side has a view of a fixed size that never scrolls and
// the page's float registry. Its tree is built by hand, without a document type, so it is laid
// out in quirks mode; pages that are parsed go through the page document (tolm-dump --boxes),
// whose document type decides the mode. The page owns its root node.
//
// DumpBoxes prints the box tree of a laid-out page, one box a line, indented by depth:
//
//   <kind> <name> <x>,<y> <width>x<height> [margin=<top>,<right>,<bottom>,<left>]
//       [absolute|fixed] [relative=<dx>,<dy>] [float=left|right] [scroll=h|v|hv] [unlaid]
//
// kind is the box class (block, inline-block, list-item, table, cell, inline, text, ...);
// name the element's tag, #inline for the anonymous box gathering inline content, #text for
// text. Position and size are of the border box in document pixels, before relative offsets
// (which are drawn, not laid out); boxes without block geometry (inline content) print only
// kind and name. An inline container prints its lines and runs, then the floats and positioned
// boxes among its content. A table in the collapsing border model lists the pieces of
// collapsed border painting draws, in drawing order, first:
//
//   border <x1>,<y1> <x2>,<y2> <width> <style> <colour> p=<priority>
//
// Hidden nodes, comments and white-space text print nothing.

#include "document/layout/FloatRegistry.h"
#include "document/layout/LayoutDocument.h"
#include "document/tree/TreeDocument.h"

#include <string>

class LayoutPage final : public TreeDocument, public LayoutDocument {
public:
    LayoutPage(int32_t viewWidth, int32_t viewHeight);
    ~LayoutPage() override;

    LayoutPage(const LayoutPage&) = delete;
    LayoutPage& operator=(const LayoutPage&) = delete;

    // The page's root (owned from here on) and the vocabulary its nodes were made with.
    void SetRoot(Node* root) { mRoot = root; }
    Node* GetRoot() const { return mRoot; }
    void SetElementList(ElementList* vocabulary) { mElementList = vocabulary; }

    // Lays out the whole page from its root.
    void LayoutAll();

    // ---- TreeDocument ----
    void AddRemovedNode(Node* node, bool keep, Node* parent, Node* next) override;
    // A node that goes takes its float record with it.
    void RemoveNode(Node* node) override { mFloats.ForgetNode(node); }
    void RefreshNode(Node*, bool) override {}
    void Reflow(Node*) override {}
    void AddNestingCorrection(Node*, Node*) override {}
    void RemoveNestingCorrection(Node*) override {}
    void AddNodeToList(Node*, DocumentNodeList) override {}
    void RemoveFromNodeList(Node*, DocumentNodeList) override {}
    ElementList* GetElementList(long) override { return mElementList; }
    long GetDocumentID() const override { return 1; }
    const char* GetBaseURL() override { return nullptr; }
    const char* GetCharset() override { return nullptr; }
    const UniChar* GetBaseTarget() override { return nullptr; }
    Zeph* GetScriptEngine() override { return nullptr; }
    void RemoveDOMCache(const UniChar*) override {}
    bool ResolveJavaScriptEntity(const UniChar*, long, UniChar**, long&) override { return false; }
    LayoutDocument* GetLayoutDocument() override { return this; }

    // ---- LayoutDocument ----
    FloatRegistry& GetFloatRegistry() override { return mFloats; }
    void ScheduleLayout(Node*) override { mLayoutScheduled = true; }
    int32_t GetPositionGeneration() const override { return 0; }
    void GetScrollPosition(int32_t& horizontal, int32_t& vertical) const override { horizontal = vertical = 0; }
    void GetViewSize(int32_t& width, int32_t& height) const override {
        width = mViewWidth;
        height = mViewHeight;
    }
    void GetMargins(int32_t& horizontal, int32_t& vertical) const override { horizontal = vertical = -1; }
    bool IsStandardsMode() const override { return false; }
    bool IsXHTMLDoctype() const override { return false; }
    bool IsServedAsXHTML() const override { return false; }
    bool GetAlignCompatibility() const override { return false; }

private:
    FloatRegistry mFloats;
    Node* mRoot = nullptr;
    ElementList* mElementList = nullptr;  // not owned
    int32_t mViewWidth;
    int32_t mViewHeight;
    bool mLayoutScheduled = false;
};

// The box tree below root as text (see above); the vocabulary names custom tags.
std::string DumpBoxes(Node* root, ElementList* vocabulary);
