#pragma once

// A single-line text field ("edit"): an editor of UTF-16 text (platform/text/TXNObject.h)
// in a pane, with a box, a focus ring while it is the target, the clipboard commands, undo
// and redo, and a limit on the number of characters (0: none). Typing beyond the limit
// beeps and inserts nothing; a paste that would pass it beeps and pastes nothing. Return,
// Enter, Tab and keys with the accelerator are passed up the commander chain.

#include <memory>
#include <string>

#include "platform/framework/LCommander.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LPane.h"

class TXNObject;
class ViewData;

class LEditField : public LPane, public LCommander, public LPeriodical {
public:
    LEditField(PaneIDT inID, const Rect& inFrame, LView* inSuperView, const std::string& inText, SInt32 inMaxChars,
               bool inHasBox, LCommander* inSuper);
    ~LEditField() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // The text as UTF-8, and as UTF-16.
    virtual std::string GetDescriptor() const;
    virtual void SetDescriptor(const std::string& inText);
    std::u16string GetText() const;
    void SetText(std::u16string_view inText);

    SInt32 GetMaxChars() const { return mMaxChars; }
    void SetMaxChars(SInt32 inMax) { mMaxChars = inMax; }
    bool HasBox() const { return mHasBox; }
    void SelectAll();
    TXNObject& GetTextEngine() { return *mEngine; }
    // True when replacing the selection with inCount more characters would pass the limit.
    bool TooManyCharacters(SInt32 inCount) const;

    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    bool HandleInputArea(std::u16string_view inComposition, SInt32 inCursor) override;
    bool ObeyCommand(CommandT inCommand, void* ioParam = nullptr) override;
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override;
    void SpendTime(const EventRecord& inMacEvent) override;
    void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) override;
    void ResizeFrameBy(SInt32 inWidthDelta, SInt32 inHeightDelta, ERedraw inRefresh) override;
    void MoveBy(SInt32 inHorizDelta, SInt32 inVertDelta, ERedraw inRefresh) override;

    // The characters a key event types (the display's text for it when it has one).
    static std::u16string TypedText(const EventRecord& inKeyEvent);

protected:
    // The user changed the text (typing, a paste, a cut, an undo).
    virtual void UserChangedText() {}
    void DrawSelf() override;
    virtual void DrawBox();
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
    void ActivateSelf() override;
    void DeactivateSelf() override;
    void BeTarget() override;
    void DontBeTarget() override;
    // The text's rectangle: the frame, inset by 3 with a box.
    virtual void AlignTextEditRects();
    // Places the caret or selection for a click and follows the mouse.
    void TrackTextClick(const SMouseDownEvent& inMouseDown);

    std::unique_ptr<TXNObject> mEngine;
    SInt32 mMaxChars;
    bool mHasBox;
};
