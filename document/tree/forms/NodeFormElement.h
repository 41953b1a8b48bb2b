#pragma once

// NodeFormElement: the base of the form controls (input, select, textarea, button): an element
// that belongs to a form, is a replaced box sized by the control itself, can hold the keyboard
// focus (a commander under the page view) and gives its piece of the form's data.
//
// The controls draw themselves through the platform theme; the editable text of text fields
// and text areas is a FormTextEdit the browser makes (FormTextEdit.h).

#include "document/tree/NodeElement.h"
#include "document/tree/forms/FormTextEdit.h"
#include "platform/framework/LCommander.h"

#include <optional>
#include <string>
#include <string_view>

class GrafPort;
struct ThemeTrackDrawInfo;

// Restores the page's port and origin when an editor has drawn into its window.
class StEditorDrawing {
public:
    StEditorDrawing();
    ~StEditorDrawing();
    StEditorDrawing(const StEditorDrawing&) = delete;
    StEditorDrawing& operator=(const StEditorDrawing&) = delete;

private:
    GrafPort* mPort;
    Rect mBounds;
};

class NodeFormElement : public NodeElement, public LCommander, public FormTextEditOwner {
public:
    // The kinds of control (keyword ids of the type attribute).
    enum ControlType : uint16_t {
        kTypeButton = 28,
        kTypeCheckbox = 33,
        kTypeFile = 60,
        kTypeHidden = 79,
        kTypeImage = 87,
        kTypePassword = 112,
        kTypeRadio = 124,
        kTypeReset = 127,
        kTypeSubmit = 150,
        kTypeText = 154,
    };
    // Control flags.
    enum : uint8_t {
        kControlReadOnly = 1u << 0,
        kControlStateRead = 1u << 1,
        kControlAttributesRead = 1u << 2,
        kControlMixed = 1u << 3,
        kControlSubmitted = 1u << 4,
        kControlContentChanged = 1u << 5,
        kControlWindowInactive = 1u << 6,  // its window is behind another: drawn inactive
    };
    // How the form encodes its data: the first letter of the content type.
    enum : char { kMethodURLEncoded = 'a', kMethodMultipart = 'm', kMethodTextPlain = 't' };

    NodeFormElement(TreeDocument* document, int16_t tag, NodeForm* form);
    ~NodeFormElement() override;

    // ---- Node ----
    bool IsReplaced() override { return true; }
    bool IsFormElement() override { return true; }
    // The form given at creation, else the nearest form ancestor (remembered).
    NodeForm* GetForm() override;
    void SetForm(NodeForm* form) { mForm = form; }
    void ContentChanged(bool changed) override;
    void SetDisabled(bool disabled) override;
    void GetHTMLLayoutProperties() override;
    // Takes the control's starting state (value, check mark, tab index …) from its attributes,
    // once: at its first layout, or earlier when a script asks a control that is not laid out
    // (made by createElement or innerHTML) for its state.
    virtual void ReadState();
    void FinishRenderLayoutProperties() override;
    // The control's own size, measured when layout first asks after a style change (the font
    // size is known only once the style sheets have been applied).
    void GetIntrinsicDimensions(long& width, long& height, bool image) override;
    // A control stands on the baseline with its bottom.
    long GetTopToBaseline(bool first) override;
    bool ClickSelf(const SMouseDownEvent& event) override;

    // ---- The control ----
    uint16_t GetControlType() const { return mControlType; }
    bool IsDisabled() const { return HasFlag(kFlagDisabled); }
    bool IsReadOnly() const { return (mControlFlags & kControlReadOnly) != 0; }
    bool HasControlFlag(uint8_t flag) const { return (mControlFlags & flag) != 0; }
    // The page's window came to the front or went behind: the control is drawn active or
    // inactive, and a text with the keyboard focus shows or hides its caret.
    bool IsWindowActive() const { return !HasControlFlag(kControlWindowInactive); }
    void SetWindowActive(bool active);
    long GetTabIndex() const { return mTabIndex; }
    void GetDefaultSize(long& width, long& height) { GetIntrinsicDimensions(width, height, false); }

    // The value: the current one (user, script), else the default one from the markup; null
    // when neither exists. The option matters only to selects.
    virtual const UniChar* GetValue(Node* option);
    // Null makes the control show its default again.
    virtual void SetValue(const UniChar* value);
    // The text a push button shows.
    virtual const UniChar* GetLabel();
    // The action of a completed click, at a point relative to the content box.
    virtual void ClickInside(long x, long y);
    // The control's piece of the form data in the method's encoding (empty: the control takes
    // no part). A submit control takes part only when *submitter is null or itself, and then
    // sets it to itself; `last` asks a text field for its name alone (a search entry).
    virtual std::string GetSubmitData(NodeFormElement** submitter, long x, long y, char method, bool last);
    // Back to the state the markup gave.
    virtual void Reset();
    // Text controls: their editable text (null for other controls, and when no editor could
    // be made); they may hold the keyboard focus.
    FormTextEdit* GetTextField() const { return mTextField.get(); }
    bool CanBeTarget() { return GetTextField() != nullptr; }
    virtual bool IsChecked() { return false; }
    virtual void SetChecked(bool) {}
    // The kind of a click the program made (a script's click()), not the mouse.
    static constexpr EventKind kProgramClick = EventKind(-1);
    // The page's handler of an event for this control: 4 when none ran, 0 or 3 when it
    // cancelled the event.
    long RunHandler(int16_t eventID, const EventRecord* event = nullptr);
    // What the user typed or chose, kept in the page's back/forward entry and the saved form
    // contents, and given back to the control. Empty for controls that keep nothing (buttons,
    // file choosers, password fields: a password is never written to a session file).
    virtual std::u16string GetHistoryValue() { return {}; }
    virtual void SetHistoryValue(std::u16string_view) {}
    // A text control makes its editor anew on a change (the editor takes read-only only when
    // it is made), keeping its text.
    void SetReadOnly(bool readOnly);
    // Moves the keyboard focus to this control (a click, or a script's focus()); the keys it
    // does not take go on to the page view. False when it cannot take it.
    bool TakeFocus();
    // A script set (or removed) the value, readonly or disabled attribute after the control
    // read its state from them: the control takes the new state now. A new value is the
    // control's default (a reset comes back to it) and its value.
    void AttributeChanged(int16_t id);

    // ---- Pieces of the form data ----
    // The text in the submission charset: the form's accept-charset, else the page's charset.
    // URL encoding escapes it for a query; otherwise line breaks become CR LF.
    std::string EncodedSubmitData(const UniChar* text, long length, bool urlEncode);
    // One name/value piece (a null value: nothing after "="); image: the click point as two
    // pieces "name.x" and "name.y".
    std::string GetSubmitData(const UniChar* name, const UniChar* value, char method, bool image, long x, long y);
    // The separator between two pieces of a method.
    static const char* Separator(char method);
    // The boundary of multipart data, and the content type of each method.
    static const char* Boundary();

    // ---- FormTextEditOwner ----
    void RefreshControl() override { Refresh(false); }
    bool ProcessKeyEventStart(const EventRecord& event) override;
    void ProcessKeyEventEnd(const EventRecord& event) override;
    void FireSelectEvent() override;
    bool GetVisibleRect(Rect& portRect) override;
    void HandleAccessKey(UniChar key) override;

    // ---- Geometry ----
    // The content box in view coordinates (where the page draws and hit-tests); false before
    // layout placed the control.
    bool GetContentBox(Rect& box);

    // ---- Commander ----
    // Keys and the edit commands (undo to select all) go to the editable text; the rest, and
    // everything for controls without one, to the page.
    bool HandleKeyPress(const EventRecord& event) override;
    bool ObeyCommand(CommandT command, void* param) override;
    void FindCommandStatus(CommandT command, bool& enabled, bool& usesMark, UInt16& mark, Str255 name) override;

protected:
    // The editable text takes and gives up the focus with the control.
    void BeTarget() override;
    void DontBeTarget() override;
    // A key the editable text does not take: Return in a text field submits its form.
    virtual bool HandleSpecialKey(const EventRecord&) { return false; }
    // Password fields never give their text to the clipboard.
    virtual bool IsPasswordField() const { return false; }

    // Text controls: the editor over the content box (after layout) holding the default;
    // none is made without an installed maker.
    void CreateTextField(bool singleLine, bool password, long maxLength);
    // The editor anew with its text, for a change of the read-only or disabled state.
    void RebuildTextField();
    // Text boxes: white, a grey inset frame, the text cursor.
    static void ApplyTextBoxStyle(LayoutProperties* style);
    // A white field with a sunken edge.
    static void DrawSunkenField(const Rect& field);
    // The editor to the content box (a text area's less its scroll bar), in port coordinates.
    void PlaceTextField(FormTextEdit* field);
    // Where the text of a text control shows in its content box: a text area keeps the right
    // of its box for its scroll bar.
    Rect TextBox(const Rect& box) const;
    // The height of a line of a value drawn without an editor.
    static long StaticLineHeight();
    // Draws the editable text in the content box `box` (view coordinates, where the page draws)
    // of the current port, clipped to the box and to the port's clip, whatever port and origin
    // the page draws with (the window, a buffer).
    void DrawTextField(const Rect& box);
    // The page view the control is shown in; null without one.
    LView* GetPageView();
    // A point of the page (the field's document) to the page view's port and back: a page
    // nested in an iframe lies at its element's place in the view of the page around it.
    void PageToPort(Point& point);
    void PortToPage(Point& point);
    // Width and height of a label in the control font.
    static void GetControlLabelDimension(const UniChar* text, long& width, long& height);
    // Draws a label in the control font, in the colour, clipped, vertically centred in the
    // rectangle from x on (centred horizontally when x is below 0).
    static void DrawControlLabel(const UniChar* text, const RGBColor& color, const Rect& box, long x, const Rect& clip);
    // A text box of columns × rows "8" characters.
    void CalcDefaultSizeByChars(long columns, long rows, long& width, long& height);
    // Measures the control's default size (mDefaultWidth, mDefaultHeight); the base keeps it.
    virtual void ComputeDefaultSize() {}
    // Draws a push button with its label in the rectangle (the content box).
    void DrawPushButton(const Rect& box, const UniChar* label, bool pressed);

    // The control's own vertical scroll bar (list boxes): the lines are what the control
    // counts (rows of a list box), the first visible line counts from 1.
    virtual long GetTotalLineCount() { return 1; }
    virtual long GetVisibleLineCount() { return 1; }
    virtual long GetFirstVisibleLine() { return 1; }
    virtual void SetFirstVisibleLine(long) {}
    // Whether the bar shows: there are more lines than fit.
    bool HasScrollbar() { return GetTotalLineCount() > GetVisibleLineCount(); }
    // The bar along the right of the content box (view coordinates), and the room it takes.
    static Rect ScrollbarRect(const Rect& box);
    static constexpr int32_t kScrollbarRoom = 12;
    void GetScrollInfo(const Rect& box, ThemeTrackDrawInfo& info);
    void DrawScrollbar(const Rect& box);
    // A press in the bar at a point (view coordinates): an arrow moves by `step` lines at once,
    // then after 10 ticks once a tick while held; the track pages; the thumb follows the mouse.
    // False when the point is on no part of the bar.
    bool ScrollList(const Rect& box, Point where, long step);
    // The text of an attribute, null without it.
    const UniChar* AttributeText(int16_t id);
    bool AttributeBool(int16_t id);

    std::unique_ptr<FormTextEdit> mTextField;     // the editable text of a text control
    FormTextEditOptions mTextOptions;             // what it was made with
    std::optional<std::u16string> mCurrentValue;  // set by the user, a script or a reset to none
    std::optional<std::u16string> mDefaultValue;  // from the markup
    uint16_t mControlType = kTypeText;
    int16_t mDefaultWidth = 16;
    int16_t mDefaultHeight = 16;
    uint8_t mControlFlags = 0;
    uint8_t mPressedPart = 0;
    // A click into a text control: onmousedown and onclick (false keeps the focus away), the
    // click placed in the text, onmouseup.
    bool ClickTextField(const SMouseDownEvent& event);
    // How a check box or radio button looks while its onclick runs: checked or not, without
    // the click's action (its onchange, the radio group).
    virtual void ShowClickState(bool) {}
    bool mSizeStale = false;  // ComputeDefaultSize runs before the size is next used

private:
    NodeForm* mForm;  // the form the control belongs to; not owned (the form is an ancestor or named by id)
    long mTabIndex = 0;
};

// The charset a form's data is sent in: its accept-charset when that names one, else the
// page's, else ISO Latin 1.
std::string FormSubmitCharset(TreeDocument* inDocument, NodeForm* inForm);
