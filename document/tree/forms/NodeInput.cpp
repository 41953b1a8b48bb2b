/*
 * Implements the input element: reads its attributes, measures and draws it, answers clicks and
 * the Return key, and builds the data it sends with a form. Layout drives the setup: the first
 * attribute pass calls ReadState, which settles mControlType, and almost every other method
 * branches on that type. Text and password fields keep their live text in mTextField, and GetValue
 * copies it into mCurrentValue on demand. Radio buttons act as a group through a tree walk that
 * clears the others of the same name and form. Page handlers can remove the node that runs them,
 * so code that goes on after a handler holds a NodeRef and checks it first.
 */
#include "document/tree/forms/NodeInput.h"

#include "document/tree/ElementDocument.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeRef.h"
#include "document/tree/ObjectData.h"
#include "document/tree/PresentationalStyle.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/Theme.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LPane.h"
#include "platform/views/LView.h"
#include "platform/text/UTF.h"
#include "foundation/FileTools.h"
#include "net/url/MIMEType.h"

#include <fstream>
#include <iterator>

#include <algorithm>

using namespace PresentationalStyle;

namespace {

// The labels of the interface string list, loaded once.
constexpr SInt16 kResetLabelItem = 23, kSubmitLabelItem = 24, kFileLabelItem = 36;

// Each label has its own slot, filled on first use: item 23 goes to slot 0, 24 to slot 1, and any
// other item to slot 2. A further label therefore needs a slot of its own, or it would share the
// file label's. The strings are static and not changed once loaded, so the returned pointer stays
// good for callers that keep it.
const UniChar* InterfaceLabel(SInt16 item) {
    static std::u16string labels[3];
    static bool loaded[3] = {false, false, false};
    const int slot = item == kResetLabelItem ? 0 : item == kSubmitLabelItem ? 1 : 2;
    if (!loaded[slot]) {
        std::string text;
        GetIndexedString(kInterfaceStrings, item, text);
        labels[slot] = UTF8ToUTF16(text);
        loaded[slot] = true;
    }
    return reinterpret_cast<const UniChar*>(labels[slot].c_str());
}

// A null name is replaced before the comparison, so two buttons that both lack a name count as
// having the same one.
bool SameNameNoCase(const UniChar* a, const UniChar* b) {
    if (!a) a = reinterpret_cast<const UniChar*>(u"");
    if (!b) b = reinterpret_cast<const UniChar*>(u"");
    return UnicodeText::UniCharStringICompare(a, b) == 0;
}

// The tag test has to come before the cast: the walk meets nodes of every kind, and only an input
// element may be treated as a NodeInput.
bool IsRadio(Node* node) {
    return node->IsElement() && node->GetTag() == kTagInput &&
           static_cast<NodeInput*>(node)->GetControlType() == NodeFormElement::kTypeRadio;
}

// The top of the tree the node is in.
Node* TreeTop(Node* node) {
    while (node->GetParent()) node = node->GetParent();
    // A node without a parent is its own top, so a detached button still gets a valid starting
    // point for the group walk.
    return node;
}

}  // namespace

NodeInput::NodeInput(TreeDocument* document, NodeForm* form) : NodeFormElement(document, kTagInput, form) {}

// Defined here because the header only forward-declares ObjectData, and the unique_ptr member
// needs the complete type to delete the picture.
NodeInput::~NodeInput() = default;

// ---- An image button's picture ----

void NodeInput::LoadImage() {
    if (!mImage) {
        // Without an element document no picture is made and mImageURL stays as it was, so a later
        // layout pass tries again.
        if (!ElementDocumentOf(this)) return;
        mImage = GetObjectDataFactory().Make(ObjectDataFactory::Kind::kImage, this, 0, 0);
    }
    NodeAttr* source = GetAttribute(int16_t(kAttrSrc));
    const char* url = nullptr;
    if (!source || !source->GetValue(&url, mDocument ? mDocument->GetBaseURL() : nullptr, true, nullptr) || !url)
        url = "";
    // Every layout pass of an image button comes through here, so an unchanged URL must end the
    // call; otherwise each pass would start the load again.
    if (url == mImageURL) return;
    mImageURL = url;
    mImage->Load(url, false, nullptr, nullptr);
}

long NodeInput::StartLoading(void* id) {
    // The flag lets one load be counted once: a second start before the finish answers 0.
    // FinishLoading answers 1 only when a start was counted, which keeps the caller's sums of
    // starts and finishes in balance.
    if (!mImage || mImageLoading) return 0;
    mImageLoading = true;
    mImage->StartLoading(id);
    return 1;
}

long NodeInput::FinishLoading(void* id, short status) {
    if (!mImage) return 0;
    const bool counted = mImageLoading;
    mImageLoading = false;
    // The picture hears of the finish even when no start was counted; only the returned count
    // depends on the flag.
    mImage->FinishLoading(id, status);
    return counted ? 1 : 0;
}

void NodeInput::SetDataID(void* id) {
    if (mImage) mImage->SetDataID(id);
}

bool NodeInput::IsMissing() { return NodeFormElement::IsMissing() || (mImage && mImage->IsMissing()); }

void NodeInput::LoadMissing() {
    NodeFormElement::LoadMissing();
    if (mImage) mImage->LoadMissing();
}

void NodeInput::Reload() {
    NodeFormElement::Reload();
    if (mImage) mImage->Reload();
}

void NodeInput::SetIntrinsicDimensions(long width, long height, bool natural) {
    if (mControlType != kTypeImage) return;
    // The default sizes are 16-bit fields, so the values are clamped before the cast: 40000
    // becomes 32767 and -5 becomes 0 instead of wrapping around.
    mDefaultWidth = int16_t(std::clamp<long>(width, 0, INT16_MAX));
    mDefaultHeight = int16_t(std::clamp<long>(height, 0, INT16_MAX));
    // Only a natural size is remembered in mImageWidth and mImageHeight, where ComputeDefaultSize
    // finds it the next time it measures. Any other size changes just the current defaults.
    if (natural) {
        mImageWidth = mDefaultWidth;
        mImageHeight = mDefaultHeight;
    }
}

DOMType NodeInput::GetDOMType() {
    NodeAttr* type = GetAttribute(int16_t(kAttrType));
    // Looks at the attribute itself and not at mControlType, so the answer does not depend on
    // ReadState having run. A missing or unknown type gives the same number as a text field.
    switch (type != nullptr ? type->GetValueID() : int16_t(kNoValueID)) {
        case kValueButton: return 61;
        case kValueCheckbox: return 62;
        case kValueFile: return 63;
        case kValueHidden: return 64;
        case kValuePassword: return 65;
        case kValueRadio: return 66;
        case kValueReset: return 67;
        case kValueSubmit: return 70;
        case kValueImage: return 74;
        default: return 71;
    }
}

void NodeInput::ReadType() {
    // Text is set first, so both a missing attribute and an unknown value leave the control a text
    // field.
    mControlType = kTypeText;
    NodeAttr* type = GetAttribute(int16_t(kAttrType));
    if (!type) return;
    switch (type->GetValueID()) {
        case kValueButton: mControlType = kTypeButton; break;
        case kValueCheckbox: mControlType = kTypeCheckbox; break;
        case kValueFile: mControlType = kTypeFile; break;
        case kValueHidden: mControlType = kTypeHidden; break;
        case kValueImage: mControlType = kTypeImage; break;
        case kValuePassword: mControlType = kTypePassword; break;
        case kValueRadio: mControlType = kTypeRadio; break;
        case kValueReset: mControlType = kTypeReset; break;
        case kValueSubmit: mControlType = kTypeSubmit; break;
        default: break;
    }
}

void NodeInput::ReadState() {
    // The state is read from the attributes once. Reading it again would put the default check
    // back over one the user or a script has changed since.
    if (HasControlFlag(kControlStateRead)) return;
    NodeFormElement::ReadState();
    ReadType();
    const UniChar* alt = AttributeText(int16_t(kAttrAlt));
    mAltText = alt ? std::u16string(reinterpret_cast<const char16_t*>(alt)) : std::u16string();
    mChecked = mDefaultChecked = AttributeBool(int16_t(kAttrChecked));
    long maxLength = 0;
    NodeAttr* max = GetAttribute(int16_t(kAttrMaxlength));
    // A maxlength of 0 is kept as a real limit. A missing, unreadable or negative one gives
    // 0x70000000, the value the member starts with.
    mMaxLength = max && max->GetValue(maxLength) && maxLength >= 0 ? maxLength : 0x70000000;
    // While the page is parsed, the last checked radio button of a name in a form wins.
    if (mChecked && mControlType == kTypeRadio)
        if (NodeForm* form = GetForm()) UncheckRadioGroup(form, this);
}

void NodeInput::GetHTMLLayoutProperties() {
    // Asked before the base call, so that whatever that call does to the flag cannot change the
    // answer.
    const bool firstRead = !HasControlFlag(kControlAttributesRead);
    NodeFormElement::GetHTMLLayoutProperties();
    LayoutProperties* style = GetLayoutPropertiesIfAny();
    if (!style) return;
    if (firstRead) ReadState();
    // A hidden field takes no part in layout, so it leaves before alignment, margins and the text
    // field are dealt with.
    if (mControlType == kTypeHidden) {
        style->SetDisplay(kDisplayNone);
        SetHidden(true);
        mDefaultWidth = mDefaultHeight = 0;
        return;
    }
    switch (ReadValueID(this, kAttrAlign)) {
        // Only an image button floats: a text field or check box keeps its place in the line.
        case kValueLeft:
            if (mControlType == kTypeImage) style->SetFloat(kCSSValueLeft);
            break;
        case kValueRight:
            if (mControlType == kTypeImage) style->SetFloat(kCSSValueRight);
            break;
        case kValueTop: SetVerticalAlign(style, kCSSValueTop); break;
        case kValueMiddle:
        case kValueAbsmiddle: SetVerticalAlign(style, kCSSValueMiddle); break;
        case kValueBaseline: SetVerticalAlign(style, kCSSValueBaseline); break;
        case kValueBottom: SetVerticalAlign(style, kCSSValueBottom); break;
        default: break;
    }
    if (mControlType == kTypeImage) {
        // The picture's box: the width and height given, else the picture's own size.
        ApplyWidthAndHeight(this, style);
        mSizeStale = true;
        LoadImage();
        return;
    }
    mSizeStale = true;
    const CSS2Unit margin = Pixels(1);
    style->SetMarginTop(&margin);
    style->SetMarginBottom(&margin, false);
    if (!IsTextType()) return;

    ApplyTextBoxStyle(style);
    // The text field is made once and kept through later layout passes, so the text typed in it
    // survives them. The type and mMaxLength must be known by now, since they are handed over only
    // at creation.
    if (!mTextField) CreateTextField(true, mControlType == kTypePassword, mMaxLength);
}

void NodeInput::ComputeDefaultSize() {
    long width = 0, height = 12, columns = 20;
    long size = 0;
    NodeAttr* sizeAttribute = GetAttribute(int16_t(kAttrSize));
    // The size attribute counts only when positive, and only for text, password and file inputs;
    // the others ignore it. Otherwise 20 columns are used.
    if (sizeAttribute && sizeAttribute->GetValue(size) && size > 0 && (IsTextType() || mControlType == kTypeFile))
        columns = size;
    switch (mControlType) {
        case kTypeHidden: width = height = 0; break;
        case kTypeCheckbox:
        case kTypeRadio:
            width = 18;
            height = 13;
            break;
        case kTypeImage:
            // Both dimensions start at -1, meaning not yet told. Until both are known the image
            // button is measured as a push button with its label; a picture of 0 by 0 counts as
            // known.
            if (mImageWidth >= 0 && mImageHeight >= 0) {
                width = mImageWidth;
                height = mImageHeight;
                break;
            }
            [[fallthrough]];
        case kTypeSubmit:
        case kTypeReset:
        case kTypeButton:
            GetControlLabelDimension(GetLabel(), width, height);
            // Room for the button's frame around the label: a label of 40 by 12 gives a button of
            // 61 by 20.
            width += 21;
            height += 8;
            break;
        case kTypeFile: {
            CalcDefaultSizeByChars(columns, 1, width, height);
            width += 4;
            height += 5;
            if (NodeForm* form = GetForm()) form->SetHasFileInput(true);
            long labelWidth = 0, labelHeight = 0;
            GetControlLabelDimension(InterfaceLabel(kFileLabelItem), labelWidth, labelHeight);
            height = labelHeight + 8;
            // The column width gives way when the button alone needs more. With a label of 50 by
            // 12 the control is at least 70 wide and 20 high; the 20 added here matches the button
            // width used in DrawSelf.
            width = std::max(width, labelWidth + 20);
            break;
        }
        default: {
            // A text box of the columns, but no wider than half an em per column.
            const long limit = long(GetFontSize() * float(columns) * 0.5f + 4);
            CalcDefaultSizeByChars(columns, 1, width, height);
            // For a 12-point font and 20 columns the limit is 12 * 20 * 0.5 + 4 = 124, so a
            // measured width of 140 ends as 124, while one of 100 ends as 104.
            width = std::min(width + 4, limit);
            height += 5;
            break;
        }
    }
    mDefaultWidth = int16_t(std::clamp<long>(width, 0, INT16_MAX));
    mDefaultHeight = int16_t(std::clamp<long>(height, 0, INT16_MAX));
}

void NodeInput::FinishRenderLayoutProperties() {
    NodeFormElement::FinishRenderLayoutProperties();
    PlaceTextField(mTextField.get());
}

void NodeInput::UpdateControl() {
    NodeFormElement::UpdateControl();
    PlaceTextField(mTextField.get());
}

const UniChar* NodeInput::GetAltText() { return reinterpret_cast<const UniChar*>(mAltText.c_str()); }

// ---- Values ----

const UniChar* NodeInput::GetValue(Node* option) {
    // A file input's value is the bare name of the chosen file, without its folder. The pointer is
    // into mFileName, so it holds only until the next choice or reset.
    if (mControlType == kTypeFile) return reinterpret_cast<const UniChar*>(mFileName.c_str());
    if (IsTextType()) {
        if (!mTextField) return NodeFormElement::GetValue(option);
        // The field holds the live text, so it is copied into mCurrentValue before the base class
        // is asked. Reading the value of a text field therefore changes the stored value.
        mCurrentValue = mTextField->GetText();
    } else if ((mControlType == kTypeCheckbox || mControlType == kTypeRadio) && !mCurrentValue && !mDefaultValue) {
        mCurrentValue = u"on";
    } else if (!mCurrentValue && !mDefaultValue) {
        // The standard label is returned without being stored, unlike the value a check box gets
        // above. mCurrentValue stays unset, so the button still counts as having no value of its
        // own.
        if (mControlType == kTypeReset) return InterfaceLabel(kResetLabelItem);
        if (mControlType == kTypeSubmit) return InterfaceLabel(kSubmitLabelItem);
    }
    return NodeFormElement::GetValue(option);
}

void NodeInput::SetValue(const UniChar* value) {
    static const UniChar kEmpty[] = {0};
    if (!value && mControlType == kTypeHidden) value = kEmpty;
    NodeFormElement::SetValue(value);
    if (mTextField) {
        // The base version is called on purpose: this class's GetValue would read the old text
        // back out of the field and store it over the value just set.
        const UniChar* text = value ? value : NodeFormElement::GetValue(nullptr);
        mTextField->SetText(text ? text : kEmpty, SInt32(text ? UnicodeText::UniCharStringLength(text) : 0));
    }
}

const UniChar* NodeInput::GetLabel() {
    if (mControlType == kTypeFile) return InterfaceLabel(kFileLabelItem);
    // An image button shows its alternative text until it can show its image.
    if (mControlType == kTypeImage && !mCurrentValue && !mDefaultValue && !mAltText.empty()) return GetAltText();
    // Asked for here because GetValue falls back to the standard label only for submit and reset
    // buttons, not for image buttons.
    if (mControlType == kTypeImage && !mCurrentValue && !mDefaultValue) return InterfaceLabel(kSubmitLabelItem);
    return GetValue(nullptr);
}

// Walks from `from` until `stop` or the end of the iteration; a null `stop` means no early end. It
// skips this button, whose own state is left to the caller, and runs no handlers, so the tree does
// not change under the iterator.
void NodeInput::UncheckRadioGroup(Node* from, Node* stop, std::vector<NodeRef>* cleared) {
    const UniChar* name = GetNameAttribute();
    // A group is the buttons of one name in one form (or outside every form): a second form
    // of the page keeps its own choice, which it sends.
    NodeForm* form = GetForm();
    NodeIterator walk(from, nullptr);
    for (Node* n = from; n && n != stop; n = walk.GetNext()) {
        if (n == this || !IsRadio(n)) continue;
        auto* radio = static_cast<NodeInput*>(n);
        // Names match without regard to case: "Size" and "size" form one group. Unchecked buttons
        // are passed over, so `cleared` holds only those that really changed.
        if (radio->mChecked && radio->GetForm() == form && SameNameNoCase(name, radio->GetNameAttribute())) {
            radio->mChecked = false;
            radio->Refresh(false);
            // Kept as a NodeRef and not a pointer, because handlers run later may remove the node
            // before its turn comes.
            if (cleared) cleared->push_back(NodeRef::For(radio));
        }
    }
}

void NodeInput::ShowClickState(bool checked) {
    // Changes only the look and state of this one button: no group is cleared and no handler runs.
    // An unchanged state returns early, which saves a redraw.
    if ((mControlType != kTypeCheckbox && mControlType != kTypeRadio) || mChecked == checked) return;
    mChecked = checked;
    Refresh(false);
}

void NodeInput::ClickRadio() {
    // Clicking a radio button that is already checked changes nothing, so no change handler runs
    // either.
    if (mChecked) return;
    // The buttons of the group that lose their check hear of it first, then this one, which
    // is checked by then (its handler reads the new state); a handler that takes this button
    // away ends the walk.
    std::vector<NodeRef> cleared;
    UncheckRadioGroup(TreeTop(this), nullptr, &cleared);
    mChecked = true;
    Refresh(false);
    const NodeRef self = NodeRef::For(this);
    for (const NodeRef& ref : cleared) {
        // If A was checked and B is clicked, the walk clears A, B is checked, then A's handler
        // runs and after it B's. A button an earlier handler removed no longer resolves and is
        // skipped.
        if (Node* radio = ref.Resolve()) static_cast<NodeInput*>(radio)->RunHandler(kAttrOnchange);
        if (self.Resolve() != this) return;
    }
    RunHandler(kAttrOnchange);
}

// Sets the state without telling the page: callers that act for the user, such as ClickInside, run
// the change handler themselves. Types other than check box and radio button ignore the call.
void NodeInput::SetChecked(bool checked) {
    if (mControlType == kTypeCheckbox) {
        mChecked = checked;
        Refresh(false);
    } else if (mControlType == kTypeRadio) {
        // One radio button of a name is checked in its form.
        if (checked && !mChecked) UncheckRadioGroup(TreeTop(this), nullptr);
        mChecked = checked;
        Refresh(false);
    }
}

std::u16string NodeInput::GetHistoryValue() {
    if (mControlType == kTypeCheckbox || mControlType == kTypeRadio) return mChecked ? u"1" : u"0";
    // Only plain text goes into the history; a typed password and a chosen file name are left out.
    if (mControlType != kTypeText) return {};
    const UniChar* value = GetValue(nullptr);
    return value ? std::u16string(reinterpret_cast<const char16_t*>(value)) : std::u16string();
}

void NodeInput::SetHistoryValue(std::u16string_view value) {
    if (mControlType == kTypeCheckbox || mControlType == kTypeRadio) {
        // Anything but "1" or "0" leaves the state alone. Going through SetChecked means that
        // restoring a checked radio button also clears the others of its group.
        if (value == u"1" || value == u"0") SetChecked(value == u"1");
        return;
    }
    if (mControlType != kTypeText) return;
    // A string_view need not end in a zero, but SetValue takes a zero-terminated string, hence the
    // copy.
    const std::u16string text(value);
    SetValue(reinterpret_cast<const UniChar*>(text.c_str()));
}

void NodeInput::Reset() {
    // No group walk is needed here: each control goes back to its own default when it is reset.
    mChecked = mDefaultChecked;
    mChosenFile.reset();
    mFileName.clear();
    NodeFormElement::Reset();
    if (mTextField) {
        // The default text is taken straight from mDefaultValue, since GetValue would return what
        // the field still shows.
        const UniChar* text = mDefaultValue ? reinterpret_cast<const UniChar*>(mDefaultValue->c_str()) : nullptr;
        static const UniChar kEmpty[] = {0};
        mTextField->SetText(text ? text : kEmpty, SInt32(mDefaultValue ? mDefaultValue->size() : 0));
    }
}

// Returns this control's share of the form data, or an empty string when it has none. `submitter`
// is read and written: when it points to null, the first enabled submit or image button asked
// claims the role, and the later ones then send nothing.
std::string NodeInput::GetSubmitData(NodeFormElement** submitter, long x, long y, char method, bool last) {
    if (IsDisabled()) return {};
    mControlFlags |= kControlSubmitted;
    const UniChar* value = nullptr;
    bool image = false;
    switch (mControlType) {
        case kTypeCheckbox:
        case kTypeRadio:
            // An unchecked box or radio button sends nothing at all, not even its name.
            if (!mChecked) return {};
            value = GetValue(nullptr);
            break;
        case kTypeText:
        case kTypePassword:
            if (!last) value = GetValue(nullptr);
            break;
        case kTypeHidden: value = GetValue(nullptr); break;
        case kTypeSubmit:
        case kTypeImage:
            if (*submitter && *submitter != this) return {};
            if (mControlType == kTypeImage) {
                image = true;
                // An image button that was not clicked still needs a point, so 1,1 is used: a
                // Return key arrives with -1,-1 and gives 1,1, while a click at 30,12 is kept.
                if (!*submitter || (x < 0 && y < 0)) x = y = 1;
            }
            *submitter = this;
            value = GetValue(nullptr);
            break;
        case kTypeFile:
            // Sent only in multipart data (a form with a file input always is).
            return method == kMethodMultipart && GetNameAttribute() ? GetFileSubmitData() : std::string();
        // Reset and plain push buttons never send data.
        default: return {};
    }
    const UniChar* name = GetNameAttribute();
    if (!name) {
        // Only an image button that was the submitter gives its point without a name.
        if (!image) return {};
    }
    return NodeFormElement::GetSubmitData(name, value, method, image, x, y);
}

std::string NodeInput::GetFileSubmitData() {
    std::string part = std::string("--") + Boundary() + "\r\nContent-Disposition: form-data; name=\"" +
                       EncodedSubmitData(GetNameAttribute(), -1, false) + "\"; filename=\"" +
                       EncodedSubmitData(reinterpret_cast<const UniChar*>(mFileName.c_str()), -1, false) + "\"";
    // Without a chosen file the part is still sent: its headers, the blank line that ends them,
    // and an empty body.
    if (!mChosenFile || mFileName.empty()) return part + "\r\n\r\n\r\n";
    // The type comes from the chosen file; when none is found, the general binary type is sent.
    const char* type = MIMEType::GetType(*mChosenFile, nullptr, nullptr);
    part += std::string("\r\nContent-Type: ") + (type && *type ? type : "application/octet-stream") +
            "\r\nContent-Transfer-Encoding: binary\r\n\r\n";
    // A file that cannot be read is sent empty; the submission goes on.
    std::ifstream file(mChosenFile->GetPath(), std::ios::binary);
    // Binary mode keeps the bytes as they are, with no line-end conversion. The whole file is read
    // into the string, so a large one takes as much memory again.
    if (file) part.append(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    // This line end belongs to the multipart format, not to the file: it separates the body from
    // the boundary that follows.
    return part + "\r\n";
}

// ---- Drawing ----

void NodeInput::DrawSelf(Rect& update) {
    if (IsHidden() || mControlType == kTypeHidden) return;
    Rect box;
    // A control that has no content box, or one of all zeros, is not drawn, and the base class's
    // drawing is skipped with it.
    if (!GetContentBox(box) || (box.top == 0 && box.left == 0 && box.bottom == 0 && box.right == 0)) return;
    NodeFormElement::DrawSelf(update);
    Rect visible;
    if (!SectRect(&box, &update, &visible)) return;
    const bool pressed = mPressedPart != 0;
    ThemeButtonDrawInfo info;
    // Inactive wins over pressed, so a disabled control or one in a background window never looks
    // pushed.
    info.state = IsDisabled() || !IsWindowActive() ? kThemeStateInactive
                 : pressed                          ? kThemeStatePressed
                                                    : kThemeStateActive;
    switch (mControlType) {
        case kTypeCheckbox:
        case kTypeRadio: {
            info.value = HasControlFlag(kControlMixed) ? kThemeButtonMixed
                         : mChecked                    ? kThemeButtonOn
                                                       : kThemeButtonOff;
            // The mark is a square of at most 12. In the default box of 18 by 13 it runs from top
            // + 1 to top + 13, which just fills the height.
            const int32_t side = std::min<int32_t>(12, std::min(box.right - box.left, box.bottom - box.top));
            const Rect mark{box.top + 1, box.left, box.top + 1 + side, box.left + side};
            DrawThemeButton(&mark, mControlType == kTypeCheckbox ? kThemeCheckBox : kThemeRadioButton, &info, nullptr,
                            nullptr, nullptr, 0);
            break;
        }
        case kTypeFile: {
            long labelWidth = 0, labelHeight = 0;
            GetControlLabelDimension(GetLabel(), labelWidth, labelHeight);
            Rect button = box;
            // The button takes its label plus 20, cut off at the box. With a label of 50 in a box
            // 150 wide the button ends at 70 and the name field runs from 72 to 150.
            button.right = int32_t(std::min<long>(box.right, box.left + labelWidth + 20));
            DrawPushButton(button, GetLabel(), pressed);
            // The field with the chosen file's name.
            const Rect field{box.top, button.right + 2, box.bottom, box.right};
            DrawSunkenField(field);
            const RGBColor black{0, 0, 0};
            const Rect inside{field.top, field.left + 2, field.bottom, field.right - 2};
            if (!mFileName.empty())
                DrawControlLabel(reinterpret_cast<const UniChar*>(mFileName.c_str()), black, inside, inside.left + 1,
                                 inside);
            break;
        }
        case kTypeText:
        case kTypePassword: {
            DrawTextField(box);
            break;
        }
        case kTypeImage:
            // The picture, or the replacement of one missing, with the alternative text.
            if (mImage && !mImageURL.empty()) {
                // The text colour is passed along for the alternative text that can stand in for
                // the picture.
                RGBColor text = PresentationalStyle::TextColor(this);
                mImage->Draw(box.left, box.top, box.right - box.left, box.bottom - box.top, &text);
                break;
            }
            DrawPushButton(box, GetLabel(), pressed);
            break;
        default: DrawPushButton(box, GetLabel(), pressed); break;
    }
}

// ---- Clicks and keys ----

bool NodeInput::ClickSelf(const SMouseDownEvent& event) {
    // Tested before the control key, so a disabled control answers true for every click, a
    // control-click included.
    if (IsDisabled()) return true;
    if (event.macEvent.modifiers & controlKey) return false;
    if (!mTextField) return NodeFormElement::ClickSelf(event);
    return ClickTextField(event);
}

void NodeInput::ClickInside(long x, long y) {
    if (IsDisabled()) return;
    switch (mControlType) {
        case kTypeCheckbox:
            // The state changes before the handler runs, so the page reads the new one.
            SetChecked(!mChecked);
            RunHandler(kAttrOnchange);
            break;
        case kTypeRadio: ClickRadio(); break;
        case kTypeImage:
            // The point clicked in the picture goes with the form.
            if (NodeForm* form = GetForm()) form->Submit(this, x, y);
            break;
        case kTypeSubmit:
            // The point -1,-1 means that no place in a picture was clicked.
            if (NodeForm* form = GetForm()) form->Submit(this, -1, -1);
            break;
        case kTypeReset:
            if (NodeForm* form = GetForm()) form->Reset();
            break;
        case kTypeFile: {
            // The file dialog; a cancelled one leaves the earlier choice.
            FSSpec chosen;
            if (!GetFile(&chosen, false) || chosen.IsEmpty()) break;
            // Both members are set before the handler runs, so a page that reads the value there
            // sees the new file name.
            mChosenFile = chosen;
            mFileName = UTF8ToUTF16(chosen.GetName());
            const NodeRef self = NodeRef::For(this);
            RunHandler(kAttrOnchange);
            // The handler may have removed this input, so it is redrawn only if the reference
            // still leads to it.
            if (self.Resolve() == this) Refresh(false);
            break;
        }
        default: break;
    }
}

bool NodeInput::HandleSpecialKey(const EventRecord& event) {
    const char key = char(event.message & charCodeMask);
    // 13 is the Return key and 3 is Enter on the keypad; every other key is left to the caller.
    if (key != char(13) && key != char(3)) return false;
    // Return submits the form with its first submit button.
    ProcessKeyEventEnd(event);
    // The null submitter lets GetSubmitData pick the button. An input outside any form submits
    // nothing but still reports the key as handled.
    if (NodeForm* form = GetForm()) form->Submit(nullptr, -1, -1);  // may replace the page: nothing after
    return true;
}
