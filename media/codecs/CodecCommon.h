#pragma once

// Helpers the image codecs share: colour tables, the transparent colour made unique in its
// table, and the progress record.

#include <cstdint>

#include "media/codecs/CodecTypes.h"

// A colour table of inEntries entries (more than 256 allowed) from the handle's allocator,
// with tag, size, colour space and components filled; null without memory.
COLOR_TAB256* NewColorTable(CodecHandle inHandle, uint32_t inEntries, uint32_t inColorSpace, uint32_t inComponents);

// Gives entry inIndex a colour no other of the inCount entries shares by its 6 x 6 x 6
// cube cell: the first empty cell's colour, or (0x1234, 0x5678, 0x9ABC) when every cell is
// used. Nothing changes when the entry is alone in its cell.
void MakeTransparentUnique(COLOR_ENTRY* ioEntries, uint32_t inCount, uint32_t inIndex);

// Whether a table of 2 to 256 entries is the exact gray ramp (entry k has red = green = blue
// = k x (255 / (entries - 1)) x 257), which writers keep as gray.
bool IsGrayRamp(const COLOR_TAB256* inTable);

// Calls the client's progress callback, if any; a negative answer asks to stop.
inline int32_t ReportProgress(CodecProgressProc inCallback, CODEC_BM_PROGRESS_INFO* inProgress) {
    return inCallback ? inCallback(inProgress) : 0;
}

// Delivers up to inCount rows, row k written by inWriteRow(k) (false ends the delivery
// short), and reports progress after each; a stop the callback asks for keeps the row just
// delivered. Answers the rows delivered.
template <class WriteRow>
uint32_t DeliverRows(CodecProgressProc inCallback, CODEC_BM_PROGRESS_INFO* inProgress, uint32_t inCount,
                     WriteRow&& inWriteRow) {
    uint32_t done = 0;
    while (done < inCount && inWriteRow(done)) {
        inProgress->rowsDone = ++done;
        if (ReportProgress(inCallback, inProgress) < 0) break;
    }
    return done;
}

// Row bytes rounded up to 4, from a pixel width and bits per pixel; 0 when too large.
uint32_t RowBytesFor(uint32_t inWidth, uint32_t inBitsPerPixel, uint32_t inRoundBits = 32);

inline uint32_t BigEndian32(const uint8_t* inBytes) {
    return uint32_t(inBytes[0]) << 24 | uint32_t(inBytes[1]) << 16 | uint32_t(inBytes[2]) << 8 | inBytes[3];
}
