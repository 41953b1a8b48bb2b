#pragma once

// What the codec targets share: a picture or data stream decoded through the codec layer as
// its callers use it, from bytes in memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "media/codecs/CodecClient.h"
#include "media/codecs/CodecTypes.h"

namespace fuzz {

// A seekable stream over the input.
class MemoryStream {
public:
    MemoryStream(const uint8_t* data, size_t size) : mData(data), mSize(size) {
        mStream.context = this;
        mStream.read = Read;
        mStream.seek = Seek;
        mStream.tell = Tell;
    }
    CODEC_STREAM* Get() { return &mStream; }

private:
    static int32_t Read(void* context, void* buffer, int32_t count) {
        auto* self = static_cast<MemoryStream*>(context);
        if (count <= 0 || self->mPosition >= self->mSize) return 0;
        const size_t n = std::min(size_t(count), self->mSize - self->mPosition);
        std::memcpy(buffer, self->mData + self->mPosition, n);
        self->mPosition += n;
        return int32_t(n);
    }
    static int64_t Seek(void* context, int64_t offset, int32_t mode) {
        auto* self = static_cast<MemoryStream*>(context);
        const int64_t target = mode == 0 ? offset : int64_t(self->mPosition) + offset;
        if (target < 0 || target > int64_t(self->mSize)) return mode == 0 ? int64_t(self->mPosition) : 0;
        const int64_t moved = target - int64_t(self->mPosition);
        self->mPosition = size_t(target);
        return mode == 0 ? target : moved;
    }
    static int64_t Tell(void* context) { return int64_t(static_cast<MemoryStream*>(context)->mPosition); }

    const uint8_t* mData;
    size_t mSize;
    size_t mPosition = 0;
    CODEC_STREAM mStream;
};

// Every picture of the data (up to four) through the decoder: its rows read half-way, a seek
// back to the top and all rows again, its transparent colour and colour profile; a data stream
// read to its end with a seek back. Only that nothing breaks matters.
inline void DecodeEverything(const uint8_t* data, size_t size, uint32_t codecClass, uint32_t codecType) {
    static const bool ready = CI_init() == CI_OK;
    (void)ready;
    {
        MemoryStream probe(data, size);
        uint32_t matchedClass = codecClass, matchedType = 0;
        (void)CI_match_decoder(0, nullptr, 0, probe.Get(), &matchedClass, &matchedType);
    }
    MemoryStream stream(data, size);
    CodecHandle h = CI_decompress_open(0, codecClass, codecType, stream.Get(), nullptr);
    if (!h) return;
    if (codecClass == kCodecClassData) {
        if (CI_decompress_data_start(h, 0) == CI_OK) {
            uint8_t buffer[4096];
            // A data stream expands at most some hundred times its size; the cap keeps a
            // campaign off the decompression bombs the callers refuse themselves.
            for (int i = 0; i < 1024 && CI_decompress_data_read(h, sizeof buffer, buffer) > 0; ++i) {}
            (void)CI_decompress_data_seek(h, 3, 0);
            (void)CI_decompress_data_read(h, sizeof buffer, buffer);
        }
        CI_decompress_close(h);
        return;
    }
    for (int image = 0; image < 4; ++image) {
        if (CI_decompress_image_start(h, nullptr) != CI_OK) break;
        _gcbitmap bitmap;
        if (CI_decompress_image_bm_start(h, nullptr, &bitmap) == CI_OK) {
            const int64_t height = int64_t(bitmap.bottom) - bitmap.top;
            // Rows for pictures a page could hold; the decoders' own limits are not the
            // target's to judge.
            if (height > 0 && height <= 8192 && bitmap.rowBytes > 0 &&
                int64_t(bitmap.rowBytes) * height <= (64 << 20)) {
                std::vector<uint8_t> pixels(size_t(bitmap.rowBytes) * size_t(height));
                (void)CI_decompress_image_bm_read(h, int32_t(height / 2), pixels.data(), int32_t(bitmap.rowBytes));
                (void)CI_decompress_image_bm_seek(h, 0, 2);
                (void)CI_decompress_image_bm_read(h, int32_t(height), pixels.data(), int32_t(bitmap.rowBytes));
            }
            COLOR_ENTRY color;
            (void)CI_get_transparent_color(h, &color);
            uint8_t* profile = nullptr;
            if (CI_get_color_profile(h, &profile) == CI_OK) CI_mfree(h, profile);
            CI_mfree(h, bitmap.colorTable);
            CI_decompress_image_bm_end(h);
        }
        CI_decompress_image_end(h);
    }
    CI_decompress_close(h);
}

}  // namespace fuzz
