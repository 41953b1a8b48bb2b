/*
 * Runs a multi-line text control around an editor, mTextField, which holds the live text once it
 * exists. Styling creates the editor, the first finished styling pass gathers the default text
 * from the child nodes and puts it in, and later passes just place the editor again. Values go in
 * through SetFieldText and come out through GetValue, which turns the editor's carriage returns
 * into line feeds. The scroll methods count pixels from 1, where the editor's own scroll offset
 * starts at 0.
 */
#include "document/tree/forms/NodeTextarea.h"

#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeText.h"
#include "document/tree/PresentationalStyle.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Region.h"
#include "platform/views/LPane.h"

#include <algorithm>

using namespace PresentationalStyle;

NodeTextarea::NodeTextarea(TreeDocument* document, NodeForm* form) : NodeFormElement(document, kTagTextarea, form) {
    mDefaultWidth = 100;
    mDefaultHeight = 50;
}

NodeTextarea::~NodeTextarea() = default;

void NodeTextarea::GetHTMLLayoutProperties() {
    // Sampled before the base call, so the answer does not depend on what that call does to the
    // flag.
    const bool firstRead = !HasControlFlag(kControlAttributesRead);
    NodeFormElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutPropertiesIfAny();
    if (!style) return;
    if (firstRead) mDefaultValue.reset();  // a value attribute does not apply
    mSizeStale = true;
    // Created once; a restyle keeps the editor and with it whatever the user has typed.
    if (!mTextField) CreateTextField(false, false, 0x70000000);
    ApplyTextBoxStyle(style);
}

void NodeTextarea::ComputeDefaultSize() {
    // These stand when rows or cols is missing, unreadable, zero or negative.
    long rows = 4, columns = 40, value = 0;
    if (NodeAttr* attribute = GetAttribute(int16_t(kAttrRows)); attribute && attribute->GetValue(value) && value > 0)
        rows = value;
    if (NodeAttr* attribute = GetAttribute(int16_t(kAttrCols)); attribute && attribute->GetValue(value) && value > 0)
        columns = value;
    long width = 0, height = 0;
    CalcDefaultSizeByChars(columns, 1, width, height);
    // A line of the text is the control font's size and a pixel.
    height = (height + 1) * std::min<long>(rows, 1000);
    mDefaultWidth = int16_t(std::clamp<long>(width + 5, 0, INT16_MAX));
    mDefaultHeight = int16_t(std::clamp<long>(height + 4, 0, INT16_MAX));
}

void NodeTextarea::FinishRenderLayoutProperties() {
    const bool first = !HasControlFlag(kControlAttributesRead);
    NodeFormElement::FinishRenderLayoutProperties();
    // The cached text may be out of date after a restyle; GetValue fills it again from the editor.
    mCurrentValue.reset();
    if (first) {
        // The default text is the text content, less one line break right after the start tag.
        std::u16string text;
        // Direct text children are joined in order; text inside nested elements is left out.
        for (Node* child = GetFirstChild(); child; child = child->GetNextSibling()) {
            if (!child->IsTextNode()) continue;
            auto* node = static_cast<NodeText*>(child);
            if (node->GetText())
                text.append(reinterpret_cast<const char16_t*>(node->GetText()), size_t(node->GetLength()));
        }
        if (!text.empty() && text[0] == u'\r')
            text.erase(0, text.size() > 1 && text[1] == u'\n' ? 2 : 1);
        else if (!text.empty() && text[0] == u'\n')
            text.erase(0, 1);
        mDefaultValue = text;
    }
    PlaceTextField(mTextField.get());
    // The markup's text is put in a single time, since doing it on each pass would overwrite
    // typing. The first pass has just set mDefaultValue above, so it can be read here.
    if (first && mTextField && !mTextTaken) {
        mTextTaken = true;
        SetFieldText(reinterpret_cast<const UniChar*>(mDefaultValue->c_str()));
    }
}

void NodeTextarea::UpdateControl() {
    NodeFormElement::UpdateControl();
    PlaceTextField(mTextField.get());
}

void NodeTextarea::SetFieldText(const UniChar* text) {
    static const UniChar kEmpty[] = {0};
    if (!mTextField) return;
    if (!text) text = kEmpty;
    // The length is counted up to the terminating zero, so the text must be zero-terminated; null
    // was turned into empty text above.
    mTextField->SetText(text, SInt32(UnicodeText::UniCharStringLength(text)));
}

const UniChar* NodeTextarea::GetValue(Node* option) {
    if (!mTextField) return NodeFormElement::GetValue(option);
    std::u16string text = mTextField->GetText();
    std::replace(text.begin(), text.end(), u'\r', u'\n');
    // Kept in a member so that the returned pointer stays good after the call; the next GetValue
    // or restyle replaces it.
    mCurrentValue = text;
    return reinterpret_cast<const UniChar*>(mCurrentValue->c_str());
}

void NodeTextarea::SetValue(const UniChar* value) {
    NodeFormElement::SetValue(value);
    // The base class's GetValue is named on purpose: this class's own would read the editor, which
    // still holds the old text.
    SetFieldText(NodeFormElement::GetValue(nullptr));
}

std::u16string NodeTextarea::GetHistoryValue() {
    const UniChar* value = GetValue(nullptr);
    return value ? std::u16string(reinterpret_cast<const char16_t*>(value)) : std::u16string();
}

void NodeTextarea::SetHistoryValue(std::u16string_view value) {
    // A string view need not end in a zero, which SetValue's pointer argument relies on, hence the
    // copy.
    const std::u16string text(value);
    SetValue(reinterpret_cast<const UniChar*>(text.c_str()));
}

void NodeTextarea::Reset() {
    NodeFormElement::Reset();
    // Without a default text yet, the null empties the editor.
    SetFieldText(mDefaultValue ? reinterpret_cast<const UniChar*>(mDefaultValue->c_str()) : nullptr);
}

std::string NodeTextarea::GetSubmitData(NodeFormElement**, long, long, char method, bool last) {
    const UniChar* name = GetNameAttribute();
    // A disabled or nameless control contributes nothing to the form's data.
    if (IsDisabled() || !name) return {};
    return NodeFormElement::GetSubmitData(name, last ? nullptr : GetValue(nullptr), method, false, 0, 0);
}

void NodeTextarea::DrawSelf(Rect& update) {
    if (IsHidden()) return;
    Rect box;
    if (!GetContentBox(box) || (box.top == 0 && box.left == 0 && box.bottom == 0 && box.right == 0)) return;
    NodeFormElement::DrawSelf(update);
    Rect visible;
    if (!SectRect(&box, &update, &visible)) return;
    DrawTextField(box);
    DrawScrollbar(box);
}

bool NodeTextarea::ClickSelf(const SMouseDownEvent& event) {
    if ((event.macEvent.modifiers & controlKey) || IsDisabled()) return false;
    Rect box;
    // The strip of kScrollbarRoom pixels along the right side scrolls and leaves the text
    // selection alone; clicks elsewhere go to the editor.
    if (mTextField && GetContentBox(box) && event.whereLocal.h >= box.right - kScrollbarRoom &&
        ::PtInRect(event.whereLocal, &box)) {
        // The keys then go on scrolling it.
        TakeFocus();
        ScrollList(box, event.whereLocal, 12);
        return true;
    }
    return ClickTextField(event);
}

// ---- The scroll bar, in pixels of the text ----

long NodeTextarea::GetTotalLineCount() {
    // Twenty lines of 13 pixels count as 260, the same unit as the visible height and the scroll
    // offset.
    if (mTextField) return long(mTextField->CountLines()) * mTextField->LineHeight();
    // Drawn without an editor, the value's lines.
    const UniChar* value = GetValue(nullptr);
    // Starts at 1 because text without a line feed, or no text, still takes up one line.
    long lines = 1;
    for (const UniChar* c = value; c && *c; ++c)
        if (*c == '\n') ++lines;
    return lines * StaticLineHeight();
}

long NodeTextarea::GetVisibleLineCount() {
    Rect box;
    if (!GetContentBox(box)) return 1;
    return std::max<long>(1, box.bottom - box.top - 4);
}

long NodeTextarea::GetFirstVisibleLine() { return mTextField ? mTextField->GetScrollOffset() + 1 : 1; }

void NodeTextarea::SetFirstVisibleLine(long line) {
    if (!mTextField) return;
    const long offset = mTextField->GetScrollOffset();
    if (line - 1 != offset) mTextField->ScrollVertical(SInt32(line - 1 - offset));
}
