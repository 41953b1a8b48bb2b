#pragma once

// The numbered messages a Document broadcasts to its page view (and whoever else listens).

#include "platform/toolbox/Types.h"

enum : MessageT {
    msg_DocumentRemoved = 40000,        // Document*: the current page is being removed
    msg_DocumentAskSecure = 40001,      // UInt8*: the listener fills in the previous secure state
    msg_DocumentSecure = 40002,         // long*: 0 or 1
    msg_DocumentStatus = 40003,         // const char*: link under the mouse, a script's status (<= 250 bytes)
    msg_DocumentDefaultStatus = 40004,  // const char*: the default status text
    msg_DocumentStatusText = 40005,     // const char*: a status or progress text
    msg_DocumentLoadState = 40006,      // null; top-level pages only
    msg_DocumentURLChanged = 40007,     // null; top-level pages only
    msg_DocumentAskEncoding = 40008,    // SInt16*: the listener fills in the view's chosen encoding
    msg_DocumentBusy = 40009,           // long*: the new busy value
    msg_DocumentFormFocus = 40056,      // null
    msg_DocumentBlockedPopups = 40057,  // null
    msg_DocumentFeeds = 40058,          // null
};

// Sent by the page's files window when it closes.
enum : MessageT { msg_FilesWindowClosed = 23051 };
