#include "foundation/encodings/CJKTables.h"

CJKInverse::CJKInverse(const UniChar* table, long count) : mCells(new UInt16[65536]()) {
    // Backwards, so that where two cells hold one unit the first wins.
    for (long i = count - 1; i >= 0; --i) {
        if (table[i] != kNoCJKCharacter) {
            mCells[table[i]] = UInt16(i + 1);
        }
    }
}
