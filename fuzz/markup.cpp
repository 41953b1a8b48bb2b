// The markup tokenizer and tree construction, with the cascade of every element as it is made.
// The first byte chooses how the page is served: its type (HTML, XHTML, XML, plain text) and
// its charset (sniffed from the bytes as a load does, or one that a server could name).

#include "fuzz/MarkupFuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    static const ElementType kTypes[] = {kElementTypeHTML, kElementTypeXHTML, kElementTypeXML, kElementTypeText};
    static const char* const kCharsets[] = {nullptr,       "UTF-8",  "windows-1252", "Shift_JIS",
                                            "ISO-2022-JP", "UTF-16", "EUC-KR",       "x-mac-roman"};
    const ElementType type = kTypes[data[0] & 3];
    const char* charset = kCharsets[(data[0] >> 2) & 7];
    fuzz::MarkupDocument document;
    fuzz::ParseMarkup(document, reinterpret_cast<const char*>(data + 1), size - 1, type, charset);
    return 0;
}
