#pragma once

// The records every codec and client of the codec layer shares. Four-character codes of
// the layer are 32-bit values whose first character is the lowest byte, so that they read
// in order in memory ("imag" is 0x67616D69). Records begin with a tag and a byte size that
// the receiver may check. Records that hold pointers are native structs here; their size
// words are sizeof, never the old 32-bit layout.

#include <cstdarg>
#include <cstddef>
#include <cstdint>

// The layer's own four-character code: first character in the lowest byte.
constexpr uint32_t CodecCode(const char (&inText)[5]) {
    return uint32_t(uint8_t(inText[0])) | uint32_t(uint8_t(inText[1])) << 8 | uint32_t(uint8_t(inText[2])) << 16 |
           uint32_t(uint8_t(inText[3])) << 24;
}

constexpr uint32_t kCodecClassImage = CodecCode("imag");
constexpr uint32_t kCodecClassData = CodecCode("data");
constexpr uint32_t kCodecClassAudio = CodecCode("audi");
constexpr uint32_t kCodecInterfaceTable = CodecCode("citf");
constexpr uint32_t kCodecInterfaceInfo = CodecCode("cinf");
constexpr uint32_t kStreamServicesClass = CodecCode("cdci");
constexpr uint32_t kStreamServicesInterface = CodecCode("cist");

// Results of the layer's calls.
enum : int32_t {
    CI_OK = 0,
    CI_ERR_FAILED = -1,
    CI_ERR_NO_MATCH = -2,
    CI_ERR_INTERFACE = -3,
    CI_ERR_CANNOT_LOAD = -4,
    CI_ERR_REGISTRY_MEMORY = -5,
    CI_ERR_UNKNOWN_COMPONENT = -6,
    CI_ERR_ALREADY_REGISTERED = -7,
    CI_ERR_BAD_SERVICES = -8,
    CI_ERR_READ = -16,
    CI_ERR_WRITE = -17,
    CI_ERR_SEEK = -18,
    CI_ERR_SEEK_MODE = -19,
    CI_ERR_UNSUPPORTED = -32,
    CI_ERR_NO_MORE_IMAGES = -33,
    CI_ERR_COMPRESSION = -34,
    CI_ERR_GET_PRIVATE = -48,
    CI_ERR_GET_PRIVATE_KEY = -49,
    CI_ERR_SET_PRIVATE = -50,
    CI_ERR_SET_PRIVATE_KEY = -51,
    CI_ERR_DEPTH = -1024,
    CI_ERR_COLOR_TABLE = -1025,
    CI_ERR_CONVERSION = -1026,
    CI_ERR_NO_PROFILE = -1027,
    CI_ERR_NO_TRANSPARENT = -1028,
    CI_ERR_NO_BACKGROUND = -1029,
    CI_DEFAULT_CONVERSION = 1024,
};

// Caps on what file data may ask for, so that a hostile header cannot make the codecs
// allocate without bound or overflow a size computation.
constexpr uint32_t kCodecMaxSide = 32768;
constexpr uint64_t kCodecMaxPixels = 256ull * 1024 * 1024;
constexpr uint32_t kCodecMaxProfile = 16u * 1024 * 1024;

// True when width x height is within the caps.
inline bool CodecSizeAllowed(uint64_t inWidth, uint64_t inHeight) {
    return inWidth >= 1 && inHeight >= 1 && inWidth <= kCodecMaxSide && inHeight <= kCodecMaxSide &&
           inWidth * inHeight <= kCodecMaxPixels;
}

// ---------------------------------------------------------------------------------------
// Codec streams

struct CODEC_STREAM;
using CodecReadProc = int32_t (*)(void* inContext, void* outBuffer, int32_t inCount);
using CodecWriteProc = int32_t (*)(void* inContext, const void* inBytes, int32_t inCount);
// Mode 0 counts from the start, mode 1 from the current position; the answer is the
// position reached from the same origin (for mode 1 the distance actually moved).
using CodecSeekProc = int64_t (*)(void* inContext, int64_t inOffset, int32_t inMode);
using CodecTellProc = int64_t (*)(void* inContext);

constexpr uint32_t kCodecStreamTag = CodecCode("cdst");
enum : uint32_t {
    kStreamKindCallback = 0,
    kStreamKindMemory = 1,
    kStreamKindMask = 0x0FFFFFFF,
    kStreamCopy = 1u << 28,        // a copy that owns nothing and is never closed itself
    kStreamOwnsParent = 1u << 29,  // the parent is closed and freed with this record
    kStreamDerived = 1u << 31,     // made by the stream services; closed through them
};

struct CODEC_STREAM {
    uint32_t tag = kCodecStreamTag;
    uint32_t size = sizeof(CODEC_STREAM);
    uint32_t kind = kStreamKindCallback;
    uint32_t reserved3 = 0;
    uint32_t reserved4 = 0;
    uint32_t hint = 0;  // 1: do not buffer this stream
    uint32_t reserved6to9[4] = {};
    CODEC_STREAM* parent = nullptr;
    void* context = nullptr;
    CodecReadProc read = nullptr;
    CodecWriteProc write = nullptr;
    CodecSeekProc seek = nullptr;
    CodecTellProc tell = nullptr;
};

// A byte or 16-bit reader over a stream.
struct CODEC_CHAR_STREAM {
    CODEC_STREAM* stream = nullptr;
    int32_t (*get)(CODEC_CHAR_STREAM* inStream) = nullptr;    // -1 at the end
    int32_t (*unget)(CODEC_CHAR_STREAM* inStream) = nullptr;  // 1 when it stepped back
    int32_t width = 8;
};

// ---------------------------------------------------------------------------------------
// Memory, handles and records

using CodecAllocProc = void* (*)(size_t inSize);
using CodecReleaseProc = void (*)(void* inBlock);

struct CODEC_MEMORY {
    uint32_t tag = CodecCode("cdma");
    uint32_t size = sizeof(CODEC_MEMORY);
    uint32_t reserved[2] = {};
    CodecAllocProc allocate = nullptr;
    CodecReleaseProc release = nullptr;
};

struct CODEC_INTERFACE;

struct CODEC_HANDLE {
    const CODEC_INTERFACE* interface = nullptr;
    CodecAllocProc allocate = nullptr;
    CodecReleaseProc release = nullptr;
    void* state = nullptr;
    uint32_t codecClass = 0;
    uint32_t codecType = 0;
};
using CodecHandle = CODEC_HANDLE*;

constexpr uint32_t kImageInfoTag = CodecCode("imnf");
struct CODEC_IMAGE_INFO {
    uint32_t tag = kImageInfoTag;
    uint32_t size = sizeof(CODEC_IMAGE_INFO);
    uint32_t reserved[3] = {};
    uint32_t header[3] = {1, 0, 1};  // 1, 0, number of images
    uint32_t colorSpace = 0;
    uint32_t pixelFormat = 0;
    int32_t hRes = 0;  // 16.16 dots per inch; negative: aspect ratio only; 0: unknown
    int32_t vRes = 0;
    uint32_t width = 0;
    uint32_t height = 0;
    uint32_t width2 = 0;
    uint32_t height2 = 0;
};

struct COLOR_ENTRY {
    uint16_t index = 0;  // or alpha in tables with alpha
    uint16_t red = 0;
    uint16_t green = 0;
    uint16_t blue = 0;
};
static_assert(sizeof(COLOR_ENTRY) == 8);

constexpr uint32_t kColorTableTag = CodecCode("ctab");
// A table of up to 256 entries; larger ones (16-bit gray) are allocated with room for
// more entries behind it, so entries may be indexed up to count - 1.
struct COLOR_TAB256 {
    uint32_t tag = kColorTableTag;
    uint32_t size = 0;  // 48 + 8 x entries
    uint32_t reserved[2] = {};
    uint32_t identity = 0;
    uint32_t colorSpace = 1;
    uint32_t components = 3;
    uint32_t count = 0;
    uint8_t reserved2[16] = {};
    COLOR_ENTRY entries[256];
};
constexpr uint32_t kColorTableHeaderSize = 48;

constexpr uint32_t kBitmapTag = CodecCode("cbtm");
struct _gcbitmap {
    uint32_t tag = kBitmapTag;
    uint32_t size = sizeof(_gcbitmap);
    uint32_t reserved[2] = {};
    uint8_t* pixels = nullptr;  // allocated by the client: rows x row bytes
    uint32_t rowBytes = 0;      // a multiple of 4
    uint32_t depth = 0;
    uint32_t pixelFormat = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    COLOR_TAB256* colorTable = nullptr;  // owned by the client
    uint32_t reserved2 = 0;
    uint32_t colorSpace = 0;
    uint32_t reserved3 = 0;
};

constexpr uint32_t kBitmapSpecTag = CodecCode("bspc");
struct CODEC_BITMAP_SPEC {
    uint32_t words[12] = {kBitmapSpecTag, 48};
    // word 5: sub-image index; 8: wanted colour space; 9: wanted pixel format; 10: writer
    // compression code; 11: quality (high half) and compression setting (low half).
    uint32_t SubImage() const { return words[5]; }
    uint32_t ColorSpace() const { return words[8]; }
    uint32_t PixelFormat() const { return words[9]; }
    uint32_t Compression() const { return words[10]; }
    uint16_t Quality() const { return uint16_t(words[11] >> 16); }
    uint16_t CompressionSetting() const { return uint16_t(words[11]); }
};

constexpr uint32_t kProgressTag = CodecCode("impg");
struct CODEC_BM_PROGRESS_INFO {
    uint32_t tag = kProgressTag;
    uint32_t size = sizeof(CODEC_BM_PROGRESS_INFO);
    uint8_t reserved[8] = {};
    uint8_t delivering = 0;
    uint8_t reserved2 = 0;
    uint8_t passes = 1;
    uint8_t pass = 1;
    uint32_t rows = 0;
    uint32_t rowsDone = 0;
    void* clientValue = nullptr;
};
using CodecProgressProc = int32_t (*)(CODEC_BM_PROGRESS_INFO* inProgress);

// ---------------------------------------------------------------------------------------
// Pixel conversion

using PxTransformProc = uint8_t* (*)(uint8_t* outTarget, const uint8_t* inSource, size_t inBytes, void* inContext);
using PxReleaseProc = void (*)(CODEC_HANDLE* inHandle, void* inContext);

struct PX_CONVERT_INFO {
    PxTransformProc transform = nullptr;
    PxReleaseProc release = nullptr;
    void* context = nullptr;  // tables, or null when none
    uint32_t reserved[3] = {};
    uint32_t colorSpace = 0;
    uint32_t pixelFormat = 0;
};

// ---------------------------------------------------------------------------------------
// The codec interface table: 31 slots; a null slot means the codec lacks the operation.
// Slots 11-17 have a second meaning for codecs of class "data".

using CodecState = void*;
struct CODEC_INTERFACE {
    CodecState (*compress_open)(CODEC_HANDLE*, CODEC_STREAM*, const CODEC_MEMORY*);
    int32_t (*compress_close)(CodecState);
    CodecState (*decompress_open)(CODEC_HANDLE*, CODEC_STREAM*, const CODEC_MEMORY*);
    int32_t (*decompress_close)(CodecState);
    int32_t (*set_stream)(CodecState, CODEC_STREAM*);
    int32_t (*get_stream)(CodecState, CODEC_STREAM*);
    int32_t (*get_stream_offset_compress)(CodecState, int64_t*, int32_t*, uint8_t**);
    int32_t (*get_stream_offset_decompress)(CodecState, int64_t*, int32_t*, uint8_t**);
    int32_t (*decompress_identify)(CODEC_STREAM*);
    int32_t (*set_private_data)(CodecState, uint32_t key, uint32_t selector, va_list);
    int32_t (*get_private_data)(CodecState, uint32_t key, uint32_t selector, va_list);
    union {
        int32_t (*compress_image_start)(CodecState, CODEC_IMAGE_INFO*);
        int32_t (*compress_data_start)(CodecState, uint32_t level);
    };
    union {
        int32_t (*compress_image_end)(CodecState);
        int32_t (*compress_data_end)(CodecState);
    };
    union {
        int32_t (*compress_image_bm_start)(CodecState, const CODEC_BITMAP_SPEC*, _gcbitmap*);
        int32_t (*compress_data_write)(CodecState, int32_t, const void*);
    };
    union {
        int32_t (*compress_image_bm_end)(CodecState);
        int32_t (*decompress_data_start)(CodecState, uint32_t reserved);
    };
    union {
        int32_t (*compress_image_bm_write)(CodecState, int32_t rows, const uint8_t*, int32_t rowBytes);
        int32_t (*decompress_data_end)(CodecState);
    };
    union {
        int32_t (*set_color_profile)(CodecState, const uint8_t*);
        int32_t (*decompress_data_read)(CodecState, int32_t, void*);
    };
    union {
        int32_t (*set_transparent_color)(CodecState, const COLOR_ENTRY*);
        int64_t (*decompress_data_seek)(CodecState, int64_t, int32_t);
    };
    int32_t (*set_background_color)(CodecState, const COLOR_ENTRY*);
    int32_t (*compress_match_depth)(CodecState, uint32_t, uint32_t, uint32_t*, uint32_t*);
    int32_t (*decompress_image_start)(CodecState, CODEC_IMAGE_INFO*);
    int32_t (*decompress_image_end)(CodecState);
    int32_t (*decompress_image_bm_start)(CodecState, const CODEC_BITMAP_SPEC*, _gcbitmap*);
    int32_t (*decompress_image_bm_end)(CodecState);
    int32_t (*decompress_image_bm_read)(CodecState, int32_t rows, uint8_t*, int32_t rowBytes);
    int32_t (*decompress_image_bm_seek)(CodecState, int32_t row, int32_t mode);
    int32_t (*decompress_set_progress)(CodecState, CodecProgressProc, uint32_t flags, void*);
    int32_t (*get_color_profile)(CodecState, uint8_t** outProfile, uint32_t* outSecond);
    int32_t (*get_transparent_color)(CodecState, COLOR_ENTRY*);
    int32_t (*get_background_color)(CodecState, COLOR_ENTRY*);
    int32_t (*get_best_bitmap_size)(CodecState, uint32_t, uint32_t);
};
static_assert(sizeof(CODEC_INTERFACE) == 31 * sizeof(void*));

// A file-kind record: self-relative lists after byte 32 (file types as 4-byte codes of the
// layer, extensions as zero-terminated strings, then the description).
constexpr uint32_t kFileKindTag = CodecCode("cdft");
struct CODEC_FILE_KIND {
    uint32_t tag = kFileKindTag;
    uint32_t size = 128;
    uint32_t reserved[2] = {};
    uint32_t stringKind = 0x20000;
    uint16_t typesOffset = 0;
    int16_t typeCount = 0;
    uint16_t extensionsOffset = 0;
    int16_t extensionCount = 0;
    uint32_t descriptionOffset = 0;
    uint8_t data[96] = {};
};
static_assert(sizeof(CODEC_FILE_KIND) == 128);

constexpr uint32_t kCodecInfoTag = CodecCode("cdid");
struct CODEC_INFO {
    uint32_t tag = kCodecInfoTag;
    uint32_t size = sizeof(CODEC_INFO);
    uint32_t reserved[2] = {};
    uint32_t codecClass = 0;
    uint32_t codecType = 0;
    uint32_t reserved2[2] = {};
    char name[64] = {};
    uint32_t hasDecoderKinds = 0;
    uint32_t reserved3[3] = {};
    const CODEC_FILE_KIND* decoderKinds = nullptr;
    uint32_t hasEncoderKinds = 0;
    uint32_t reserved4[3] = {};
    const CODEC_FILE_KIND* encoderKinds = nullptr;
};
