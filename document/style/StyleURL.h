#pragma once

// How url() addresses in style sheets become absolute URLs: resolved against a base, non-ASCII
// characters taken as UTF-8. Returns the absolute URL text; empty when it cannot be built.

#include "platform/toolbox/Types.h"

#include <string>

std::string ResolveStyleURL(const char* base, const UniChar* address, long length);
