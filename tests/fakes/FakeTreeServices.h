#pragma once

// The services of layout, style, the script engine and images as their contracts describe
// them to the tree, small enough to check by eye; URLs are the real URL value's. Installed for the life of the
// object (the unbuilt services come back when it is destroyed).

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
    bool ResolveColorName(const UniChar* text, long length, RGBColor& rgb, bool strict) override;
    bool ResolveColorHex(const UniChar* text, long length, RGBColor& rgb) override;
    // Computed display from the HTML 4 defaults and the style attribute (FakeDefaultDisplay).
    void ApplyStyleSheets(Node* node, long line, long column, bool full) override;
    // Copies what the test style knows (display, hidden flag, box kinds, position, float).
    void CopyComputedStyle(Node* from, Node* to) override;
    // The test style has no inherited properties: only the calls are recorded.
    void InheritStyle(Node* from, Node* to) override;
    StyleSheet* CopyStyleSheet(StyleSheet* sheet, TreeDocument* document) override;
    void DeleteStyleSheet(StyleSheet* sheet) override;
    bool IsInternalImageURL(const UniChar* text) override;

    // What the tree asked for.
    int mLayoutBoxesMade = 0;
    int mStylesApplied = 0;
    int mWrappersMade = 0;
    std::vector<int32_t> mWrapperNodeReferences;
    std::vector<int32_t> mWrapperDOMTypes;
    std::vector<StyleSheet*> mDeletedSheets;
    std::vector<std::pair<Node*, Node*>> mStyleCopies;     // (from, to)
    std::vector<std::pair<Node*, Node*>> mStyleInherits;   // (from, to)

private:
    std::vector<std::unique_ptr<int>> mWrappers;  // opaque tokens standing for script objects
};
