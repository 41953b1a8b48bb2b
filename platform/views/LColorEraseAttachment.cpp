/*
 * On each draw or print message, sets both port colours and erases the frame passed in; neither
 * colour is put back, so drawing that follows in the same port inherits them.
 */
#include "platform/views/LColorEraseAttachment.h"

#include "platform/graphics/QuickDraw.h"
#include "platform/views/LPane.h"

LColorEraseAttachment::LColorEraseAttachment(const RGBColor& inForeColor, const RGBColor& inBackColor,
                                             bool inExecuteHost)
    : LAttachment(msg_DrawOrPrint, inExecuteHost), mForeColor(inForeColor), mBackColor(inBackColor) {}

void LColorEraseAttachment::ExecuteSelf(MessageT, void* ioParam) {
    const auto* frame = static_cast<const Rect*>(ioParam);
    if (!frame) return;
    RGBForeColor(&mForeColor);
    RGBBackColor(&mBackColor);
    EraseRect(frame);
}
