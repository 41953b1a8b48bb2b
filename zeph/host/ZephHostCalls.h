#pragma once

// What the calls of the host objects (window, location, history, document...) share when they
// read their arguments and end.

#include "zeph/ZephErrors.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephTypeString.h"

#include <cstdint>

namespace ZephHostCalls {

// The string of an argument; null after a conversion error (pending on the engine).
inline ZephTypeString* stringOf(ZephList* arguments, int32_t index) {
    ZephTypeString* text = arguments->getValue(index)->ToString();
    return ZephErrors::isError() ? nullptr : text;
}

// A call's end: undefined, or null while an error is pending.
inline ZephValue done() { return ZephErrors::isError() ? ZephValue() : ZephGlobals::globalUndefined; }

// The index a property name stands for; -1 for a name that is no index.
inline int64_t indexOf(const char* name) {
    uint32_t index = 0;
    return ZephProperty::ParseArrayIndex(name, &index) ? int64_t(index) : -1;
}

}  // namespace ZephHostCalls
