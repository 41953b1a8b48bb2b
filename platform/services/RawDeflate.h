#pragma once

// Raw deflate streams (no zlib or gzip header), for stores that keep data packed: the saved
// form contents. The highest compression level is used, as the packed block is small and
// written rarely.

#include "platform/toolbox/Types.h"

#include <string>
#include <string_view>

// Packs data; false when the compressor fails (out is then empty).
[[nodiscard]] bool RawDeflate(std::string_view data, std::string& out);

// Unpacks at most inMaxBytes. Answers true when the stream ended within the data and the
// limit; false for a damaged or cut stream, with whatever could be unpacked before the fault
// left in out.
[[nodiscard]] bool RawInflate(std::string_view data, size_t inMaxBytes, std::string& out);
