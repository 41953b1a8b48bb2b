#pragma once

// Files that hold what only their user may read (a traffic log with its addresses and
// headers): readable and writable by the owner alone.

#include "platform/files/FSSpec.h"

// Gives the file mode 0600 (an alias: its target); the platform error when it cannot.
[[nodiscard]] OSErr FSpMakePrivate(const FSSpec& inSpec);
