#pragma once

// What a page's scripts reach of a running plug-in: the scripting object of the plug-in an
// embed or object element shows (has it a method, call it). The plug-in side installs its
// answers once it has looked for plug-ins; without them a script finds no method on any
// plug-in. The script bridge reaches plug-ins only through here, after its own origin gate.

#include "platform/toolbox/Types.h"

class Document;

class PluginScripting {
public:
    virtual ~PluginScripting();

    // kZephMsgPluginHasMethod or kZephMsgPluginInvoke (data: the engine's plug-in call block)
    // for a plug-in of the document.
    virtual void Call(Document& document, MessageT message, void* data);
};

PluginScripting& GetPluginScripting();
// Installs the answers (null puts back the default: no plug-in answers); the caller keeps
// ownership.
void SetPluginScripting(PluginScripting* answers);
