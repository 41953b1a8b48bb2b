#pragma once

// Binary property lists ("bplist00"), read in-process: the object table is turned into the
// XML property-list text that the bookmark reader takes. Every offset, count and reference
// is checked against the data before it is used; nesting deeper than kMaxDepth or output
// larger than kMaxOutput is refused (a crafted file could otherwise share one array from
// many places and explode).

#include "platform/toolbox/Types.h"

#include <string>
#include <string_view>

class BinaryPropertyList {
public:
    static constexpr int kMaxDepth = 256;
    static constexpr size_t kMaxOutput = 64u << 20;

    // noErr with the XML text in out, or paramErr for data that is not a well-formed binary
    // property list (out then holds nothing useful).
    [[nodiscard]] static OSErr ToXML(std::string_view data, std::string& out);
};
