/*
 * Holds what the form controls share: state read from attributes, the value, form data, keys,
 * focus, clicks and the drawing of text, buttons and scroll bars. ReadState takes the attributes
 * once; after that AttributeChanged carries changes in. A current value, when there is one, hides
 * the default from the markup, and Reset drops it. Page handlers can remove the control in the
 * middle of a click or a scroll, so those paths hold a NodeRef and ask it before touching members
 * again. Boxes are in page coordinates while the text editor lives in port coordinates; PageToPort
 * and PlaceTextField join the two.
 */
#include "document/tree/forms/NodeFormElement.h"

#include "document/tree/ElementDocument.h"
#include "foundation/AsciiCase.h"
#include "platform/views/ScrollbarControl.h"

#include "document/tree/computed/LayoutProperties.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/PresentationalStyle.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/TreeLayout.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "foundation/encodings/EncodingCodes.h"
#include "net/load/LoadServices.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Region.h"
#include "platform/graphics/Theme.h"
#include "platform/views/LPane.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "document/tree/NodeRef.h"

#include <algorithm>
#include <cstdio>

namespace {

// The font of control labels and text boxes: the theme's small system font.
SInt16 ControlFontSize() {
    // The 11 stands when the theme call leaves the size untouched.
    SInt16 size = 11;
    GetThemeFont(kThemeSmallSystemFont, 0, nullptr, &size, nullptr);
    return size;
}

}  // namespace

// Remembers the current port and its origin for the length of a scope in which the editor draws.
// Without a port the bounds are empty and the destructor moves no origin.
StEditorDrawing::StEditorDrawing() : mPort(GetPort()), mBounds(mPort ? mPort->PortRect() : Rect{}) {}

StEditorDrawing::~StEditorDrawing() {
    SetPort(mPort);
    if (mPort) mPort->SetOrigin(mBounds.left, mBounds.top);
}

// The form may be null; GetForm then looks for one among the ancestors when it is first needed.
NodeFormElement::NodeFormElement(TreeDocument* document, int16_t tag, NodeForm* form)
    : NodeElement(document, tag), mForm(form) {
    // A control is a box of its own: floats never run under it.
    SetFlag(kFlagMayOverlapFloats, false);
}

// The document takes the control off its list of form controls as the node dies.
NodeFormElement::~NodeFormElement() = default;

// The nearest enclosing form is searched for once and kept. A failed search is not remembered, so
// a control placed into a form later still finds it on the next call.
NodeForm* NodeFormElement::GetForm() {
    if (!mForm) {
        for (Node* n = GetRealParent(); n; n = n->GetRealParent()) {
            if (n->IsElement() && n->GetTag() == kTagForm) {
                mForm = static_cast<NodeForm*>(n);
                break;
            }
        }
    }
    return mForm;
}

// The mark is read by DontBeTarget, which runs onchange only when it is set.
void NodeFormElement::ContentChanged(bool changed) {
    if (changed)
        mControlFlags |= kControlContentChanged;
    else
        mControlFlags &= uint8_t(~kControlContentChanged);
}

// The flag has to change before the rebuild, because CreateTextField reads IsDisabled to decide
// whether the new editor is read-only. The early return spares an unchanged control the loss and
// remaking of its editor.
void NodeFormElement::SetDisabled(bool disabled) {
    if (disabled == IsDisabled()) return;
    SetFlag(kFlagDisabled, disabled);
    RebuildTextField();
    Refresh(false);
}

void NodeFormElement::SetReadOnly(bool readOnly) {
    if (readOnly == IsReadOnly()) return;
    if (readOnly)
        mControlFlags |= kControlReadOnly;
    else
        mControlFlags &= uint8_t(~kControlReadOnly);
    // The editor takes its read-only option when it is made, so a change needs a new editor.
    RebuildTextField();
}

void NodeFormElement::AttributeChanged(int16_t id) {
    // Before its first read the control takes its attributes as they then are.
    if (!HasControlFlag(kControlStateRead)) return;
    switch (id) {
        case kAttrValue: {
            // A text area's value is its content, never an attribute.
            if (GetTag() == kTagTextarea) return;
            static const UniChar kEmpty[] = {0};
            const UniChar* text = AttributeText(int16_t(kAttrValue));
            // When the attribute was removed there is no default any more, and the current value
            // becomes an empty string rather than null, so GetValue returns a text of length zero.
            mDefaultValue.reset();
            if (text) mDefaultValue = std::u16string(reinterpret_cast<const char16_t*>(text));
            SetValue(text ? text : kEmpty);
            return;
        }
        case kAttrReadonly: SetReadOnly(AttributeBool(int16_t(kAttrReadonly))); return;
        case kAttrDisabled: SetDisabled(AttributeBool(int16_t(kAttrDisabled))); return;
        default: return;
    }
}

const UniChar* NodeFormElement::AttributeText(int16_t id) {
    NodeAttr* attribute = GetAttribute(id);
    const UniChar* value = nullptr;
    if (attribute) attribute->GetValue(&value);
    return value;
}

// A present attribute whose value does not read as a boolean counts as on. False comes from a
// missing attribute or from one that reads as false.
bool NodeFormElement::AttributeBool(int16_t id) {
    NodeAttr* attribute = GetAttribute(id);
    bool on = false;
    if (attribute && !attribute->GetValue(on)) on = true;
    return attribute && on;
}

void NodeFormElement::GetHTMLLayoutProperties() {
    NodeElement::GetHTMLLayoutProperties();
    // Two flags work here. kControlAttributesRead goes up only in FinishRenderLayoutProperties, so
    // until then the hidden type is looked at in each call; ReadState guards itself with
    // kControlStateRead and runs once whatever happens here.
    if (GetLayoutPropertiesIfAny() && !HasControlFlag(kControlAttributesRead)) {
        if (NodeAttr* type = GetAttribute(int16_t(kAttrType)); type && type->GetValueID() == kValueHidden)
            SetHidden(true);
        ReadState();
    }
    if (mDocument) mDocument->AddToNodeList(this, DocumentNodeList::kFormElements);
}

void NodeFormElement::ReadState() {
    if (HasControlFlag(kControlStateRead)) return;
    // Set before the reading, and from here on AttributeChanged no longer ignores changes.
    mControlFlags |= kControlStateRead;
    // A text area's value is its content, not an attribute.
    if (NodeAttr* value = GetTag() != kTagTextarea ? GetAttribute(int16_t(kAttrValue)) : nullptr) {
        const UniChar* text = nullptr;
        value->GetValue(&text);
        // An attribute without text gives an empty default, while a missing attribute leaves no
        // default at all. The difference matters to callers: NodeButton sends its own "submit"
        // only when GetValue is null.
        mDefaultValue = text ? std::u16string(reinterpret_cast<const char16_t*>(text)) : std::u16string();
    }
    long tabIndex = 0;
    NodeAttr* tab = GetAttribute(int16_t(kAttrTabindex));
    // A missing tabindex, or one that does not read as a number, counts as 0.
    mTabIndex = tab && tab->GetValue(tabIndex) ? tabIndex : 0;
    SetReadOnly(AttributeBool(int16_t(kAttrReadonly)));
    // Goes straight to the flag, without the rebuild and Refresh that SetDisabled would add.
    SetFlag(kFlagDisabled, AttributeBool(int16_t(kAttrDisabled)));
}

void NodeFormElement::FinishRenderLayoutProperties() {
    NodeElement::FinishRenderLayoutProperties();
    mControlFlags |= kControlAttributesRead;
}

void NodeFormElement::GetIntrinsicDimensions(long& width, long& height, bool) {
    // The default size is worked out on demand. The flag goes down before the computation, so a
    // call back into here from ComputeDefaultSize returns the numbers at hand instead of
    // recursing.
    if (mSizeStale) {
        mSizeStale = false;
        ComputeDefaultSize();
    }
    width = mDefaultWidth;
    height = mDefaultHeight;
}

// The whole box counts as above the baseline, so the control stands with its bottom edge on the
// line's baseline.
long NodeFormElement::GetTopToBaseline(bool) { return GetTreeLayout().GetBoxHeight(this); }

// ---- Values ----

const UniChar* NodeFormElement::GetValue(Node*) {
    // The pointer leads into the stored string and holds only until the value is set, reset or
    // replaced. An empty current value still wins over the default.
    if (mCurrentValue) return reinterpret_cast<const UniChar*>(mCurrentValue->c_str());
    if (mDefaultValue) return reinterpret_cast<const UniChar*>(mDefaultValue->c_str());
    return nullptr;
}

// Null takes the current value away and lets the default show again; an empty text is a value of
// its own. The new string is built before the old one is released, so a pointer from GetValue may
// be passed in.
void NodeFormElement::SetValue(const UniChar* value) {
    if (value)
        mCurrentValue = std::u16string(reinterpret_cast<const char16_t*>(value));
    else
        mCurrentValue.reset();
    Refresh(false);
}

const UniChar* NodeFormElement::GetLabel() { return GetValue(nullptr); }

void NodeFormElement::ClickInside(long, long) {}

std::string NodeFormElement::GetSubmitData(NodeFormElement**, long, long, char, bool) {
    // Notes that the form has collected this control. HandleKeyPress clears the mark before a key
    // and looks at it afterwards, to learn whether that key led to a submission.
    mControlFlags |= kControlSubmitted;
    return {};
}

void NodeFormElement::Reset() {
    // With the current value gone GetValue falls back to the markup's default, which stays as it
    // is.
    mCurrentValue.reset();
    mControlFlags &= uint8_t(~kControlMixed);
    Refresh(false);
}

// ---- Form data ----

const char* NodeFormElement::Separator(char method) {
    switch (method) {
        case kMethodURLEncoded: return "&";
        case kMethodTextPlain: return "\r\n";
        // Multipart pieces need nothing between them: each brings its own boundary line and ends
        // with a line break.
        default: return "";
    }
}

// NodeForm writes the same text into the request's content type, and its closing line is built
// from this one. They must change together, or the receiver cannot find the parts. In the data two
// more hyphens stand before it.
const char* NodeFormElement::Boundary() { return "----gB7hgPZqhx86"; }

std::string FormSubmitCharset(TreeDocument* inDocument, NodeForm* inForm) {
    // The form's accept-charset (taken whole, as one name), else the page's charset name,
    // else ISO Latin 1.
    const char* pageCharset = inDocument ? inDocument->GetCharset() : nullptr;
    std::string name = pageCharset && *pageCharset ? pageCharset : "iso-8859-1";
    if (inForm) {
        if (const UniChar* accept = inForm->GetAcceptCharset()) {
            std::string accepted;
            // Charset names are plain ASCII, so any other character becomes a question mark.
            for (const UniChar* c = accept; *c; ++c) accepted += char(*c < 0x80 ? *c : '?');
            long e = 0, f = 0, v = 0;
            // A name that GetEncodingValues does not know leaves the page's charset, or the Latin
            // 1 fallback, in force.
            if (UnicodeText::GetEncodingValues(accepted.c_str(), e, f, v)) name = accepted;
        }
    }
    return name;
}

// Converts the text to the submission charset first and escapes the resulting bytes second, so one
// character may give several escapes: an e with an acute accent is %E9 in ISO Latin 1 but %C3%A9
// in UTF-8. A negative length means the text ends at its zero; null gives an empty string. With
// urlEncode "a b&c" becomes "a+b%26c"; without it only line breaks are evened out.
std::string NodeFormElement::EncodedSubmitData(const UniChar* text, long length, bool urlEncode) {
    if (!text) return {};
    if (length < 0) length = UnicodeText::UniCharStringLength(text);
    const std::string name = FormSubmitCharset(mDocument, GetForm());
    std::string converted;
    if (length > 0) {
        long encoding = 0, format = 0, variant = 0;
        {
            // This object serves only to turn the charset's name into the encoding, format and
            // variant that the conversion below wants.
            UnicodeText resolver;
            resolver.SetInputEncoding(name.c_str());
            encoding = resolver.mEncoding;
            format = resolver.mFormat;
            variant = resolver.mVariant;
        }
        UnicodeText encoder;
        encoder.SetInputEncoding(kEncodingUnicodeDefault, 0, 0);
        // AddData counts in bytes, hence the factor for two-byte characters.
        encoder.AddData(text, length * long(sizeof(UniChar)));
        encoder.DataFinished();
        // The size is an estimate with one byte to spare. The buffer is cut to what was really
        // written afterwards, and a negative result leaves it empty.
        const long size = UnicodeText::CalcApproxBufferLength(0, length - 1, encoding, format, variant) + 1;
        converted.assign(size_t(size), '\0');
        const long written =
            encoder.ConvertToSingleEncoding(0, length - 1, converted.data(), size, encoding, format, variant);
        converted.resize(size_t(std::max<long>(written, 0)));
    }

    std::string out;
    out.reserve(converted.size() + converted.size() / 2);
    static const char kHex[] = "0123456789ABCDEF";
    for (size_t i = 0; i < converted.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(converted[i]);
        if (c == '\r' || c == '\n') {
            // CR, LF and CR LF are each one line break.
            if (c == '\r' && i + 1 < converted.size() && converted[i + 1] == '\n') ++i;
            out += urlEncode ? "%0D%0A" : "\r\n";
        } else if (!urlEncode) {
            out += char(c);
        } else if (c == ' ') {
            // The space has its own form in this encoding and must be tested before the general
            // escape, which would make it %20.
            out += '+';
        } else if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsAsciiDigit(c) || c == '_' || c == '-' ||
                   c == '.' || c == '*') {
            out += char(c);
        } else {
            // The high half of the byte picks the first digit and the low half the second: 0xE9
            // gives 14 and 9, so "%E9".
            out += '%';
            out += kHex[c >> 4];
            out += kHex[c & 15];
        }
    }
    return out;
}

// Builds the piece one control adds to the form's data. Name "q" with value "a b" gives "q=a+b"
// urlencoded, "q=a b" as plain text, and a part with its own header in multipart. NodeForm puts
// the separators between the pieces, so none stands at the end here.
std::string NodeFormElement::GetSubmitData(const UniChar* name, const UniChar* value, char method, bool image, long x,
                                           long y) {
    static const UniChar kEmpty[] = {0};
    if (!name) name = kEmpty;
    mControlFlags |= kControlSubmitted;
    const bool urlEncode = method == kMethodURLEncoded;
    const std::string encodedName = EncodedSubmitData(name, -1, urlEncode);
    // Opens one multipart part; the empty line at its end parts the header from the value.
    auto header = [&](const std::string& suffixedName) {
        return std::string("--") + Boundary() + "\r\nContent-Disposition: form-data; name=\"" + suffixedName +
               "\"\r\n\r\n";
    };
    std::string out;
    if (image) {
        // Coordinates below zero, such as the -1 of a submission made without a mouse position,
        // are sent as 0.
        const std::string xs = std::to_string(std::max(0L, x)), ys = std::to_string(std::max(0L, y));
        // An image sends two fields in place of a value. Named "go" and clicked at 12, 7 it gives
        // "go.x=12&go.y=7"; without a name the fields are plain "x" and "y".
        const std::string nx = encodedName + (encodedName.empty() ? "x" : ".x");
        const std::string ny = encodedName + (encodedName.empty() ? "y" : ".y");
        if (method == kMethodMultipart)
            out = header(nx) + xs + "\r\n" + header(ny) + ys + "\r\n";
        else
            out = nx + "=" + xs + Separator(method) + ny + "=" + ys;
        return out;
    }
    const std::string encodedValue = EncodedSubmitData(value, -1, urlEncode);
    if (method == kMethodMultipart) return header(encodedName) + encodedValue + "\r\n";
    return encodedName + "=" + encodedValue;
}

// ---- Keys and focus ----

bool NodeFormElement::ProcessKeyEventStart(const EventRecord& event) {
    // The page's key handlers may refuse the key (return false, preventDefault).
    if (ElementDocument* page = ElementDocumentOf(this)) {
        // Answers 0 and 3 are refusals. One given to onkeydown also keeps onkeypress from running.
        const long down = page->RunEventHandler(this, kAttrOnkeydown, &event);
        if (down == 0 || down == 3) return false;
        const long press = page->RunEventHandler(this, kAttrOnkeypress, &event);
        if (press == 0 || press == 3) return false;
    }
    // A read-only control lets the handlers hear the key first and only then keeps it from the
    // text.
    return !IsReadOnly();
}

// HandleKeyPress calls this as soon as the key has been dealt with, without waiting for its
// release.
void NodeFormElement::ProcessKeyEventEnd(const EventRecord& event) {
    if (ElementDocument* page = ElementDocumentOf(this)) page->RunEventHandler(this, kAttrOnkeyup, &event);
}

void NodeFormElement::FireSelectEvent() { RunHandler(kAttrOnselect); }

void NodeFormElement::HandleAccessKey(UniChar key) {
    if (ElementDocument* page = ElementDocumentOf(this)) page->HandleAccessKeyDelayed(key);
}

// Takes a key through four stages: the access key, the page's handlers, the control's special
// keys, and the editor. True means the key is used up; otherwise it climbs the chain of
// commanders.
bool NodeFormElement::HandleKeyPress(const EventRecord& event) {
    FormTextEdit* field = GetTextField();
    // Control and a character: the text hands it to the page as an access key. (A display
    // whose accelerator is Ctrl sends Command with it; the menus' keys have gone by then.)
    const EventModifiers mods = event.modifiers;
    // Only characters from the space upwards qualify, and neither Shift nor Option may be held.
    // When the text declines the key, the normal path below goes on with it.
    if (field && (mods & controlKey) && !(mods & (shiftKey | optionKey)) && (event.message & charCodeMask) >= 0x20 &&
        field->ProcessKeyPress(event))
        return true;
    if (!field || (mods & cmdKey)) return LCommander::HandleKeyPress(event);
    // Cleared so that the test at the end sees only a submission caused by this key.
    mControlFlags &= uint8_t(~kControlSubmitted);
    bool handled = false;
    // A Control key that the text declined above skips the handlers for pressing and the editor,
    // yet still runs onkeyup.
    if (!(event.modifiers & controlKey)) {
        // A refused key is used up: it reaches neither the editor nor the commanders above, and no
        // onkeyup follows.
        if (!ProcessKeyEventStart(event)) return true;
        if (HandleSpecialKey(event)) return true;  // the page may be gone
        StEditorDrawing focus;
        handled = field->ProcessKeyPress(event);
    }
    ProcessKeyEventEnd(event);
    // A key that the editor left alone goes up the chain, unless the form collected this control
    // meanwhile; then the key has done its work and stops here.
    if (!handled && !HasControlFlag(kControlSubmitted)) return LCommander::HandleKeyPress(event);
    return true;
}

bool NodeFormElement::ObeyCommand(CommandT command, void* param) {
    FormTextEdit* field = GetTextField();
    // The range test relies on the edit commands being numbered in a row from cmd_Undo to
    // cmd_SelectAll. Other commands, and all of them for a control without an editor, go up the
    // chain.
    if (!field || command < cmd_Undo || command > cmd_SelectAll) return LCommander::ObeyCommand(command, param);
    switch (command) {
        case cmd_Undo: field->Undo(); break;
        case cmd_Cut: field->Cut(); break;
        case cmd_Copy: field->Copy(); break;
        case cmd_Paste: field->Paste(); break;
        case cmd_Clear: field->Clear(); break;
        case cmd_SelectAll: field->SelectAll(); break;
        default: break;
    }
    return true;
}

void NodeFormElement::FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, UInt16& mark, Str255 name) {
    FormTextEdit* field = GetTextField();
    if (!field || command < cmd_Undo || command > cmd_SelectAll) {
        LCommander::FindCommandStatus(command, enabled, usesMark, mark, name);
        return;
    }
    const bool editable = !IsDisabled() && !IsReadOnly();
    const bool password = IsPasswordField();
    switch (command) {
        case cmd_Undo: enabled = editable && field->CanUndo(); break;
        // A password never goes to the clipboard.
        case cmd_Cut: enabled = !password && editable && field->HasSelection(); break;
        // Copying changes nothing, so read-only text allows it where Cut does not.
        case cmd_Copy: enabled = !password && !IsDisabled() && field->HasSelection(); break;
        case cmd_Paste: enabled = editable && field->CanPaste(); break;
        // Clear takes the selection away without the clipboard, so a password field allows it.
        case cmd_Clear: enabled = editable && field->HasSelection(); break;
        case cmd_SelectAll: enabled = field->GetLength() > 0; break;
        default: break;
    }
}

void NodeFormElement::BeTarget() {
    // The window gives the Return key to the page's control with the focus from now on.
    if (ElementDocument* page = ElementDocumentOf(this)) page->ControlTookFocus(this);
    FormTextEdit* field = GetTextField();
    if (!field) return;
    StEditorDrawing focus;
    // Bounds are brought up to date before the focus goes in, as the page may have moved since the
    // editor was last placed.
    PlaceTextField(field);
    field->SetFocus(true);
    field->Activate();
    Refresh(false);
}

void NodeFormElement::SetWindowActive(bool active) {
    if (active == IsWindowActive()) return;
    // The flag is kept the other way round: it marks the inactive window, so a control without it
    // counts as active.
    if (active)
        mControlFlags &= uint8_t(~kControlWindowInactive);
    else
        mControlFlags |= kControlWindowInactive;
    // Only the editor that has the focus follows the window; the others are not active to begin
    // with.
    if (FormTextEdit* field = GetTextField(); field != nullptr && IsTarget()) {
        StEditorDrawing focus;
        if (active)
            field->Activate();
        else
            field->Deactivate();
    }
    Refresh(false);
}

void NodeFormElement::DontBeTarget() {
    FormTextEdit* field = GetTextField();
    if (!field) return;
    StEditorDrawing focus;
    PlaceTextField(field);
    field->SetFocus(false);
    field->Deactivate();
    // The mark is read and then cleared before onchange runs, so losing the focus again without a
    // new edit does not run the handler twice.
    const bool changed = HasControlFlag(kControlContentChanged);
    ContentChanged(false);
    Refresh(false);
    // The page's scripts hear of a text the user changed (last: its handler may change the page).
    if (changed) RunHandler(kAttrOnchange);
}

LView* NodeFormElement::GetPageView() { return GetTreeLayout().GetHostView(this); }

// Adds the offset of the page within its host view, then lets the view turn its own coordinates
// into the port's. With an offset of 100 down, a page point at 30 is at 130 in the view. Without a
// view the point stays as it was.
void NodeFormElement::PageToPort(Point& point) {
    LView* view = GetPageView();
    if (!view) return;
    const Point offset = GetTreeLayout().GetHostOffset(this);
    point.v += offset.v;
    point.h += offset.h;
    view->LocalToPortPoint(point);
}

// Undoes PageToPort, so the steps run in the opposite order: first back to the view, then the
// offset comes off.
void NodeFormElement::PortToPage(Point& point) {
    LView* view = GetPageView();
    if (!view) return;
    view->PortToLocalPoint(point);
    const Point offset = GetTreeLayout().GetHostOffset(this);
    point.v -= offset.v;
    point.h -= offset.h;
}

bool NodeFormElement::TakeFocus() {
    if (IsTarget()) return true;
    // Keys the control does not take go on to the page view.
    if (auto* page = dynamic_cast<LCommander*>(GetPageView()); page && GetSuperCommander() != page)
        SetSuperCommander(page);
    // False when the focus could not be moved; ClickTextField then leaves the editor alone.
    return SwitchTarget(this);
}

bool NodeFormElement::GetVisibleRect(Rect& portRect) {
    LView* view = GetPageView();
    return view && view->CalcPortFrameRect(portRect);
}

// False also for a control that is hidden or not laid out yet. The box is then not to be used, and
// callers give up.
bool NodeFormElement::GetContentBox(Rect& box) {
    const NodeLayoutBox* layout = GetLayoutObject();
    if (!layout || !layout->IsLayouted() || IsHidden()) return false;
    return GetTreeLayout().GetContentBox(this, box);
}

// Keeps the options in mTextOptions, from which RebuildTextField makes the next editor and
// DrawTextField learns about lines and passwords even when there is no editor.
void NodeFormElement::CreateTextField(bool singleLine, bool password, long maxLength) {
    mTextOptions.singleLine = singleLine;
    mTextOptions.password = password;
    mTextOptions.maxLength = SInt32(std::clamp<long>(maxLength, 0, 0x70000000));
    mTextOptions.readOnly = IsReadOnly() || IsDisabled();
    FormTextEditMaker* maker = GetFormTextEditMaker();
    // Without a maker no editor comes to be, and DrawTextField draws the value itself.
    if (!maker) return;
    LView* view = GetPageView();
    Rect frame{};
    if (view) view->CalcPortFrameRect(frame);
    // Out of sight until the control's first layout places it.
    const Rect text{-int32_t(mDefaultHeight), -int32_t(mDefaultWidth), 0, 0};
    mTextField = maker->Create(view, text, frame, mTextOptions, this);
    // A value a script gave before the field was made is the field's text.
    const std::optional<std::u16string>& initial = mCurrentValue ? mCurrentValue : mDefaultValue;
    if (mTextField && initial) mTextField->SetText(reinterpret_cast<const UniChar*>(initial->c_str()), 0);
}

// Replaces the editor with one made for the present flags. Text and focus are taken from the old
// editor first, since CreateTextField fills the new one from the stored value, which the second
// SetText then overwrites with what really stood in the field.
void NodeFormElement::RebuildTextField() {
    if (!mTextField) return;
    const bool focused = IsTarget();
    const std::u16string text = mTextField->GetText();
    mTextField.reset();
    CreateTextField(mTextOptions.singleLine, mTextOptions.password, mTextOptions.maxLength);
    if (!mTextField) return;
    mTextField->SetText(reinterpret_cast<const UniChar*>(text.c_str()), SInt32(text.size()));
    PlaceTextField(mTextField.get());
    if (focused) {
        mTextField->SetFocus(true);
        mTextField->Activate();
    }
}

// The style must not be null, as it is used without a test.
void NodeFormElement::ApplyTextBoxStyle(LayoutProperties* style) {
    const CSS2Color white = PresentationalStyle::ColorOf(RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    const CSS2Color grey = PresentationalStyle::ColorOf(RGBColor{0x7777, 0x7777, 0x7777});
    style->SetBackgroundColor(&white);
    PresentationalStyle::SetAllBorders(style, kCSSValueInset, PresentationalStyle::Pixels(1), grey);
    style->SetCursor(kCSSValueText);
}

void NodeFormElement::DrawSunkenField(const Rect& field) {
    if (field.right <= field.left || field.bottom <= field.top) return;
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF}, dark{0x6666, 0x6666, 0x6666}, light{0xB0B0, 0xB0B0, 0xB0B0};
    RGBForeColor(&white);
    PaintRect(&field);
    RGBForeColor(&dark);
    // QuickDraw's right and bottom edges lie just outside the rectangle, hence the - 1. The dark
    // strokes end in the top right corner and the light ones go on from the pen's place there,
    // which gives the sunken look.
    MoveTo(field.left, field.bottom - 1);
    LineTo(field.left, field.top);
    LineTo(field.right - 1, field.top);
    RGBForeColor(&light);
    LineTo(field.right - 1, field.bottom - 1);
    LineTo(field.left, field.bottom - 1);
}

Rect NodeFormElement::TextBox(const Rect& box) const {
    Rect text = box;
    // Text of several lines gives up the strip at the right that ScrollbarRect fills. The maximum
    // keeps a very narrow box from turning inside out.
    if (!mTextOptions.singleLine) text.right = std::max(text.left, text.right - kScrollbarRoom);
    return text;
}

// Three pixels of spacing go onto the font size: 14 for a size of 11.
long NodeFormElement::StaticLineHeight() { return ControlFontSize() + 3; }

// Turns both corners of the text's box into port coordinates for the editor. Nothing moves while
// the control has no content box; without a view the page coordinates serve as they are.
void NodeFormElement::PlaceTextField(FormTextEdit* field) {
    Rect box;
    if (!field || !GetContentBox(box)) return;
    box = TextBox(box);
    if (GetPageView()) {
        Point topLeft{box.top, box.left}, bottomRight{box.bottom, box.right};
        PageToPort(topLeft);
        PageToPort(bottomRight);
        box = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
    }
    field->SetBounds(box);
}

// Draws through the editor when there is one, otherwise line by line as labels. The content box is
// in page coordinates.
void NodeFormElement::DrawTextField(const Rect& content) {
    GrafPort* port = GetPort();
    if (!port) return;
    const Rect box = TextBox(content);
    if (!mTextField) {
        // Without an editor (a page drawn by a tool) the value shows as plain text, a line
        // of the control font a line of the text, a password as bullets.
        const UniChar* value = GetValue(nullptr);
        if (!value || !*value) return;
        std::u16string text(reinterpret_cast<const char16_t*>(value));
        if (mTextOptions.password) text.assign(text.size(), u'\u2022');
        const RGBColor black{0, 0, 0};
        const long lineHeight = StaticLineHeight();
        // A single line gets the whole height, in which the label is centred. Otherwise each
        // line's box is two pixels taller than the step to the next: with a line height of 14 they
        // run from 0 to 16, then from 14 to 30.
        Rect line{box.top, box.left, mTextOptions.singleLine ? box.bottom : int32_t(box.top + 2 + lineHeight),
                  box.right};
        // The test lets start equal the length, so text ending in a line break gets one last empty
        // piece and then leaves the loop.
        for (size_t start = 0; start <= text.size() && line.top < box.bottom;) {
            size_t end = mTextOptions.singleLine ? text.size() : text.find_first_of(u"\r\n", start);
            if (end == std::u16string::npos) end = text.size();
            const std::u16string piece = text.substr(start, end - start);
            DrawControlLabel(reinterpret_cast<const UniChar*>(piece.c_str()), black, line, box.left + 3, box);
            if (end >= text.size()) break;
            // CR LF is passed over as one break: in "a\r\nb" the first line ends at 1 and the next
            // starts at 3.
            start = end + (text[end] == u'\r' && end + 1 < text.size() && text[end + 1] == u'\n' ? 2 : 1);
            OffsetRect(&line, 0, int32_t(lineHeight));
        }
        return;
    }
    PlaceTextField(mTextField.get());
    // The editor draws at its place in the window's port coordinates; the page draws in view
    // coordinates. The origin moves by the difference, so the text lands in the control's box.
    Point where{box.top, box.left};
    PageToPort(where);
    // With the box at 10 in the page and the editor at 50 in the port, dh is 40. Moving the origin
    // by 40 puts port coordinate 50 where the page had 10.
    const int32_t dh = where.h - box.left, dv = where.v - box.top;
    const Rect bounds = port->PortRect();
    const Region savedClip = port->clipRgn;
    Region clip;
    clip.SetRect(box);
    SectRgn(&clip, &port->clipRgn, &clip);
    // The clip was cut to the box in page coordinates and has to shift with the origin, or it
    // would cover another place than the text.
    clip.Offset(dh, dv);
    port->clipRgn = clip;
    port->SetOrigin(bounds.left + dh, bounds.top + dv);
    mTextField->Draw(false);
    port->SetOrigin(bounds.left, bounds.top);
    port->clipRgn = savedClip;
}

// ---- Measuring ----

void NodeFormElement::GetControlLabelDimension(const UniChar* text, long& width, long& height) {
    // The height is the bare font size, and it is set even for a null or empty text, whose width
    // is 0.
    height = ControlFontSize();
    width = 0;
    if (!text || !*text) return;
    width = GetTreeLayout().MeasureStdText(text, UnicodeText::UniCharStringLength(text), ControlFontSize(),
                                           RGBColor{0, 0, 0}, nullptr, nullptr);
}

void NodeFormElement::DrawControlLabel(const UniChar* text, const RGBColor& color, const Rect& box, long x,
                                       const Rect& clip) {
    if (!text || !*text) return;
    const long length = UnicodeText::UniCharStringLength(text);
    long ascent = 0, height = 0;
    const long width = GetTreeLayout().MeasureStdText(text, length, ControlFontSize(), color, &ascent, &height);
    // A negative x asks for centring; a label wider than the box starts at its left edge.
    if (x < 0) x = box.left + std::max<long>(0, (box.right - box.left - width) / 2);
    // Centres the text's height and goes down by the ascent to the baseline: in a box 20 high,
    // with height 14 and ascent 11, that is 3 + 11 = 14 below the top. DrawStdText is given
    // neither text nor colour, so it depends on the MeasureStdText call just before it.
    GetTreeLayout().DrawStdText(clip, x, box.top + (box.bottom - box.top - height) / 2 + ascent, length);
}

// Measures a row of the digit 8 as long as the wanted columns, held between 1 and 255, and
// multiplies the height by the rows, at least one.
void NodeFormElement::CalcDefaultSizeByChars(long columns, long rows, long& width, long& height) {
    columns = std::clamp<long>(columns, 1, 255);
    const std::u16string eights(size_t(columns), u'8');
    GetControlLabelDimension(reinterpret_cast<const UniChar*>(eights.c_str()), width, height);
    int32_t viewWidth = 0, viewHeight = 0;
    GetTreeLayout().GetViewSize(this, viewWidth, viewHeight);
    // Only a control wider than the view is narrowed, by its CSS width. Measured at 600 in a view
    // of 400 it becomes 368 without a width or with auto, and 200 with 50%; with a width in
    // another unit it stays 600.
    if (viewWidth > 0 && width > viewWidth) {
        const LayoutProperties* style = GetLayoutPropertiesIfAny();
        const CSS2Unit* cssWidth = style ? style->GetWidth() : nullptr;
        if (!cssWidth || cssWidth->unit == kCSSUnitAuto)
            width = viewWidth - 32;
        else if (cssWidth->unit == kCSSUnitPercent)
            width = std::min<long>(width, long(viewWidth * double(cssWidth->value) / 100.0));
    }
    height *= std::max<long>(rows, 1);
}

// ---- Drawing ----

void NodeFormElement::DrawPushButton(const Rect& box, const UniChar* label, bool pressed) {
    Rect r = box;
    r.left += 2;
    r.right -= 2;
    if (r.right <= r.left) return;
    ThemeButtonDrawInfo info;
    // Being disabled or in an inactive window comes before being pressed. The label further down
    // turns grey only for a disabled button.
    info.state = IsDisabled() || !IsWindowActive() ? kThemeStateInactive
                 : pressed                          ? kThemeStatePressed
                                                    : kThemeStateActive;
    // The label is drawn here, not through the theme's callback: its 32-bit user data cannot
    // carry a pointer to the control.
    DrawThemeButton(&r, kThemePushButton, &info, nullptr, nullptr, nullptr, 0);
    const RGBColor grey{0x8888, 0x8888, 0x8888}, black{0, 0, 0};
    // Four pixels wider on each side than the button, so that a label slightly larger than it is
    // not cut at the edge.
    const Rect clip{r.top - 4, r.left - 4, r.bottom + 4, r.right + 4};
    DrawControlLabel(label, IsDisabled() ? grey : black, r, -1, clip);
}

// ---- The control's scroll bar ----

Rect NodeFormElement::ScrollbarRect(const Rect& box) {
    // One pixel stays free at the top, bottom and right for the frame around the control.
    return Rect{box.top + 1, box.right - kScrollbarRoom, box.bottom - 1, box.right - 1};
}

void NodeFormElement::GetScrollInfo(const Rect& box, ThemeTrackDrawInfo& info) {
    const long total = GetTotalLineCount(), visible = GetVisibleLineCount(), first = GetFirstVisibleLine();
    info.bounds = ScrollbarRect(box);
    info.min = 0;
    info.max = SInt32(std::max<long>(total - visible, 0));
    info.value = SInt32(std::clamp<long>(first - 1, 0, info.max));
    info.viewSize = SInt32(std::max<long>(visible, 1));
    info.horizontal = false;
    info.enableState = IsDisabled() || !IsWindowActive() ? kThemeTrackInactive : kThemeTrackActive;
    // ScrollList leaves these codes in mPressedPart: 255 for the up arrow, 1 for the down arrow, 2
    // for the thumb.
    info.pressState = mPressedPart == 255 ? kThemeLeftOutsideArrowPressed
                      : mPressedPart == 1 ? kThemeRightOutsideArrowPressed
                      : mPressedPart == 2 ? kThemeThumbPressed
                                          : 0;
}

void NodeFormElement::DrawScrollbar(const Rect& box) {
    ThemeTrackDrawInfo info;
    GetScrollInfo(box, info);
    DrawThemeTrack(&info);
}

// Follows a press in the scroll bar until the mouse is released. False means the press hit no part
// of the bar and is still the caller's to handle; step is the number of lines an arrow moves.
bool NodeFormElement::ScrollList(const Rect& box, Point where, long step) {
    ThemeTrackDrawInfo info;
    GetScrollInfo(box, info);
    const ControlPartCode part = HitTestThemeTrack(&info, where);
    if (part == kControlNoPart) return false;
    const long total = GetTotalLineCount(), visible = GetVisibleLineCount();
    auto moveTo = [&](long line) {
        // The last possible top line still fills the box: 20 lines with 5 visible stop at 16. When
        // everything fits, the top line stays 1.
        line = std::clamp<long>(line, 1, std::max<long>(1, total - visible + 1));
        if (line != GetFirstVisibleLine()) SetFirstVisibleLine(line);
        Refresh(true);
    };
    const NodeRef self = NodeRef::For(this);
    LView* view = GetPageView();
    long delta = 0;
    switch (part) {
        case kControlUpButtonPart: mPressedPart = 255, delta = -step; break;
        case kControlDownButtonPart: mPressedPart = 1, delta = step; break;
        // A page moves one line less than is visible, so a line of the old page stays in sight: 4
        // for 5 visible lines. It is never less than one line, or the press would do nothing.
        case kControlPageUpPart: delta = visible <= 1 ? -1 : 1 - visible; break;
        case kControlPageDownPart: delta = visible < 2 ? 1 : visible - 1; break;
        default: mPressedPart = 2; break;
    }
    Point mouse = where;
    if (delta != 0) {
        moveTo(GetFirstVisibleLine() + delta);
        // The first repeat waits longer than the rest, so a short click moves a single step.
        UInt32 wait = ScrollTracking::kFirstRepeatDelay;
        while (view && self.Resolve() == this && ScrollTracking::StillDown(*view, wait, mouse)) {
            wait = 1;
            moveTo(GetFirstVisibleLine() + delta);
        }
    } else if (total > visible && view) {
        const Rect thumb = GetThemeTrackThumbBounds(&info);
        // What the thumb can travel is the track without the thumb itself and without the two
        // arrow buttons.
        const long travel =
            (info.bounds.bottom - info.bounds.top) - (thumb.bottom - thumb.top) - 2 * kThemeScrollBarWidth;
        const long start = GetFirstVisibleLine();
        Refresh(true);
        // The mouse comes in the view's coordinates, the press in the page's.
        const SInt32 pageTop = GetTreeLayout().GetHostOffset(this).v;
        // Each position is counted from the start of the drag, so rounding does not add up. With a
        // travel of 90 and 15 lines out of sight, 30 pixels down give 5 lines; moveTo keeps the
        // result in range.
        while (travel > 0 && self.Resolve() == this && ScrollTracking::StillDown(*view, 0, mouse))
            moveTo(start + long(double(mouse.v - pageTop - where.v) * double(total - visible) / double(travel)));
    }
    // Scrolling or tracking may have ended with the control gone. The press was used all the same,
    // but no member may be touched.
    if (self.Resolve() != this) return true;
    mPressedPart = 0;
    Refresh(true);
    return true;
}

// ---- Clicks ----

bool NodeFormElement::ClickSelf(const SMouseDownEvent& event) {
    // A click with Control is declined, so the caller can do something else with it. A disabled
    // control, on the other hand, uses its click up and does nothing.
    if (event.macEvent.modifiers & controlKey) return false;
    if (IsDisabled()) return true;
    mControlFlags &= uint8_t(~kControlMixed);
    Rect box;
    if (!GetContentBox(box)) return true;
    // The page's mouse handling has followed the button already: the click counts where it
    // was pressed.
    if (!CanBeTarget()) TakeFocus();
    const NodeRef self = NodeRef::For(this);
    auto gone = [&] { return self.Resolve() != this; };
    // A click the program made performs the action alone.
    if (event.macEvent.what == kProgramClick) {
        // ClickInside takes a place within the content box: a press at 14 in a box starting at 10
        // is passed on as 4.
        ClickInside(event.whereLocal.h - box.left, event.whereLocal.v - box.top);
        return true;
    }
    // Follow the pressed mouse: the control looks pressed while the pointer is over it.
    Point release = event.whereLocal;
    bool moved = false;
    LView* view = GetPageView();
    LWindow* window = view ? view->GetWindow() : nullptr;
    // Only a real press in a window is followed. Otherwise the release stays at the place of the
    // press and moved stays false, so the action further down still takes place.
    if (event.macEvent.what == mouseDown && window) {
        mPressedPart = 1;
        Refresh(true);
        Point port = UEventLoop::TrackMouse(*window, event.wherePort, [&](Point where) {
            if (gone()) return;
            PortToPage(where);
            const uint8_t part = ::PtInRect(where, &box) ? 1 : 0;
            // Redraws only when the pointer crosses the edge, not at every move.
            if (part != mPressedPart) {
                mPressedPart = part;
                Refresh(true);
            }
        });
        if (gone()) return true;
        // Compared before the conversion, while both points are still in port coordinates.
        moved = !(port == event.wherePort);
        PortToPage(port);
        release = port;
    }
    const bool inside = ::PtInRect(release, &box);
    // Ends a click whose control is still there by taking the pressed look away; true in either
    // case, as the click was used.
    auto finish = [&] {
        if (gone()) return true;
        mPressedPart = 0;
        Refresh(true);
        return true;
    };

    RunHandler(kAttrOnmousedown, &event.macEvent);
    if (gone()) return true;
    const bool pushButton = mControlType == kTypeSubmit || mControlType == kTypeReset || mControlType == kTypeButton;
    // Sliding off a push button before letting go calls the click off: onmousedown has run, but
    // onclick and the action do not.
    if (moved && !inside && pushButton) return finish();
    // The onclick handler sees the state the click would give.
    const bool noted = IsChecked();
    // A click always turns a radio button on, while other controls show the opposite of their
    // present state.
    ShowClickState(mControlType == kTypeRadio || !noted);
    const long answer = RunHandler(kAttrOnclick, &event.macEvent);
    if (gone()) return true;
    // The shown state was for the handler only. It goes back before the answer is looked at, so a
    // refused click leaves no trace and ClickInside makes the change from the true state.
    ShowClickState(noted);
    if (answer == 0 || answer == 3) return finish();
    // A mouse that never moved counts even when its place lies outside the content box; one that
    // moved must be let go inside.
    if (inside || !moved) {
        ClickInside(release.h - box.left, release.v - box.top);
        if (gone()) return true;
    }
    RunHandler(kAttrOnmouseup, &event.macEvent);
    return finish();
}

bool NodeFormElement::ClickTextField(const SMouseDownEvent& event) {
    // A kiosk's visitor may have no keyboard: a click into the field that has the focus opens
    // the on-screen keyboard on a copy of its value (a password's is never shown: it starts
    // empty), and OK stores what was typed.
    if (mTextField && IsTarget()) {
        const UniChar* value = IsPasswordField() ? nullptr : GetValue(nullptr);
        std::u16string text = value != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(value)) : u"";
        switch (GetLoadServices().KioskKeyboard(text)) {
            // Without an on-screen keyboard the click goes on as an ordinary one.
            case LoadServices::KeyboardAnswer::NotShown: break;
            case LoadServices::KeyboardAnswer::Cancelled: return true;
            case LoadServices::KeyboardAnswer::Edited:
                SetValue(reinterpret_cast<const UniChar*>(text.c_str()));
                // SetValue has made its own copy; this one may hold a password and is overwritten
                // before its memory is given back.
                std::fill(text.begin(), text.end(), u'\0');
                return true;
        }
    }
    const NodeRef self = NodeRef::For(this);
    RunHandler(kAttrOnmousedown, &event.macEvent);
    if (self.Resolve() != this) return true;
    const long answer = RunHandler(kAttrOnclick, &event.macEvent);
    // The focus comes before the click is passed on, so the editor has been placed and activated
    // when it sets the insertion point. A handler may also have removed the editor, hence the test
    // of mTextField here.
    if (self.Resolve() != this || answer == 0 || !mTextField || !TakeFocus()) return true;
    {
        // The inner scope ends before onmouseup, so the port and its origin are back in place when
        // the page's handler runs.
        StEditorDrawing focus;
        mTextField->ProcessMouseClick(event.macEvent);
    }
    if (self.Resolve() == this) RunHandler(kAttrOnmouseup, &event.macEvent);
    return true;
}

long NodeFormElement::RunHandler(int16_t eventID, const EventRecord* event) {
    ElementDocument* page = ElementDocumentOf(this);
    // Callers take 0 and 3 as refusals, so the 4 given without a page lets the event go on.
    return page ? page->RunEventHandler(this, eventID, event) : 4;
}
