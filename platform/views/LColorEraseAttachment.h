#pragma once

// An attachment that erases its pane's frame before the pane draws: the background colour
// fills the frame, and the foreground colour is left set for the pane's own drawing.

#include "platform/framework/LAttachment.h"
#include "platform/toolbox/Types.h"

class LColorEraseAttachment : public LAttachment {
public:
    LColorEraseAttachment(const RGBColor& inForeColor, const RGBColor& inBackColor, bool inExecuteHost = true);

    const RGBColor& GetForeColor() const { return mForeColor; }
    const RGBColor& GetBackColor() const { return mBackColor; }

protected:
    // ioParam: the pane's frame in local coordinates.
    void ExecuteSelf(MessageT inMessage, void* ioParam) override;

    RGBColor mForeColor;
    RGBColor mBackColor;
};
