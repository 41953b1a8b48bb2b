#pragma once

// The mouse cursor, by resource number (the display shows its own shape for each).

#include "platform/toolbox/Types.h"

enum : SInt16 {
    kArrowCursor = 0,
    iBeamCursor = 1,
    crossCursor = 2,
    plusCursor = 3,
    watchCursor = 4,
    kHandCursor = 128,  // over links
    // Over a frame border that can be dragged: between two columns, between two rows.
    kResizeColumnsCursor = 170,
    kResizeRowsCursor = 171,
};

class UCursor {
public:
    static void SetArrow() { Set(kArrowCursor); }
    static void Set(SInt16 inCursorID);
    static SInt16 GetCurrent() { return sCurrent; }
    // The pointer hidden or shown again, whatever its shape.
    static void Hide();
    static void Show();

private:
    static SInt16 sCurrent;
};
