#pragma once

// The services of layout, the script engine and images as their contracts describe them to
// the tree, small enough to check by eye; style, colours and URLs are the real ones. Layout
// boxes are FakeLayoutObjects that take their kinds, position and float from the computed
// style. Installed for the life of the object (the unbuilt services come back when it is
// destroyed), together with a StyleSheetSet as the cascade document of trees without a
// document: the built-in sheets, in quirks mode.

#include "document/style/StyleSheetSet.h"
#include "document/tree/TreeServices.h"

#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class FakeTreeServices : public TreeServices {
public:
    FakeTreeServices();
    ~FakeTreeServices() override;

    NodeLayoutBox* CreateLayoutBox(Node* node, LayoutBoxKind kind) override;
    ZephTypeObject* CreateDOMElement(ZephTypeObject** cache, Zeph* engine, int32_t nodeReference,
                                     int32_t domType) override;
    // A frame's object: made like any other, and the child engine it links is written down.
    ZephTypeObject* CreateDOMContainerElement(ZephTypeObject** cache, Zeph* engine, int32_t nodeReference,
                                              int32_t domType, Zeph* childEngine) override;
    // The real cascade, then the fake box takes the kinds of the computed display.
    void ApplyStyleSheets(Node* node, long line, long column, bool full) override;
    void CopyComputedStyle(Node* from, Node* to) override;
    void InheritStyle(Node* from, Node* to) override;
    void DeleteStyleSheet(StyleSheet* sheet) override;
    bool IsInternalImageURL(const UniChar* text) override;

    // The sheets of trees without a document.
    StyleSheetSet mSheets;

    // What the tree asked for.
    int mLayoutBoxesMade = 0;
    int mStylesApplied = 0;
    int mWrappersMade = 0;
    std::vector<int32_t> mWrapperNodeReferences;
    std::vector<int32_t> mWrapperDOMTypes;
    std::vector<Zeph*> mContainerChildEngines;  // one per frame object made
    std::vector<StyleSheet*> mDeletedSheets;
    std::vector<std::pair<Node*, Node*>> mStyleCopies;    // (from, to)
    std::vector<std::pair<Node*, Node*>> mStyleInherits;  // (from, to)

private:
    std::vector<std::unique_ptr<int>> mWrappers;  // opaque tokens standing for script objects
};
