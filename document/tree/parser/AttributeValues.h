#pragma once

// AttributeValues: one attribute of a start tag as the tokenizer read it, handed to tree
// construction with the tag. The parser owns the copies; they live until AddTagNode returns.

#include "platform/toolbox/Types.h"

struct AttributeValues {
    UniChar* name = nullptr;  // UTF-16 copy of the name; owned by the parser
    long nameLength = 0;
    UniChar* value = nullptr;  // references resolved; null for a name without "=", "" for an empty value
    long valueLength = 0;      // a code point above U+FFFF counts as two units
    long column = 0;           // column at the end of the name, then where the value starts
};
