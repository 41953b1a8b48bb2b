#pragma once

// NodeSelect: the select element. Its option and optgroup elements are its items (numbered
// from 1 in document order, options inside groups included; a group is never chosen); their
// selected and disabled states live in the node flags. With a size above 1 or multiple it is
// a list box drawn by the page, else a pop-up button whose menu the platform shows.

#include "document/tree/forms/NodeFormElement.h"

#include <algorithm>
#include <vector>

class NodeSelect : public NodeFormElement {
public:
    NodeSelect(TreeDocument* document, NodeForm* form);
    ~NodeSelect() override;

    // The label and value of an item (an option or a group), read from the markup.
    struct Item {
        Node* node = nullptr;
        std::u16string label;
        std::u16string value;
        bool group = false;
    };

    // ---- Node ----
    void GetHTMLLayoutProperties() override;
    // Also marks the options whose selected attribute is set (one only in a single select).
    void ReadState() override;
    void FinishRenderLayoutProperties() override;
    void DrawSelf(Rect& update) override;
    bool ClickSelf(const SMouseDownEvent& event) override;

    // ---- Control ----
    const UniChar* GetValue(Node* option) override;
    // Scripts see a single or a multiple select by the multiple attribute.
    DOMType GetDOMType() override;
    // A script changed the options or their selected states: the control is made again
    // from them, and keeps to them when it is next styled.
    void OptionsChanged();
    const UniChar* GetLabel() override;
    std::string GetSubmitData(NodeFormElement** submitter, long x, long y, char method, bool last) override;
    void Reset() override;
    // One character per item, "1" for a selected one.
    std::u16string GetHistoryValue() override;
    void SetHistoryValue(std::u16string_view value) override;

    bool IsListBox() const { return mMultiple || mSize > 1; }
    bool IsMultiple() const { return mMultiple; }
    // The multiple attribute changed after the control was made: one or many items may now be
    // chosen (a single choice keeps the first chosen item), and the control is made again.
    void SetMultiple(bool multiple);
    // The items as last collected.
    const std::vector<Item>& GetItems() const { return mItems; }
    // Pop-up: the chosen item (1-based; 0 none). List box: the first visible row.
    long GetCurrentItem() const { return mCurrentItem; }
    // Chooses an item of a pop-up (as the menu does): it alone is selected.
    void ChooseItem(long item);
    // List box: a click on a row (1-based) with the modifier keys of the click.
    void ClickRow(long row, EventModifiers modifiers);

protected:
    // A list box's rows and its scroll bar.
    long GetTotalLineCount() override { return long(mItems.size()); }
    long GetVisibleLineCount() override;
    long GetFirstVisibleLine() override { return std::max<long>(1, mCurrentItem); }
    void SetFirstVisibleLine(long line) override { mCurrentItem = line; }

private:
    // Collects the items: from the attributes (the markup's selected states) or from the
    // node flags as they stand; sets the default size.
    void InitControl(bool fromAttributes);
    void UpdatePopup();
    bool IsChoosable(long item) const;

    std::vector<Item> mItems;
    std::u16string mLabel;  // the label GetLabel answers
    long mCurrentItem = 0;
    long mAnchorRow = 0;
    long mSize = 0;
    long mLineHeight = 12;
    bool mMultiple = false;
    bool mScriptChanged = false;  // the options' own selected states win over their attributes
};
