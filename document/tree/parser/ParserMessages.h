#pragma once

// The Parser's numbered messages to its listener (the document). None carries data.

#include "platform/toolbox/Types.h"

enum : MessageT {
    msg_ParseCreated = 70001,          // a page parse was made (never for fragments)
    msg_ParseFinished = 70002,         // the parse thread's run ended (once)
    msg_ParseContentStarted = 70004,   // the first element after visible content, or the end of the parse
    msg_ParseFramesetStarted = 70005,  // the first frameset element was inserted
    msg_ParseBodyMade = 70006,         // a body element was made (from a tag or implied by text)
    msg_ParseSuspendFailed = 70007,    // holding the parse thread failed; it was not held
    msg_ParseThreadRunning = 70008,    // the parse thread started running
    msg_ParseBodyTagHandled = 70009,   // a body start tag was handled
};
