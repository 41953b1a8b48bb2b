#pragma once

// DocumentParser: the markup parser. So far this holds its character-reference resolution,
// which is usable without a parser object (the tokenizer, the download manager and the
// bookmark store all resolve references).

#include "platform/toolbox/Types.h"

// One named character reference.
struct HTMLEntity {
    const char* name;     // ASCII
    uint16_t codePoint;
};

class DocumentParser {
public:
    // The named references, sorted by name in byte order (HTMLEntities.def).
    static const HTMLEntity* const Entity;
    static const long EntityCount;

    // Report codes of ResolveEntity.
    enum : short {
        kEntityReportNone = 0,
        kEntityReportUnknown = 2,     // unknown name, or a numeric reference in 128-159
        kEntityReportNoSemicolon = 3,
    };
    enum : unsigned char { kEntityModeText = 0, kEntityModeAttribute = 1 };

    // Resolves the reference that starts at text (the characters after "&"; available of them
    // may be read). Returns how many were consumed, the ";" included; 0 means the "&" is not
    // a reference and stays as written. codePoint receives the character to insert: a value
    // above U+FFFF goes in as a surrogate pair, and 0 means insert nothing (the soft hyphen,
    // which would otherwise end zero-terminated text). report is set only when there is
    // something to report.
    static long ResolveEntity(const char* text, long available, unsigned long& codePoint,
                              unsigned char mode, short& report);
    static long ResolveEntity(const UniChar* text, long available, unsigned long& codePoint,
                              unsigned char mode, short& report);
};
