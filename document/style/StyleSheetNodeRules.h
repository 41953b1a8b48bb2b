#pragma once

// StyleSheetNodeRules: the cascade for one element. It gathers the declarations of every sheet
// whose selectors match the element, keeps them ordered by one weight that encodes origin,
// importance and specificity, and applies them in that order to the element's computed style
// and to its pseudo-element styles. A short-lived collector: the element's style application
// makes one, adds the sheets in cascade order, finishes it and drops it.
//
// Weight = specificity + the offset of origin and importance:
//                 normal    important
//   user agent    0x10000   0x100000
//   user          0x20000   0x300000
//   author        0x30000   0x200000
//   attribute     0x30000   0x200000   (its declarations weigh 0x1000 as specificity)
// Entries of equal weight keep their order of arrival and later ones win.

#include "document/style/StyleSheet.h"

#include <cstdint>
#include <vector>

class CSS2Declaration;
class CSS2Ruleset;
class LayoutProperties;
class Node;

class StyleSheetNodeRules {
public:
    static constexpr long kAttributeSpecificity = 0x1000;
    // The pseudo-element flags of an entry (0 for the element itself).
    enum : short { kAfter = 0x10, kBefore = 0x20, kFirstLetter = 0x40, kFirstLine = 0x80 };

    // media: 16 when printing, 64 otherwise.
    StyleSheetNodeRules(Node* node, short media);
    virtual ~StyleSheetNodeRules();

    StyleSheetNodeRules(const StyleSheetNodeRules&) = delete;
    StyleSheetNodeRules& operator=(const StyleSheetNodeRules&) = delete;

    // Adds the declarations of every ruleset of the sheet that matches; a null sheet adds
    // nothing. A style attribute's sheet (origin 3) must be enabled; its one ruleset weighs
    // kAttributeSpecificity.
    void AddStyleSheet(StyleSheet* sheet, StyleSheetType origin);
    void AddDeclaration(CSS2Ruleset* ruleset, long specificity, short pseudoFlags, StyleSheetType origin);
    void AddDeclaration(CSS2Declaration* declaration, long specificity, short pseudoFlags, StyleSheetType origin);
    // Parses the element's style attribute into a new sheet (the document's URL as base, the
    // attribute's position for reports) and adds it; the caller keeps the sheet as the
    // element's inline sheet. Null when the element has no style attribute.
    StyleSheet* AddNodeStyleAttribute(long startLine, long startColumn, bool report);

    // Applies every entry to the element's style and its pseudo-element styles.
    void Finished();
    // Applies every entry, whatever its pseudo-element flags, to the style, which also serves
    // as parent style (computed-style queries of scripts).
    void ApplyRules(LayoutProperties* style);
    // Applies one declaration of the origin to the target, inheriting from the parent style.
    static void ApplyRules(CSS2Declaration* declaration, LayoutProperties* target, LayoutProperties* parent,
                           StyleSheetType origin);

    static long Weight(long specificity, StyleSheetType origin, bool important);

private:
    struct Entry {
        CSS2Declaration* declaration;  // owned by its sheet
        long weight;
        StyleSheetType origin;
        short pseudoFlags;
    };

    Node* mNode;  // not owned
    short mMedia;
    std::vector<Entry> mEntries;  // ascending weight; equal weights in order of arrival
};
