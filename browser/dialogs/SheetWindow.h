#pragma once

// A sheet: a dialog that belongs to one window and blocks only that window's work, while the
// event loop and every other window go on. It is made from a window view resource (class
// "Shee"), is shown over the top of its parent, ends with OK (900) or Cancel (901) from its
// buttons 1 and 2 or from the keys (Return and Enter for OK, Escape and Command-period for
// Cancel), and then tells its listeners msg_SheetEnded (45000) with its user value. Other
// controls of the sheet report through msg_SheetControl (45001) and leave it open. The owner
// deletes the sheet afterwards, never inside the notification.

#include <set>

#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/views/LDialogBox.h"

class SheetWindow : public LDialogBox, public LBroadcaster, public LListener {
public:
    static constexpr MessageT msg_Ended = 45000;    // ioParam: const SInt32* (the user value)
    static constexpr MessageT msg_Control = 45001;  // ioParam: const MessageT* (the control's message)

    SheetWindow(const Rect& inBounds, const std::string& inTitle, UInt32 inAttributes, LCommander* inSuper);
    ~SheetWindow() override;
    static LPane* CreateFromData(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // The sheet of view resource inResID, hidden, for inParent (null: a free-standing one); a
    // parent that listens hears the sheet. Null for a negative id, a resource that cannot be
    // made or one that is not a sheet.
    static SheetWindow* Create(SInt16 inResID, LWindow* inParent, SInt32 inUserValue);
    // Shows the sheet over the top of its parent, in front.
    void ShowSheet();
    // 900 or 901 once ended, 0 while open.
    MessageT GetResult() const { return mResult; }
    SInt32 GetUserValue() const { return mUserValue; }
    LWindow* GetParentWindow() const { return mParent; }
    // Tells the listeners that the sheet ended, then hides it.
    void Close();

    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    // The close box cancels.
    void AttemptClose() override;

    // Whether a window has a sheet open on it.
    static bool HasSheet(const LWindow* inWindow) { return sParents.count(inWindow) != 0; }

protected:
    void FinishCreateSelf() override;

private:
    void End(MessageT inResult);

    LWindow* mParent = nullptr;  // not owned
    SInt32 mUserValue = 0;
    MessageT mResult = 0;
    static std::multiset<const LWindow*> sParents;
};
