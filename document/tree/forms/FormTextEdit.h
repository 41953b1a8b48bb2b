#pragma once

// FormTextEdit: the editable text of a text field or text area as the form controls see it.
// The editor itself belongs to the browser (it needs a window, the text engine and the
// clipboard): the application installs a maker at start-up (SetFormTextEditMaker), tests
// below the browser install a fake. Without a maker a text control has no editable text: it
// keeps its value, draws it and takes no keys.
//
// Rectangles are in the port coordinates of the page view's window.

#include "platform/toolbox/Events.h"
#include "platform/toolbox/Types.h"
#include "platform/views/LDragAndDrop.h"

#include <memory>
#include <string>

class LView;

// What the editor asks of the control it edits for.
class FormTextEditOwner {
public:
    virtual ~FormTextEditOwner();
    // The user changed the text.
    virtual void ContentChanged(bool changed) = 0;
    virtual void RefreshControl() = 0;
    // The page's keydown and keypress handlers (false: the key is refused), and its keyup.
    virtual bool ProcessKeyEventStart(const EventRecord& event) = 0;
    virtual void ProcessKeyEventEnd(const EventRecord& event) = 0;
    // The user selected text where nothing was selected: the page's onselect.
    virtual void FireSelectEvent() = 0;
    // The part of the page view that shows the page; false without a page view.
    virtual bool GetVisibleRect(Rect& portRect) = 0;
    // Control and a key typed in the text: the page's access key of that character.
    virtual void HandleAccessKey(UniChar key) = 0;
};

struct FormTextEditOptions {
    bool readOnly = false;
    bool singleLine = true;
    bool password = false;
    SInt32 maxLength = 0x70000000;
};

class FormTextEdit {
public:
    virtual ~FormTextEdit();

    // A drag over the text (the mouse at a point of the screen): the caret shows where a drop
    // would go; EndDropTracking when the drag leaves without dropping here.
    virtual void TrackDrop(Point global) { (void)global; }
    virtual void EndDropTracking() {}
    // Inserts the item's text where the mouse is; false when nothing was inserted.
    virtual bool ReceiveDrop(LDragTask& drag, ItemReference item) {
        (void)drag, (void)item;
        return false;
    }

    // The whole text; line breaks are carriage returns.
    virtual std::u16string GetText() const = 0;
    // Replaces the text (within the maximum length); line feeds become carriage returns.
    virtual void SetText(const UniChar* text, SInt32 length) = 0;
    virtual SInt32 GetLength() const = 0;

    virtual void SetBounds(const Rect& portRect) = 0;
    virtual void Draw(bool printing) = 0;
    virtual void SetFocus(bool focus) = 0;
    virtual void Activate() = 0;
    virtual void Deactivate() = 0;
    // Caret blinking.
    virtual void Idle() = 0;

    // A key or a click given to the text; ProcessKeyPress answers whether it took the key.
    virtual bool ProcessKeyPress(const EventRecord& event) = 0;
    virtual void ProcessMouseClick(const EventRecord& event) = 0;

    virtual void Undo() = 0;
    virtual void Cut() = 0;
    virtual void Copy() = 0;
    virtual void Paste() = 0;
    virtual void Clear() = 0;
    virtual void SelectAll() = 0;
    virtual bool CanUndo() const = 0;
    virtual bool CanPaste() const = 0;
    virtual bool HasSelection() const = 0;

    // A text area's vertical scrolling: its lines (as broken to the box's width), their
    // height in pixels, how many pixels of the text are scrolled above the box, and a scroll
    // by pixels (down when positive), kept between the top and the last line's showing.
    virtual SInt32 CountLines() const = 0;
    virtual SInt32 LineHeight() const = 0;
    virtual SInt32 GetScrollOffset() const = 0;
    virtual void ScrollVertical(SInt32 pixels) = 0;
};

class FormTextEditMaker {
public:
    virtual ~FormTextEditMaker();
    // A new editor in the view's window over `text`, clipped to `frame` (the view's frame),
    //; null when none can be made.
    virtual std::unique_ptr<FormTextEdit> Create(LView* view, const Rect& text, const Rect& frame,
                                                 const FormTextEditOptions& options, FormTextEditOwner* owner) = 0;
};

// The installed maker; null when none is installed.
FormTextEditMaker* GetFormTextEditMaker();
// Installs a maker (not owned); null removes it.
void SetFormTextEditMaker(FormTextEditMaker* maker);
