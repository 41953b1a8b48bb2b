#pragma once

// The document's answers to the XMLHttpRequest messages of its scripts (zeph/host/
// ZephHTTPMessages.h) against the requests it keeps (scripting/bridge/XMLHTTPRequest.h).

#include "platform/framework/LListener.h"

class Document;

namespace ScriptHTTP {

// True when the message is one of the group's (answered).
bool ProcessMessage(Document& document, MessageT message, void* data);
// The collector's marking: the script objects of requests under way, whose handlers are still
// to run even when the page's script no longer holds them.
void MarkRequests(Document& document);

}  // namespace ScriptHTTP
