#pragma once

// The Java bridge in the program: its script objects plugged into every window engine, and the
// document's answers to the engine's Java requests. A page's scripts reach Java only when the
// page's settings allow it (the script setting "Java connection", off on a new profile, and
// Java applets shown); the VM starts then, once, and scripts reach the allowed classes alone
// (ZephJavaVM::isClassAllowed).

#include "platform/framework/LBroadcaster.h"

class Document;

class ScriptJava {
public:
    static void Install(bool on);
    // The document's Java group: 80100 (the environment, starting the VM), 80101.
    static bool ProcessMessage(Document& document, MessageT message, void* data);
    // Whether the document's settings let its scripts reach Java.
    static bool MayUseJava(Document& document);
};
