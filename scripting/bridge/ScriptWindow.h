#pragma once

// The answers of the window world's messages: the window (name, status, opening and closing,
// position, size, scrolling, its frames), the navigator's identity, the screen, the location
// and history of a document and the script timers. The bridge routes each message here
// (scripting/bridge/ScriptBridge.cpp) once its one gate has let it through: a script of the
// document's own origin, or one of another origin for the few messages of the cross-origin
// table (zeph/host/ZephCrossOrigin.def).

#include "platform/toolbox/Types.h"

#include <cstdint>
#include <string>

class CURL;
class Document;
class Zeph;

namespace ScriptWindow {

// The window, the navigator, the frames, the location, the history and the timers. True when
// answered.
bool ProcessMessage(Document& document, MessageT message, void* data);
// The program's answers: the screen's values and the plug-in lists (asked by the shared engine).
bool ProcessGlobal(MessageT message, void* data);
// The plug-in and MIME-type lists of navigator.
bool ProcessPlugins(MessageT message, void* data);

// Writes one part of an address as location's part members do (message 80037 hash, 80038
// host, 80039 hostname, 80040 pathname, 80041 port, 80042 protocol, 80043 search).
void SetAddressPart(CURL& url, int32_t partMessage, const std::string& value);

// The user-agent text the document's requests carry, as scripts see it.
std::string UserAgentOf(Document& document);

}  // namespace ScriptWindow
