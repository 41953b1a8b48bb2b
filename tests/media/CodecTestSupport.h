#pragma once

// What the codec tests share: a CODEC_STREAM over bytes in memory, running the reference
// decoders of the system, reading their netpbm output, and decoding through the codec
// layer into one comparable form.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "media/codecs/CodecTypes.h"

using Bytes = std::vector<uint8_t>;

// A client stream over bytes; seek and tell can be left out to act as a stream that only
// reads forward. A stream for writing has no read callback (the stream services take a
// stream with a write callback as one to write to); writes append or overwrite.
enum class StreamUse { Read, Write };
class MemoryCodecStream {
public:
    explicit MemoryCodecStream(Bytes inBytes = {}, bool inSeekable = true, StreamUse inUse = StreamUse::Read);
    static MemoryCodecStream ForWriting() { return MemoryCodecStream({}, true, StreamUse::Write); }
    MemoryCodecStream(MemoryCodecStream&& inOther) : MemoryCodecStream(std::move(inOther.mBytes)) {
        mStream = inOther.mStream;
        mStream.context = this;
    }
    CODEC_STREAM* Get() { return &mStream; }
    const Bytes& GetBytes() const { return mBytes; }
    int64_t GetPosition() const { return mPosition; }
    void SetPosition(int64_t inPosition) { mPosition = inPosition; }
    int32_t ReadCalls() const { return mReadCalls; }

private:
    static int32_t Read(void* inContext, void* outBuffer, int32_t inCount);
    static int32_t Write(void* inContext, const void* inBytes, int32_t inCount);
    static int64_t Seek(void* inContext, int64_t inOffset, int32_t inMode);
    static int64_t Tell(void* inContext);

    Bytes mBytes;
    int64_t mPosition = 0;
    int32_t mReadCalls = 0;
    CODEC_STREAM mStream;
};

// A decoded picture: every sample widened to 16 bits; channels 1 (gray), 2 (gray, alpha),
// 3 (RGB) or 4 (RGB, alpha).
struct Picture {
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t channels = 0;
    std::vector<uint16_t> samples;
    uint16_t At(uint32_t x, uint32_t y, uint32_t c) const { return samples[(size_t(y) * width + x) * channels + c]; }
};

// A folder of its own for the test's files, removed afterwards.
class ScratchFolder {
public:
    ScratchFolder();
    ~ScratchFolder();
    std::filesystem::path operator/(const std::string& inName) const { return mPath / inName; }
    const std::filesystem::path& GetPath() const { return mPath; }

private:
    std::filesystem::path mPath;
};

Bytes ReadFileBytes(const std::filesystem::path& inPath);
void WriteFileBytes(const std::filesystem::path& inPath, const Bytes& inBytes);
// Runs a program (argv, no shell) with stdin from inInput; answers its stdout. The test
// fails when the program cannot run or exits with an error.
Bytes RunTool(const std::vector<std::string>& inArgv, const Bytes& inInput = {});
bool HaveTool(const std::string& inName);

// Netpbm: P1-P6 and P7 (PAM).
Picture ReadNetpbm(const Bytes& inBytes);
Bytes WritePPM(const Picture& inPicture, uint16_t inMaxval);
// A test picture: smooth gradients with a few hard edges, values 0..inMaxval.
Picture MakeTestPicture(uint32_t inWidth, uint32_t inHeight, uint32_t inChannels, uint16_t inMaxval);

struct DecodeResult {
    int32_t status = 0;  // the first failing call's code, or 0
    Picture picture;
    _gcbitmap bitmap;
    bool hasTransparent = false;
    COLOR_ENTRY transparent;
};
// Matches, opens and decodes the first image of inBytes through the client calls with the
// given bitmap spec; the bitmap is expanded to RGB(A) or gray(A) samples by its format and
// colour table.
DecodeResult DecodeThroughCodec(const Bytes& inBytes, const CODEC_BITMAP_SPEC* inSpec = nullptr, uint32_t inType = 0);
// Expands bitmap rows of the given form to 16-bit samples.
Picture ExpandBitmap(const _gcbitmap& inBitmap, const uint8_t* inPixels, uint32_t inWidth, uint32_t inHeight);

// An uncompressed YCbCr TIFF whose chroma is subsampled h x v, in strips of 8 rows or in
// tiles of inTile, written with libtiff.
Bytes MakeSubsampledYCbCr(uint32_t inWidth, uint32_t inHeight, uint16_t h, uint16_t v, uint32_t inTile);
