/*
 * Gathers the option and optgroup nodes below a select into mItems, then draws, clicks, submits
 * and restores the control from that list. InitControl is the hub: styling, Reset, OptionsChanged
 * and SetMultiple rebuild the items through it, and it also sets the row height and default size.
 * Whether an item is selected is kept in its node's kFlagSelected, so an mItems entry carries no
 * selection state of its own. mCurrentItem is the chosen item of a pop-up but the first visible
 * row of a list box, so any change to it depends on which form is in force.
 */
#include "document/tree/forms/NodeSelect.h"
#include "document/tree/NodeRef.h"

#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/HTMLSpace.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeText.h"
#include "document/tree/PresentationalStyle.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/views/LMenu.h"
#include "platform/views/LPane.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"
#include "platform/views/UMenuTracking.h"

#include <algorithm>

using namespace PresentationalStyle;

namespace {

// The text of an option: leading white space dropped, each run of white space kept as its
// first character, one trailing white-space character dropped.
std::u16string OptionText(Node* item) {
    // The first text child alone supplies the text; later text children and text inside nested
    // elements are not looked at.
    NodeText* text = nullptr;
    for (Node* child = item->GetFirstChild(); child && !text; child = child->GetNextSibling())
        if (child->IsTextNode()) text = static_cast<NodeText*>(child);
    std::u16string out;
    if (!text || !text->GetText()) return out;
    const UniChar* raw = text->GetText();
    const long length = text->GetLength();
    bool inRun = true;  // leading white space is dropped
    // For two spaces, "a", a tab, a space, "b" and a space, the leading pair is dropped, the tab
    // stands for its run, and the last space is added here and popped below, leaving "a", tab,
    // "b".
    for (const UniChar* c = raw; c < raw + length; ++c) {
        if (IsHTMLSpace(*c)) {
            if (!inRun) out += char16_t(*c);
            inRun = true;
        } else {
            out += char16_t(*c);
            inRun = false;
        }
    }
    if (!out.empty() && IsHTMLSpace(out.back())) out.pop_back();
    return out;
}

// A label as shown: every run of white space one space, leading white space dropped.
std::u16string ShownLabel(const std::u16string& label) {
    // Unlike OptionText, this keeps a trailing run, as one space. A label attribute is stored raw
    // in Item::label, so its white space is folded here each time it is measured or shown.
    std::u16string out;
    bool inRun = true;
    for (char16_t c : label) {
        if (IsHTMLSpace(c)) {
            if (!inRun) out += u' ';
            inRun = true;
        } else {
            out += c;
            inRun = false;
        }
    }
    return out;
}

bool IsItem(Node* node) {
    return node->IsElement() && (node->GetTag() == kTagOption || node->GetTag() == kTagOptgroup);
}

// The pointer reaches into the string's own buffer, so it holds while that string lives and is not
// changed.
const UniChar* AsUni(const std::u16string& s) { return reinterpret_cast<const UniChar*>(s.c_str()); }

}  // namespace

NodeSelect::NodeSelect(TreeDocument* document, NodeForm* form) : NodeFormElement(document, kTagSelect, form) {}

NodeSelect::~NodeSelect() = default;

void NodeSelect::ReadState() {
    if (HasControlFlag(kControlStateRead)) return;
    NodeFormElement::ReadState();
    const bool multiple = AttributeBool(int16_t(kAttrMultiple));
    std::vector<Node*> marked;
    NodeIterator walk(this, nullptr);
    for (Node* n = walk.GetNext(); n; n = walk.GetNext()) {
        if (n->GetTag() != kTagOption || !n->IsElement()) continue;
        if (static_cast<NodeElement*>(n)->GetAttribute(int16_t(kAttrSelected)) != nullptr) marked.push_back(n);
    }
    // With nothing marked in the source the flags stay as they are; InitControl later picks a
    // default for a pop-up.
    if (marked.empty()) return;
    // In a single select the last option marked in the source wins, as the layout decides.
    for (Node* n : marked) n->SetFlag(kFlagSelected, multiple || n == marked.back());
}

void NodeSelect::GetHTMLLayoutProperties() {
    NodeFormElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutPropertiesIfAny();
    if (!style) return;
    // Once the attributes have been read, restyling leaves mMultiple and mSize alone, so values
    // set since by SetMultiple survive.
    if (!HasControlFlag(kControlAttributesRead)) {
        mMultiple = AttributeBool(int16_t(kAttrMultiple));
        // A multiple select without a size gets 4 rows. A size of 1 without multiple still gives a
        // pop-up, as IsListBox asks for more than 1, and a negative size becomes 0.
        mSize = mMultiple ? 4 : 0;
        long size = 0;
        if (NodeAttr* attribute = GetAttribute(int16_t(kAttrSize)); attribute && attribute->GetValue(size))
            mSize = std::max(0L, size);
        mDefaultWidth = 64;
        mDefaultHeight = 20;
    }
    const CSS2Unit margin = Pixels(2);
    style->SetMarginTop(&margin);
    style->SetMarginBottom(&margin, false);
}

void NodeSelect::FinishRenderLayoutProperties() {
    NodeFormElement::FinishRenderLayoutProperties();
    // After a script change the items are rebuilt from the node flags. Reading the selected
    // attributes again would undo the script's choice at each restyle.
    if (GetLayoutPropertiesIfAny()) InitControl(!mScriptChanged);
}

DOMType NodeSelect::GetDOMType() { return GetAttribute(int16_t(kAttrMultiple)) != nullptr ? 69 : 68; }

void NodeSelect::OptionsChanged() {
    mScriptChanged = true;
    mMultiple = GetAttribute(int16_t(kAttrMultiple)) != nullptr;
    InitControl(false);
}

void NodeSelect::SetMultiple(bool multiple) {
    if (multiple == mMultiple) return;
    mMultiple = multiple;
    long size = 0;
    NodeAttr* attribute = GetAttribute(int16_t(kAttrSize));
    // The size has to be worked out again because its fallback depends on multiple: without a size
    // attribute, turning multiple on gives 4 rows and turning it off gives 0, which makes the
    // control a pop-up.
    mSize = attribute && attribute->GetValue(size) ? std::max(0L, size) : (multiple ? 4 : 0);
    // The items keep the states they have now, also when the select is next styled.
    mScriptChanged = true;
    InitControl(false);
    Refresh(false);
}

// Walks the descendants in document order, rebuilding mItems and writing the disabled and selected
// flags back to each node. Pointers handed out earlier by GetValue into the old items are no
// longer good afterwards.
void NodeSelect::InitControl(bool fromAttributes) {
    const bool list = IsListBox();
    mItems.clear();
    mAnchorRow = 0;
    mCurrentItem = list ? 1 : 0;
    long width = 0, height = 0;
    // The width of "MM" is the least a select without wider labels gets, and the measured height
    // gives the row height used by drawing and scrolling.
    GetControlLabelDimension(AsUni(u"MM"), width, height);
    mLineHeight = height + 2;

    long candidate = 0, selectedItem = 0;
    NodeIterator walk(this, nullptr);
    for (Node* n = walk.GetNext(); n; n = walk.GetNext()) {
        if (!IsItem(n)) continue;
        auto* element = static_cast<NodeElement*>(n);
        Item item;
        item.node = n;
        item.group = n->GetTag() == kTagOptgroup;
        const std::u16string text = OptionText(n);
        NodeAttr* label = element->GetAttribute(int16_t(kAttrLabel));
        const UniChar* labelText = nullptr;
        if (label) label->GetValue(&labelText);
        item.label = labelText ? std::u16string(reinterpret_cast<const char16_t*>(labelText)) : text;
        NodeAttr* value = element->GetAttribute(int16_t(kAttrValue));
        const UniChar* valueText = nullptr;
        if (value) value->GetValue(&valueText);
        // A value attribute that is present but has no text means an empty value; the option's
        // text stands in just when the attribute is absent.
        item.value = value ? (valueText ? std::u16string(reinterpret_cast<const char16_t*>(valueText)) : u"") : text;
        // The flag and the attribute are combined, so rebuilding never enables an item whose node
        // is already flagged as disabled.
        bool disabled = n->HasFlag(kFlagDisabled);
        if (NodeAttr* attribute = element->GetAttribute(int16_t(kAttrDisabled))) {
            bool on = true;
            if (!attribute->GetValue(on)) on = true;
            disabled = disabled || on;
        }
        n->SetFlag(kFlagDisabled, disabled);
        bool selected = n->HasFlag(kFlagSelected);
        if (fromAttributes) {
            NodeAttr* attribute = element->GetAttribute(int16_t(kAttrSelected));
            bool on = attribute != nullptr;
            // An attribute that cannot be read as a boolean still counts as on, since its presence
            // is what selects.
            if (attribute && !attribute->GetValue(on)) on = true;
            selected = on;
        }
        if (item.group) selected = false;
        mItems.push_back(item);
        const long number = long(mItems.size());
        if (!list) {
            // The candidate is the first option a pop-up can fall back on. With a disabled option,
            // then two enabled ones and none selected, it is item 2.
            if (!candidate && !item.group && (!disabled || selected)) candidate = number;
            // With options 2 and 4 both selected, a build from attributes clears 2 and keeps 4,
            // while a build from flags drops 4 and keeps 2.
            if (selected && selectedItem) {
                // The last selected wins in the markup; after a script change the first does.
                if (fromAttributes)
                    mItems[size_t(selectedItem - 1)].node->SetFlag(kFlagSelected, false);
                else
                    selected = false;
            }
            if (selected) selectedItem = number;
        }
        n->SetFlag(kFlagSelected, selected);
        long labelWidth = 0, labelHeight = 0;
        const std::u16string shown = ShownLabel(item.label);
        GetControlLabelDimension(AsUni(shown), labelWidth, labelHeight);
        width = std::max(width, labelWidth);
    }
    if (!list) {
        // A pop-up shows a choice whenever it has an option that can be one. If all are disabled
        // and none is selected, mCurrentItem stays 0 and GetLabel answers null.
        if (!selectedItem && candidate) {
            mItems[size_t(candidate - 1)].node->SetFlag(kFlagSelected, true);
            selectedItem = candidate;
        }
        mCurrentItem = selectedItem;
        UpdatePopup();
        width += 30;
        height = mLineHeight + 6;
    } else {
        if (mSize == 0) mSize = 4;
        // Four rows of 14 pixels make 4 * 14 + 4 = 60. GetVisibleLineCount takes the same 4 off
        // again, so the two must change together.
        height = mSize * mLineHeight + 4;
        width += 17;
    }
    // The defaults are 16-bit, so a very long label or a huge size is clamped before narrowing;
    // otherwise it could wrap to a negative extent.
    mDefaultWidth = int16_t(std::clamp<long>(width, 0, INT16_MAX));
    mDefaultHeight = int16_t(std::clamp<long>(height, 0, INT16_MAX));
    Refresh(false);
}

void NodeSelect::UpdatePopup() {
    // Makes the flags follow mCurrentItem: exactly that item is selected, and 0 clears them all.
    for (size_t i = 0; i < mItems.size(); ++i) mItems[i].node->SetFlag(kFlagSelected, long(i) + 1 == mCurrentItem);
}

bool NodeSelect::IsChoosable(long item) const {
    // The range test comes first because callers pass row and menu numbers that may lie outside
    // mItems.
    return item >= 1 && item <= long(mItems.size()) && !mItems[size_t(item - 1)].group &&
           !mItems[size_t(item - 1)].node->HasFlag(kFlagDisabled);
}

void NodeSelect::ChooseItem(long item) {
    if (IsListBox() || !IsChoosable(item)) return;
    mCurrentItem = item;
    UpdatePopup();
    Refresh(false);
}

void NodeSelect::ClickRow(long row, EventModifiers modifiers) {
    if (IsChoosable(row)) {
        const bool command = (modifiers & cmdKey) != 0;
        const bool shift = (modifiers & shiftKey) != 0;
        for (long k = 1; k <= long(mItems.size()); ++k) {
            Node* node = mItems[size_t(k - 1)].node;
            // Groups and disabled options keep the state they have, even inside a shift range.
            if (mItems[size_t(k - 1)].group || node->HasFlag(kFlagDisabled)) continue;
            bool selected = node->HasFlag(kFlagSelected);
            // The range runs from the previous click to this one, in either direction: with the
            // anchor at 5, a shift-click on row 2 selects 2 to 5. Rows outside it are cleared
            // unless the command key is also down.
            if (shift && mMultiple && mAnchorRow) {
                if (k >= std::min(row, mAnchorRow) && k <= std::max(row, mAnchorRow))
                    selected = true;
                else if (!command)
                    selected = false;
            } else if (k == row) {
                // A command-click on a selected row deselects it, in a single select too; any
                // other click on the row selects it.
                selected = !(command && selected);
            } else if (!(command && mMultiple)) {
                selected = false;
            }
            node->SetFlag(kFlagSelected, selected);
        }
    }
    // The anchor moves on every click, shift-clicks included, and also when the row is a group,
    // disabled or past the last item.
    mAnchorRow = row;
    Refresh(false);
}

// With an option given, its value is answered whatever its state; with null, the value of the
// first selected, enabled option. The pointer is into mItems and lasts until the items are
// rebuilt.
const UniChar* NodeSelect::GetValue(Node* option) {
    for (const Item& item : mItems) {
        if (option) {
            if (item.node == option) return AsUni(item.value);
        } else if (!item.group && item.node->HasFlag(kFlagSelected) && !item.node->HasFlag(kFlagDisabled)) {
            return AsUni(item.value);
        }
    }
    return NodeFormElement::GetValue(nullptr);
}

const UniChar* NodeSelect::GetLabel() {
    if (IsListBox() || mCurrentItem < 1 || mCurrentItem > long(mItems.size())) return nullptr;
    // The folded text is kept in mLabel so that the returned pointer outlives this call; the next
    // call overwrites it.
    mLabel = ShownLabel(mItems[size_t(mCurrentItem - 1)].label);
    return AsUni(mLabel);
}

// Each selected, enabled option adds one name and value pair, with a separator between pairs. A
// single select stops after its first, and a disabled or nameless select gives an empty string.
std::string NodeSelect::GetSubmitData(NodeFormElement**, long, long, char method, bool) {
    const UniChar* name = GetNameAttribute();
    if (IsDisabled() || !name) return {};
    mControlFlags |= kControlSubmitted;
    std::string data;
    for (const Item& item : mItems) {
        if (item.group || !item.node->HasFlag(kFlagSelected) || item.node->HasFlag(kFlagDisabled)) continue;
        if (!data.empty()) data += Separator(method);
        data += NodeFormElement::GetSubmitData(name, AsUni(item.value), method, false, 0, 0);
        if (!mMultiple) break;
    }
    return data;
}

std::u16string NodeSelect::GetHistoryValue() {
    std::u16string value;
    for (const Item& item : mItems) value += item.node->HasFlag(kFlagSelected) ? u'1' : u'0';
    return value;
}

void NodeSelect::SetHistoryValue(std::u16string_view value) {
    // A page whose options changed since keeps what it shows now.
    if (value.size() != mItems.size()) return;
    long first = 0;
    for (size_t k = 0; k < mItems.size(); ++k) {
        // Saved states are checked against the items as they are now, so an option that has since
        // been disabled is not selected again. In a single select "0110" restores item 2 and drops
        // item 3.
        bool selected = value[k] == u'1' && IsChoosable(long(k) + 1);
        if (selected && !mMultiple && first) selected = false;
        if (selected && !first) first = long(k) + 1;
        mItems[k].node->SetFlag(kFlagSelected, selected);
    }
    if (!IsListBox() && first) {
        mCurrentItem = first;
        UpdatePopup();
    }
    Refresh(false);
}

void NodeSelect::Reset() {
    NodeFormElement::Reset();
    // Building from the attributes brings back the selected states of the markup, whatever a
    // script or the user chose.
    InitControl(true);
}

// ---- Drawing ----

void NodeSelect::DrawSelf(Rect& update) {
    if (IsHidden()) return;
    Rect box;
    if (!GetContentBox(box) || (box.top == 0 && box.left == 0 && box.bottom == 0 && box.right == 0)) return;
    NodeFormElement::DrawSelf(update);
    Rect visible;
    if (!SectRect(&box, &update, &visible)) return;
    if (!IsListBox()) {
        ThemeButtonDrawInfo info;
        info.state = IsDisabled() || !IsWindowActive() ? kThemeStateInactive
                     : mPressedPart                     ? kThemeStatePressed
                                                        : kThemeStateActive;
        DrawThemeButton(&box, kThemePopupButton, &info, nullptr, nullptr, nullptr, 0);
        const RGBColor grey{0x8888, 0x8888, 0x8888}, black{0, 0, 0};
        // The label stops 16 pixels short of the right edge, so long text does not run over that
        // end of the button.
        const Rect clip{box.top, box.left + 4, box.bottom, box.right - 16};
        DrawControlLabel(GetLabel(), IsDisabled() ? grey : black, clip, clip.left + 4, clip);
        return;
    }
    // A list box: white with a sunken edge, then a row per item from the first visible one,
    // beside a scroll bar when there are more rows than fit.
    DrawSunkenField(box);
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    const bool bar = HasScrollbar();
    Rect inner{box.top + 2, box.left + 2, box.bottom - 2, bar ? ScrollbarRect(box).left - 1 : box.right - 2};
    // Whole rows are counted first and then stretched over the height left: 96 pixels at a line
    // height of 14 give 6 rows of 16 pixels each.
    const long rows = std::max<long>(1, (inner.bottom - inner.top) / std::max<long>(1, mLineHeight));
    const long rowHeight = std::max<long>(1, (inner.bottom - inner.top) / rows);
    RGBColor highlight{0x3333, 0x6666, 0xCCCC};
    GetThemeBrushAsColor(kThemeBrushPrimaryHighlightColor, 32, true, &highlight);
    for (long r = 0; r < rows; ++r) {
        const long number = mCurrentItem + r;
        // Past the last item the remaining rows stay blank.
        if (number < 1 || number > long(mItems.size())) break;
        const Item& item = mItems[size_t(number - 1)];
        const Rect row{int32_t(inner.top + r * rowHeight), inner.left, int32_t(inner.top + (r + 1) * rowHeight),
                       inner.right};
        const bool selected = item.node->HasFlag(kFlagSelected);
        if (selected) {
            RGBForeColor(&highlight);
            PaintRect(&row);
        }
        const std::u16string shown = ShownLabel(item.label);
        const RGBColor grey{0x8888, 0x8888, 0x8888}, black{0, 0, 0};
        const bool dim = item.group || item.node->HasFlag(kFlagDisabled);
        const Rect clip{row.top, row.left, row.bottom, row.right - (bar ? 1 : 10)};
        DrawControlLabel(AsUni(shown), selected ? white : dim ? grey : black, row, row.left + 2, clip);
    }
    if (bar) DrawScrollbar(box);
}

long NodeSelect::GetVisibleLineCount() {
    Rect box;
    // Before layout gives a content box, the size setting stands in for the measured row count.
    if (!GetContentBox(box)) return std::max<long>(1, mSize);
    return std::max<long>(1, (box.bottom - box.top - 4) / std::max<long>(1, mLineHeight));
}

// ---- Clicks ----

bool NodeSelect::ClickSelf(const SMouseDownEvent& event) {
    if ((event.macEvent.modifiers & controlKey) || IsDisabled()) return false;
    Rect box;
    if (!GetContentBox(box)) return false;
    // Page handlers can remove this element, so it is looked up again through self after each one,
    // before any member is touched.
    const NodeRef self = NodeRef::For(this);
    auto gone = [&] { return self.Resolve() != this; };
    // The page hears of a changed choice, then of the release and the click.
    auto finish = [&](bool changed) {
        if (changed) RunHandler(kAttrOnchange);
        if (!gone()) RunHandler(kAttrOnmouseup, &event.macEvent);
        if (!gone()) RunHandler(kAttrOnclick, &event.macEvent);
        if (!gone()) Refresh(true);
        return true;
    };
    if (IsListBox()) {
        // The scroll bar scrolls the rows and chooses nothing.
        const Rect bar = ScrollbarRect(box);
        if (HasScrollbar() && ::PtInRect(event.whereLocal, &bar)) {
            ScrollList(box, event.whereLocal, 1);
            return true;
        }
        RunHandler(kAttrOnmousedown, &event.macEvent);
        if (gone()) return true;
        // Taken after the mousedown handler, so that a selection made by the handler itself does
        // not count as a change by this click.
        const std::u16string before = GetHistoryValue();
        const long rowHeight = std::max<long>(1, (box.bottom - box.top - 4) / std::max<long>(1, mSize));
        // The offset is counted from the first row, 2 pixels below the box top. In a box at 100,
        // 60 high with size 4, rows are 14 pixels; a click at 130 gives 28 / 14 = 2, and with row
        // 3 showing first it lands on row 5.
        ClickRow((event.whereLocal.v - box.top - 4 + 2) / rowHeight + mCurrentItem, event.macEvent.modifiers);
        TakeFocus();
        return finish(GetHistoryValue() != before);
    }
    LView* view = GetPageView();
    LWindow* window = view ? view->GetWindow() : nullptr;
    if (!window || mItems.empty()) return true;
    LMenu menu(-8888, "");
    for (const Item& item : mItems) {
        SMenuItem entry;
        entry.text = UTF16ToUTF8(ShownLabel(item.label));
        if (entry.text == "-" || entry.text.empty()) entry.text += ' ';  // never a separator
        entry.enabled = !item.group && !item.node->HasFlag(kFlagDisabled);
        entry.mark = item.node->HasFlag(kFlagSelected) ? kCheckMarkChar : noMark;
        // One entry is appended per item, groups included, so the menu's item numbers equal the
        // positions in mItems counted from 1.
        menu.InsertItem(entry, menu.CountItems());
    }
    Point where{box.top + 1, box.left + 1};
    PageToPort(where);
    window->PortToGlobalPoint(where);
    // Set while the menu is tracked, so a redraw in that time shows the button pressed.
    mPressedPart = 1;
    const SInt32 chosen = UMenuTracking::PopUpMenuSelect(menu, where.v, where.h, SInt16(mCurrentItem));
    mPressedPart = 0;
    TakeFocus();
    RunHandler(kAttrOnmousedown, &event.macEvent);
    if (gone()) return true;
    const long before = mCurrentItem;
    // The low 16 bits hold the item number, and 0 means nothing was picked. ChooseItem checks the
    // number again, as the mousedown handler ran after the menu closed and may have changed the
    // options.
    if (chosen != 0) ChooseItem(chosen & 0xFFFF);
    return finish(mCurrentItem != before);
}
