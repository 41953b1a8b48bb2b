#pragma once

// The engine's questions that need no document and no window, answered the same way wherever
// an engine runs (pages, the script shell, the fuzz target): resource texts (error and warning
// texts among them), text in the system encoding (UTF-8) made UTF-16, and the case of units
// beyond Latin-1.

#include "platform/framework/LListener.h"
#include "platform/toolbox/Types.h"

// True when the message is one of these questions and was answered.
bool ProcessZephMessageHelper(MessageT message, void* data);

// The listener of an engine that runs without the browser (the script shell, the fuzz
// target): it answers these questions and no other. Left unanswered, the slow-script
// question keeps its preset answer, so a run past its time limit stops.
class ScriptHelperListener : public LListener {
public:
    void ListenToMessage(MessageT message, void* data) override { ProcessZephMessageHelper(message, data); }
};
