#pragma once

// The program's single-line text field (class id "DDed"): the platform field with its own
// keys for moving and extending the selection, a contextual menu (menu 138), dragging its
// selected text out, taking dropped text and files, and message 50001 when the user changes
// the text. The user constant chooses: 1 takes dropped text as an address (completed as a
// typed URL), 2 draws no focus ring.
//
// CPassWdField (class id "PWed") keeps the typed text out of sight: the field shows one
// bullet per character, the real text is kept apart, it is never copied, cut or dragged
// out, and typing or deleting only happens at its end (or over the whole text).

#include "browser/controls/CDragAndDrop.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/views/LEditField.h"

inline constexpr MessageT msg_EditFieldChanged = 50001;  // ioParam: the pane id itself
inline constexpr CommandT cmd_AcceptIDNHost = 11111;
inline constexpr SInt16 kEditFieldContextMenu = 138;

class CEditField : public LEditField, public CDragAndDrop, public LBroadcaster {
public:
    CEditField(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inText, SInt32 inMaxChars,
               LCommander* inSuper);
    ~CEditField() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void SetDescriptor(const std::string& inText) override;
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) override;

    // Drop area.
    void HiliteDropArea(DragReference inDrag) override { CDragAndDrop::HiliteDropArea(inDrag, true); }
    void UnhiliteDropArea(DragReference inDrag) override { CDragAndDrop::UnhiliteDropArea(inDrag, true); }
    bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem) override;
    void ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem,
                         Rect& inItemBounds) override;

    // The contextual menu; with inWithText the field's text goes with it.
    virtual void DoContext(const SMouseDownEvent& inMouseDown, bool inWithText);
    // Whether a local point lies over the selected text (only across).
    virtual bool InsideSelection(Point inLocal);
    bool IsOwnDrag() const { return mOwnDrag; }

    // The field's word steps: letters and digits against everything else.
    static SInt32 WordStepBack(const std::u16string& inText, SInt32 inStart);
    static SInt32 WordStepForward(const std::u16string& inText, SInt32 inEnd);

protected:
    void UserChangedText() override;
    void DrawSelf() override;
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    void FinishCreateSelf() override;
    // Applies a new selection as the field's own keys do.
    void Select(SInt32 inStart, SInt32 inEnd);
    void DragSelectedText(const SMouseDownEvent& inMouseDown);

    bool mOwnDrag = false;
};

class CPassWdField : public CEditField {
public:
    static constexpr char16_t kMaskChar = u'\u2022';
    static constexpr SInt32 kMaxPasswordLength = 255;

    CPassWdField(PaneIDT inID, const Rect& inFrame, LView* inSuperView, SInt32 inMaxChars, LCommander* inSuper);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    std::string GetDescriptor() const override;
    void SetDescriptor(const std::string& inText) override;
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    bool ObeyCommand(CommandT inCommand, void* ioParam = nullptr) override;
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) override;
    bool ItemIsAcceptable(DragReference inDrag, ItemReference inItem) override;
    // A composition would be drawn in the clear: a password takes only committed text.
    bool HandleInputArea(std::u16string_view, SInt32) override { return true; }
    void ReceiveDragItem(DragReference inDrag, DragAttributes inAttributes, ItemReference inItem,
                         Rect& inItemBounds) override;

protected:
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;

private:
    void SetReal(std::u16string inText);
    // The delete key's rule: only at the end, or the whole text.
    void DeleteKey();

    std::u16string mReal;
};
