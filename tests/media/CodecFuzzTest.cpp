// Truncated and bit-flipped versions of a file of every format go through the decoders:
// each must fail cleanly or decode, never read or write out of bounds (the sanitizer
// build runs this too).

#include <gtest/gtest.h>

#include <random>

#include <zlib.h>

#include "media/codecs/CodecClient.h"
#include "tests/media/CodecTestSupport.h"

namespace {

// Decodes every image of inBytes with the given codec, all rows, with a seek back on the
// way; the answers do not matter, only that nothing breaks.
void DecodeEverything(const Bytes& inBytes, uint32_t inClass, uint32_t inType) {
    MemoryCodecStream stream(inBytes);
    // The answer of the match is dropped and the decoder is opened with inClass and inType, so a
    // file whose signature is damaged still reaches the codec it was made for.
    uint32_t codecClass = inClass, codecType = 0;
    (void)CI_match_decoder(0, nullptr, 0, stream.Get(), &codecClass, &codecType);
    CodecHandle h = CI_decompress_open(0, inClass, inType, stream.Get(), nullptr);
    if (!h) return;
    if (inClass == kCodecClassData) {
        if (CI_decompress_data_start(h, 0) == CI_OK) {
            uint8_t buffer[512];
            // The limit of 200 reads, at most 102,400 bytes, ends the loop even if damaged data
            // goes on producing output. The intact zip sample holds 3000 bytes and needs only six
            // reads.
            for (int i = 0; i < 200 && CI_decompress_data_read(h, sizeof buffer, buffer) > 0; ++i) {}
            (void)CI_decompress_data_seek(h, 3, 0);
            (void)CI_decompress_data_read(h, sizeof buffer, buffer);
        }
        CI_decompress_close(h);
        return;
    }
    // A damaged file may claim more images than it holds, so at most four are tried and the first
    // failing start ends the loop.
    for (int image = 0; image < 4; ++image) {
        if (CI_decompress_image_start(h, nullptr) != CI_OK) break;
        _gcbitmap bitmap;
        if (CI_decompress_image_bm_start(h, nullptr, &bitmap) == CI_OK) {
            int64_t height = int64_t(bitmap.bottom) - bitmap.top;
            // The sizes come from a header that may be damaged, so they are checked before they
            // size the buffer. The height is taken in 64 bits because the difference of two
            // extreme 32-bit edges would overflow.
            if (height > 0 && height < 5000 && bitmap.rowBytes < 1000000) {
                std::vector<uint8_t> pixels(size_t(bitmap.rowBytes) * size_t(height));
                // Half the rows are read first, then the position moves back and a read of the
                // full height follows. The buffer holds the full height, so both reads fit.
                int32_t half = int32_t(height / 2);
                (void)CI_decompress_image_bm_read(h, half, pixels.data(), int32_t(bitmap.rowBytes));
                (void)CI_decompress_image_bm_seek(h, 0, 2);
                (void)CI_decompress_image_bm_read(h, int32_t(height), pixels.data(), int32_t(bitmap.rowBytes));
            }
            COLOR_ENTRY color;
            (void)CI_get_transparent_color(h, &color);
            uint8_t* profile = nullptr;
            if (CI_get_color_profile(h, &profile) == CI_OK) CI_mfree(h, profile);
            // The table is released through the handle, so this has to come before the close. It
            // also runs when the size check above skipped the reads.
            CI_mfree(h, bitmap.colorTable);
            CI_decompress_image_bm_end(h);
        }
        CI_decompress_image_end(h);
    }
    CI_decompress_close(h);
}

struct Sample {
    const char* name;
    uint32_t codecClass, codecType;
    Bytes bytes;
};

Bytes Compressed(const Bytes& inText) {
    // compressBound gives the largest size the result can have. compress then sets size to the
    // length really written, and the buffer is cut to that.
    Bytes out(compressBound(inText.size()));
    uLongf size = out.size();
    compress(out.data(), &size, inText.data(), inText.size());
    out.resize(size);
    return out;
}

// The image samples come mostly from command line tools. A tool that fails leaves an empty file
// here, which the test refuses before it decodes anything.
std::vector<Sample> MakeSamples() {
    Bytes picture = WritePPM(MakeTestPicture(21, 13, 3, 255), 255);
    std::string pbm = "P1\n9 5\n";
    // The 45 values fill the 9 x 5 bitmap. Each third one, starting with the first, is 0 and the
    // others are 1.
    for (int i = 0; i < 45; ++i) pbm += (i * 7) % 3 ? "1 " : "0 ";
    Bytes text(3000);
    for (size_t i = 0; i < text.size(); ++i) text[i] = uint8_t("abcabcabd"[i % 9]);
    std::vector<Sample> samples = {
        {"png", kCodecClassImage, CodecCode("png "), RunTool({"pnmtopng", "-interlace"}, picture)},
        {"jpeg", kCodecClassImage, CodecCode("jpeg"), RunTool({"cjpeg"}, picture)},
        {"progressive jpeg", kCodecClassImage, CodecCode("jpeg"), RunTool({"cjpeg", "-progressive"}, picture)},
        {"gif", kCodecClassImage, CodecCode("gif "),
         RunTool({"pamtogif", "-interlace"}, WritePPM(MakeTestPicture(21, 13, 3, 3), 3))},
        {"tiff", kCodecClassImage, CodecCode("tiff"),
         RunTool({"pnmtotiff", "-truecolor", "-lzw", "-rowsperstrip", "4"}, picture)},
        {"tiled ycbcr", kCodecClassImage, CodecCode("tiff"), MakeSubsampledYCbCr(40, 20, 2, 2, 16)},
        {"xbm", kCodecClassImage, CodecCode("xbm "), RunTool({"pbmtoxbm"}, Bytes(pbm.begin(), pbm.end()))},
        {"zip", kCodecClassData, CodecCode("zip "), Compressed(text)},
        {"packbits", kCodecClassData, CodecCode("pack"), Bytes{0xFE, 0xAA, 0x02, 0x80, 0x00, 0x2A, 0x81, 0x7F, 1, 2}},
    };
    return samples;
}

}  // namespace

TEST(CodecFuzz, TruncatedAndBitFlippedFilesFailCleanly) {
    CI_init();
    std::mt19937 random(20261214);  // fixed: every run checks the same variants
    for (const Sample& s : MakeSamples()) {
        SCOPED_TRACE(s.name);
        // Besides showing a failed tool, this keeps the modulo by the file size below from
        // dividing by zero.
        ASSERT_FALSE(s.bytes.empty());
        // The intact file goes first because the loop over lengths stops short of the full size.
        // From 64 bytes on its step grows with the length: 64 is followed by 69, then 74.
        DecodeEverything(s.bytes, s.codecClass, s.codecType);
        // every length up to 64 bytes, then some
        for (size_t length = 0; length < s.bytes.size(); length += length < 64 ? 1 : 1 + length / 16)
            DecodeEverything(Bytes(s.bytes.begin(), s.bytes.begin() + long(length)), s.codecClass, s.codecType);
        for (int variant = 0; variant < 150; ++variant) {
            Bytes damaged = s.bytes;
            int flips = 1 + int(random() % 4);
            // Two flips may hit the same bit and cancel out, so a variant can equal the intact
            // file.
            for (int f = 0; f < flips; ++f) damaged[random() % damaged.size()] ^= uint8_t(1u << (random() % 8));
            DecodeEverything(damaged, s.codecClass, s.codecType);
        }
    }
}
