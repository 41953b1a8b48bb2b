#include "platform/views/UCursor.h"

#include "platform/display/Display.h"

SInt16 UCursor::sCurrent = kArrowCursor;

void UCursor::Set(SInt16 inCursorID) {
    // The display is asked only on a change: setting the cursor happens on every mouse move.
    if (inCursorID == sCurrent) return;
    sCurrent = inCursorID;
    GetDisplay().SetCursorShape(inCursorID);
}

void UCursor::Hide() { GetDisplay().ShowCursor(false); }

void UCursor::Show() { GetDisplay().ShowCursor(true); }
