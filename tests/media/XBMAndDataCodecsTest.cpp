// The XBM codec against netpbm's xbmtopbm, and the ZIP and PackBits data codecs.

#include <gtest/gtest.h>

#include <zlib.h>

#include <cstring>
#include <string>

#include "media/codecs/CodecClient.h"
#include "tests/media/CodecTestSupport.h"

namespace {

constexpr uint32_t kXBM = CodecCode("xbm ");

Bytes Text(const std::string& inText) { return Bytes(inText.begin(), inText.end()); }

}  // namespace

TEST(XBMCodec, ReadsTheDefinesAndTheValues) {
    const std::string text =
        "#define img_width 16\n#define img_height 2\nstatic char img_bits[] = {\n"
        "0x01, 0x80,\n0xff, 0x00 };\n";
    DecodeResult d = DecodeThroughCodec(Text(text));
    ASSERT_EQ(d.status, CI_OK);
    ASSERT_EQ(d.picture.width, 16u);
    // index 1 is black: gray 0
    EXPECT_EQ(d.picture.At(0, 0, 0), 0);
    EXPECT_EQ(d.picture.At(1, 0, 0), 65535);
    EXPECT_EQ(d.picture.At(15, 0, 0), 0);
    EXPECT_EQ(d.picture.At(7, 1, 0), 0);
    EXPECT_EQ(d.picture.At(8, 1, 0), 65535);

    struct Case {
        const char* label;
        std::string text;
        int32_t status;
    };
    const Case cases[] = {
        {"brace and first value in one token lose it", "#define a_width 8\n#define a_height 2\n{0x01, 0XFF, 255};",
         CI_OK},
        {"only a width", "#define a_width 8\nstatic char a[] = { 0x01 };", CI_ERR_UNSUPPORTED},
        {"no define in the first 16384 bytes", std::string(17000, ' ') + "\n#define a_width 8\n", -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        DecodeResult r = DecodeThroughCodec(Text(c.text), nullptr, c.status == -1 ? 0 : kXBM);
        if (c.status == CI_OK) {
            EXPECT_EQ(r.status, CI_OK);
            // 0XFF and 255 are the same value: both rows all black
            EXPECT_EQ(r.picture.At(0, 0, 0), 0);
            EXPECT_EQ(r.picture.At(7, 1, 0), 0);
        } else if (c.status == -1) {
            EXPECT_LT(r.status, 0);
        } else {
            EXPECT_EQ(r.status, c.status);
        }
    }
}

TEST(XBMCodec, DecodesLikeXbmtopbm) {
    Picture gray = MakeTestPicture(37, 23, 1, 255);
    std::string pbm = "P1\n37 23\n";
    for (uint16_t s : gray.samples) pbm += s > 32768 ? "0 " : "1 ";
    Bytes xbm = RunTool({"pbmtoxbm"}, Text(pbm));
    DecodeResult d = DecodeThroughCodec(xbm);
    ASSERT_EQ(d.status, CI_OK);
    Picture reference = ReadNetpbm(RunTool({"xbmtopbm"}, xbm));
    EXPECT_EQ(d.picture.samples, reference.samples);
    EXPECT_EQ(reference.samples, ReadNetpbm(Text(pbm)).samples);
}

namespace {

struct DataRun {
    Bytes output;
    uint32_t status = 99;
    int32_t leftover = -1;
};

// Inflates or unpacks inInput through the client calls, inChunk bytes a read.
DataRun ReadData(uint32_t inType, const Bytes& inInput, bool inRaw, int32_t inChunk = 1000) {
    DataRun run;
    MemoryCodecStream stream(inInput);
    CI_init();
    CodecHandle h = CI_decompress_open(0, kCodecClassData, inType, stream.Get(), nullptr);
    EXPECT_NE(h, nullptr);
    if (inType == CodecCode("zip ")) {
        EXPECT_EQ(CI_set_private_data(h, CodecCode("zip "), 1, inRaw ? 0u : 1u), CI_OK);
    }
    EXPECT_EQ(CI_decompress_data_start(h, 0), CI_OK);
    std::vector<uint8_t> buffer(static_cast<size_t>(inChunk), 0);
    for (;;) {
        int32_t n = CI_decompress_data_read(h, inChunk, buffer.data());
        if (n <= 0) break;
        run.output.insert(run.output.end(), buffer.begin(), buffer.begin() + n);
    }
    if (inType == CodecCode("zip ")) {
        CI_get_private_data(h, CodecCode("zip "), 2, &run.status);
        CI_get_stream_offset(h, nullptr, &run.leftover, nullptr);
    }
    CI_decompress_data_end(h);
    CI_decompress_close(h);
    return run;
}

Bytes WriteData(uint32_t inType, const Bytes& inInput, bool inRaw) {
    MemoryCodecStream out = MemoryCodecStream::ForWriting();
    CI_init();
    CodecHandle h = CI_compress_open(0, kCodecClassData, inType, out.Get(), nullptr);
    EXPECT_NE(h, nullptr);
    if (inType == CodecCode("zip ")) {
        EXPECT_EQ(CI_set_private_data(h, CodecCode("zip "), 1, inRaw ? 0u : 1u), CI_OK);
    }
    EXPECT_EQ(CI_compress_data_start(h, 65535), CI_OK);
    for (size_t at = 0; at < inInput.size(); at += 777) {
        int32_t n = int32_t(std::min<size_t>(777, inInput.size() - at));
        EXPECT_EQ(CI_compress_data_write(h, n, inInput.data() + at), n);
    }
    EXPECT_EQ(CI_compress_data_end(h), CI_OK);
    CI_compress_close(h);
    return out.GetBytes();
}

Bytes SomeText(size_t inSize) {
    Bytes b(inSize);
    for (size_t i = 0; i < inSize; ++i)
        b[i] = uint8_t("the quick brown fox jumps over the lazy dog "[i % 44] + (i / 1000) % 3);
    return b;
}

}  // namespace

TEST(ZIPCodec, InflatesWhatGzipWroteAndTellsWhereTheStreamEnded) {
    Bytes text = SomeText(50000);
    Bytes gz = RunTool({"gzip", "-c", "-n"}, text);
    ASSERT_GT(gz.size(), 18u);
    // a raw deflate stream behind the 10-byte header, followed by the 8-byte trailer
    Bytes raw(gz.begin() + 10, gz.end());
    DataRun run = ReadData(CodecCode("zip "), raw, true, 3000);
    EXPECT_EQ(run.output, text);
    EXPECT_EQ(run.status, 2u);
    EXPECT_EQ(run.leftover, 8);

    // zlib framing, written by the codec and read back; zlib's own one-call reader agrees
    Bytes framed = WriteData(CodecCode("zip "), text, false);
    EXPECT_EQ(ReadData(CodecCode("zip "), framed, false).output, text);
    Bytes checked(text.size() + 10);
    uLongf checkedSize = checked.size();
    ASSERT_EQ(uncompress(checked.data(), &checkedSize, framed.data(), framed.size()), Z_OK);
    checked.resize(checkedSize);
    EXPECT_EQ(checked, text);

    // damaged data: reading stops with status 0
    Bytes damaged = framed;
    damaged[framed.size() / 2] ^= 0xFF;
    DataRun bad = ReadData(CodecCode("zip "), damaged, false);
    EXPECT_EQ(bad.status, 0u);
    EXPECT_LT(bad.output.size(), text.size() + 1);
}

TEST(ZIPCodec, SeeksWithinTheDataAndNotBeyondIt) {
    Bytes text = SomeText(20000);
    Bytes framed = WriteData(CodecCode("zip "), text, false);
    MemoryCodecStream stream(framed);
    CodecHandle h = CI_decompress_open(0, kCodecClassData, CodecCode("zip "), stream.Get(), nullptr);
    ASSERT_EQ(CI_decompress_data_start(h, 0), CI_OK);
    uint8_t bytes[10];
    EXPECT_EQ(CI_decompress_data_seek(h, 15000, 0), 15000);
    EXPECT_EQ(CI_decompress_data_read(h, 10, bytes), 10);
    EXPECT_EQ(std::memcmp(bytes, text.data() + 15000, 10), 0);
    EXPECT_EQ(CI_decompress_data_seek(h, 100, 0), 100);  // backwards: from the start again
    EXPECT_EQ(CI_decompress_data_read(h, 10, bytes), 10);
    EXPECT_EQ(std::memcmp(bytes, text.data() + 100, 10), 0);
    EXPECT_EQ(CI_decompress_data_seek(h, 30000, 0), CI_ERR_READ);
    EXPECT_EQ(CI_decompress_data_read(h, 10, bytes), 0);  // after the end
    CI_decompress_close(h);
}

TEST(PackBitsCodec, DecodesRunsAcrossReadsAndEncodesAsTheSchemeSays) {
    DataRun run = ReadData(CodecCode("pack"), Bytes{0xFE, 0xAA, 0x02, 0x80, 0x00, 0x2A, 0x80, 0xFC, 0x11}, false, 2);
    EXPECT_EQ(run.output, (Bytes{0xAA, 0xAA, 0xAA, 0x80, 0x00, 0x2A, 0x11, 0x11, 0x11, 0x11, 0x11}));
    EXPECT_EQ(WriteData(CodecCode("pack"), Bytes{0xAA, 0xAA, 0xAA, 0xAA, 0x01, 0x02}, false),
              (Bytes{0xFD, 0xAA, 0x01, 0x01, 0x02}));
    EXPECT_EQ(WriteData(CodecCode("pack"), Bytes{0x07, 0x07}, false), (Bytes{0x01, 0x07, 0x07}));
    Bytes text = SomeText(5000);
    text.insert(text.begin() + 100, 300, 0x55);
    EXPECT_EQ(ReadData(CodecCode("pack"), WriteData(CodecCode("pack"), text, false), false, 333).output, text);

    CI_init();
    MemoryCodecStream stream(Bytes{0xFE, 0xAA});
    CodecHandle h = CI_decompress_open(0, kCodecClassData, CodecCode("pack"), stream.Get(), nullptr);
    uint32_t value = 0;
    EXPECT_EQ(CI_get_private_data(h, CodecCode("pack"), 1, &value), CI_ERR_GET_PRIVATE_KEY);
    EXPECT_EQ(CI_set_private_data(h, CodecCode("pack"), 1, 0u), CI_ERR_SET_PRIVATE_KEY);
    CI_decompress_close(h);
}
