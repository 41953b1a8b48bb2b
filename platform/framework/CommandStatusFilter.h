#pragma once

// A filter that every command-status query meets first, at every commander of the chain, so
// that a command the filter refuses is disabled whichever commander would answer it (kiosk
// mode's command filter). It answers false when it decided the status itself (outEnabled
// set), true when the normal check goes on. Null: none.

#include "platform/toolbox/Types.h"

using CommandStatusFilter = bool (*)(CommandT inCommand, bool& outEnabled);
void SetCommandStatusFilter(CommandStatusFilter inFilter);
