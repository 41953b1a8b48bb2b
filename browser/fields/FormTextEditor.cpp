/*
 * Lets the document's form controls use MLTextEdit through the FormTextEdit interface. An adapter
 * stands between the two: calls from the control go down to the editor it holds, and the editor's
 * callbacks go up to the control or are answered from the page view. A maker creates one adapter
 * per request, and InstallFormTextEditor registers or removes that maker. The adapter's own
 * changing state concerns drops alone: it remembers whether the text had the focus before a drag
 * came over it.
 */
#include "browser/fields/FormTextEditor.h"

#include "browser/fields/MLTextEdit.h"
#include "document/tree/forms/FormTextEdit.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"

namespace {

// An MLTextEdit working for a form control.
class FormTextEditor : public FormTextEdit, public MLTextEditOwner {
public:
    // The text rectangle becomes the editor's frame and the control's frame its first clip. No
    // horizontal scroll bar is asked for, and a vertical one only when the text may have several
    // lines.
    FormTextEditor(LWindow* inWindow, LView* inView, const Rect& inText, const Rect& inFrame,
                   const FormTextEditOptions& inOptions, FormTextEditOwner* inOwner)
        : mView(inView),
          mOwner(inOwner),
          mEdit(inWindow, inText, inFrame, inOptions.readOnly, false, !inOptions.singleLine, inOptions.singleLine,
                inOptions.password, inOptions.maxLength) {
        // The editor has no callbacks to this object until here, so its constructor cannot reach a
        // half-built adapter.
        mEdit.SetOwner(this);
    }

    // FormTextEdit
    void TrackDrop(Point inGlobal) override {
        // Only the first call of a drag records the focus: InsideDropArea gives the text the
        // focus, so a later call would record that instead.
        if (!mTrackingDrop) mFocusBeforeDrop = mEdit.HasFocus();
        mTrackingDrop = true;
        mEdit.InsideDropArea(inGlobal);
    }
    void EndDropTracking() override {
        if (mTrackingDrop && !mFocusBeforeDrop) mEdit.SetFocus(false);
        mTrackingDrop = false;
    }
    bool ReceiveDrop(LDragTask& inDrag, ItemReference inItem) override {
        // Clearing the flag first makes a following EndDropTracking do nothing, so the text keeps
        // the focus that tracking gave it.
        mTrackingDrop = false;
        return mEdit.ReceiveDragItem(&inDrag, inDrag.GetAttributes(), inItem, inDrag.GetItemBounds(inItem));
    }
    std::u16string GetText() const override { return mEdit.GetText(); }
    // Drawing is suppressed, so a text set from outside calls neither Refresh nor ContentChanged;
    // redrawing is left to the caller.
    void SetText(const UniChar* inText, SInt32 inLength) override { mEdit.SetText(inText, inLength, true); }
    SInt32 GetLength() const override { return mEdit.GetLength(); }
    void SetBounds(const Rect& inPortRect) override { mEdit.SetBounds(inPortRect); }
    void Draw(bool inPrinting) override { mEdit.Draw(inPrinting); }
    void SetFocus(bool inFocus) override { mEdit.SetFocus(inFocus); }
    void Activate() override { mEdit.Activate(); }
    void Deactivate() override { mEdit.Deactivate(); }
    void Idle() override { mEdit.Idle(); }
    bool ProcessKeyPress(const EventRecord& inEvent) override { return mEdit.ProcessKeyPress(inEvent); }
    void ProcessMouseClick(const EventRecord& inEvent) override { mEdit.ProcessMouseClick(inEvent); }
    void Undo() override { mEdit.Undo(); }
    void Cut() override { mEdit.Cut(); }
    void Copy() override { mEdit.Copy(); }
    void Paste() override { mEdit.Paste(); }
    void Clear() override { mEdit.Clear(); }
    void SelectAll() override { mEdit.SelectionAll(); }
    bool CanUndo() const override { return mEdit.CanUndo(); }
    bool CanPaste() const override { return mEdit.CanPaste(); }
    bool HasSelection() const override { return mEdit.HasSelection(); }
    SInt32 CountLines() const override { return mEdit.CountLines(); }
    SInt32 LineHeight() const override { return mEdit.LineHeight(); }
    SInt32 GetScrollOffset() const override { return mEdit.GetScrollOffset(); }
    void ScrollVertical(SInt32 inPixels) override { mEdit.ScrollVertical(inPixels); }

    // MLTextEditOwner
    void ContentChanged(bool inChanged) override { mOwner->ContentChanged(inChanged); }
    void Refresh(bool) override { mOwner->RefreshControl(); }
    bool ProcessKeyEventStart(const EventRecord& inEvent) override { return mOwner->ProcessKeyEventStart(inEvent); }
    void ProcessKeyEventEnd(const EventRecord& inEvent) override { mOwner->ProcessKeyEventEnd(inEvent); }
    void FireSelectEvent() override { mOwner->FireSelectEvent(); }
    // The page's access key, for the page to act on once this key is done with.
    void HandleAccessKey(char16_t inKey) override { mOwner->HandleAccessKey(UniChar(inKey)); }
    bool GetVisibleRect(Rect& outPortRect) override { return mOwner->GetVisibleRect(outPortRect); }
    // On false, MLTextEdit::SetBounds keeps the clip it has.
    bool GetViewPortFrame(Rect& outPortRect) override { return mView && mView->CalcPortFrameRect(outPortRect); }
    void SetDragSource(bool) override {}

private:
    LView* mView;               // not owned: the page view
    FormTextEditOwner* mOwner;  // not owned: the control owns this editor
    MLTextEdit mEdit;
    // While a drag is over the text its caret shows; the focus it had comes back after.
    bool mTrackingDrop = false;
    bool mFocusBeforeDrop = false;
};

class FormTextEditorMaker : public FormTextEditMaker {
public:
    std::unique_ptr<FormTextEdit> Create(LView* inView, const Rect& inText, const Rect& inFrame,
                                         const FormTextEditOptions& inOptions, FormTextEditOwner* inOwner) override {
        LWindow* window = inView ? inView->GetWindow() : nullptr;
        // The editor needs the window for its port and mouse tracking, and the adapter calls its
        // owner without testing for null, so without either there is no editor and the caller gets
        // null.
        if (!window || !inOwner) return nullptr;
        return std::make_unique<FormTextEditor>(window, inView, inText, inFrame, inOptions, inOwner);
    }
};

// A static object, so the pointer given to SetFormTextEditMaker stays valid after
// InstallFormTextEditor returns.
FormTextEditorMaker sMaker;

}  // namespace

void InstallFormTextEditor(bool inInstall) { SetFormTextEditMaker(inInstall ? &sMaker : nullptr); }
