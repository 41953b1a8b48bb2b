#pragma once

// The document's side of the HTML objects: answers the messages of zeph/host/
// ZephHTMLMessages.h (HTML element members, collections, forms and their controls, select
// options, tables, images, element style and geometry, the document's title, cookie and
// addresses) from the tree, as DOM Core's answers do (scripting/bridge/ScriptDOM.h).

#include "platform/framework/LListener.h"

class Document;

namespace ScriptHTML {

// True when the message is one of the HTML group's (answered).
bool ProcessMessage(Document& document, MessageT message, void* data);

}  // namespace ScriptHTML
