#pragma once

// NodeListItem: the li element. Its type and value attributes choose its marker style and
// number; an item outside a ul or ol puts its marker inside.
//
// The item takes its number from its list's counter once, when its start tag has been
// parsed (Initialize), so numbers follow document order; the list-item box reads it from
// here rather than advancing the counter again.

#include "document/tree/NodeElement.h"

class NodeListItem : public NodeElement {
public:
    explicit NodeListItem(TreeDocument* document) : NodeElement(document, kTagLi) {}

    void GetHTMLLayoutProperties() override;
    void Initialize(bool load, bool handlers) override;

    bool HasNumber() const { return mHasNumber; }
    long GetExplicitNumber() const { return mExplicitNumber; }
    // The list element whose counter numbers this item: the nearest element parent, or its
    // parent when that is a list and the nearest is not; null when neither is a list.
    NodeElement* GetListElement();
    // The number given when the item was started; false before or outside a list.
    bool GetListNumber(long& number) const;
    // The marker text ("3.", "iv."): null for bullets, "none" and items not numbered.
    UniChar* GetMarkerText();

private:
    long mExplicitNumber = 0;
    long mListNumber = 0;
    bool mHasNumber = false;
    bool mNumbered = false;
};
