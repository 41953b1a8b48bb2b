/*
 * Builds and examines colour tables and computes row sizes for the codecs. NewColorTable takes its
 * memory through the client handle; the other functions work only on what the caller passes and
 * keep no state.
 */
#include "media/codecs/CodecCommon.h"

#include <cstring>
#include <new>

#include "media/codecs/CodecClient.h"

COLOR_TAB256* NewColorTable(CodecHandle inHandle, uint32_t inEntries, uint32_t inColorSpace, uint32_t inComponents) {
    size_t bytes = kColorTableHeaderSize + size_t(inEntries) * sizeof(COLOR_ENTRY);
    // The allocation never falls below a whole COLOR_TAB256, because the record is constructed in
    // place and at least 256 entries are filled; size still records only the bytes inEntries
    // needs.
    size_t allocation = bytes < sizeof(COLOR_TAB256) ? sizeof(COLOR_TAB256) : bytes;
    void* block = CI_malloc(inHandle, allocation);
    if (!block) return nullptr;
    std::memset(block, 0, allocation);
    auto* table = new (block) COLOR_TAB256();
    table->size = uint32_t(bytes);
    table->colorSpace = inColorSpace;
    table->components = inComponents;
    table->count = inEntries;
    uint32_t filled = inEntries > 256 ? inEntries : 256;
    for (uint32_t i = 0; i < filled; ++i) table->entries[i] = COLOR_ENTRY{uint16_t(i), 0, 0, 0};
    return table;
}

void MakeTransparentUnique(COLOR_ENTRY* ioEntries, uint32_t inCount, uint32_t inIndex) {
    auto cell = [](const COLOR_ENTRY& e) {
        // Maps 0..65535 to 0..5 (65535 x 3 >> 15 is 5). Each multiple of 0x3333 lands on its own
        // level, so a colour written below falls in the free cell found.
        auto level = [](uint16_t c) { return (uint32_t(c) * 3) >> 15; };
        return level(e.red) * 36 + level(e.green) * 6 + level(e.blue);
    };
    bool used[216] = {};
    bool shared = false;
    uint32_t own = cell(ioEntries[inIndex]);
    for (uint32_t i = 0; i < inCount; ++i) {
        uint32_t c = cell(ioEntries[i]);
        used[c] = true;
        if (i != inIndex && c == own) shared = true;
    }
    if (!shared) return;
    for (uint32_t c = 0; c < 216; ++c) {
        if (!used[c]) {
            ioEntries[inIndex].red = uint16_t((c / 36) * 0x3333);
            ioEntries[inIndex].green = uint16_t(((c / 6) % 6) * 0x3333);
            ioEntries[inIndex].blue = uint16_t((c % 6) * 0x3333);
            return;
        }
    }
    ioEntries[inIndex].red = 0x1234;
    ioEntries[inIndex].green = 0x5678;
    ioEntries[inIndex].blue = 0x9ABC;
}

uint32_t RowBytesFor(uint32_t inWidth, uint32_t inBitsPerPixel, uint32_t inRoundBits) {
    // Three pixels of 24 bits are 72 bits, rounded up to 96, so 12 bytes. The 64-bit product
    // cannot wrap.
    uint64_t bits = uint64_t(inWidth) * inBitsPerPixel;
    bits = (bits + inRoundBits - 1) / inRoundBits * inRoundBits;
    uint64_t bytes = bits / 8;
    return bytes > 0x7FFFFFFF ? 0 : uint32_t(bytes);
}

bool IsGrayRamp(const COLOR_TAB256* inTable) {
    uint32_t n = inTable->count;
    if (n < 2 || n > 256) return false;
    // Integer division: 4 entries step by 85 and end at 65535, but 3 entries step by 127 and end
    // at 254 x 257.
    uint32_t step = 255 / (n - 1);
    for (uint32_t k = 0; k < n; ++k) {
        uint16_t v = uint16_t(k * step * 257);
        const COLOR_ENTRY& e = inTable->entries[k];
        if (e.red != v || e.green != v || e.blue != v) return false;
    }
    return true;
}
