#include "platform/toolbox/PString.h"

#include <algorithm>
#include <cstring>

size_t FitUTF8(std::string_view inText, size_t inMaxBytes) {
    if (inText.size() <= inMaxBytes) return inText.size();
    size_t end = inMaxBytes;
    // Step back over continuation bytes (10xxxxxx) to the start of the cut character.
    while (end > 0 && (static_cast<unsigned char>(inText[end]) & 0xC0) == 0x80) --end;
    return end;
}

void SetPString(StringPtr outString, std::string_view inText, size_t inCapacity) {
    const size_t length = FitUTF8(inText, std::min<size_t>(inCapacity, 255));
    outString[0] = static_cast<unsigned char>(length);
    std::memcpy(outString + 1, inText.data(), length);
}
