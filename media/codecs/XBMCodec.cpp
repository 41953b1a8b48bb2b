// The XBM codec: monochrome images written as C source, a few "#define" lines for the size
// and an array of byte values, read with its own tokenizer over a byte reader.

#include <algorithm>
#include <array>
#include <cctype>
#include <string>
#include <cstring>
#include <new>

#include "foundation/AsciiCase.h"
#include "media/codecs/CodecClient.h"
#include "media/codecs/CodecCommon.h"
#include "media/codecs/CodecRef.h"
#include "media/codecs/CodecStream.h"
#include "media/codecs/PixelConvert.h"
#include "media/codecs/StaticCodecs.h"

namespace {

// Decodes XBM text into 1-bit rows. XBM_decompress_image_start finds the first "#define" line,
// gathers width and height from the tokens and stops at the opening brace. From there each number
// is one byte of eight pixels, which ReadRow mirrors into the caller's row. Reading and seeking
// share the character stream and rowsDelivered, which must stay in step, since the text can only
// be followed from front to back. The interface table at the end makes these functions reachable.
constexpr int32_t kSearchLimit = 16384;

struct XBM_REF {
    CodecHandle handle = nullptr;
    CODEC_STREAM stream;
    bool streamOpen = false;
    CODEC_CHAR_STREAM chars;
    CodecAllocProc allocate = nullptr;
    CodecReleaseProc release = nullptr;
    CodecProgressProc progress = nullptr;
    CODEC_BM_PROGRESS_INFO progressInfo;
    int32_t width = 0;
    int32_t height = 0;
    // Also the count of numbers that make up one row in the text.
    int32_t bytesPerRow = 0;
    // Rows consumed from the text, whether handed out or skipped by a seek.
    int32_t rowsDelivered = 0;
    // Stream position just after the opening brace, where a backward seek starts over.
    int64_t dataStart = 0;
};

// The leftmost pixel of an XBM byte is its lowest bit; bitmaps put it in the highest.
uint8_t Mirror(uint8_t inByte) {
    // Built once, on the first call. Bit b moves to 7 - b, so 0x01 becomes 0x80 and 0x13 becomes
    // 0xC8.
    static const auto mirror_tab = [] {
        std::array<uint8_t, 256> t{};
        for (int i = 0; i < 256; ++i) {
            uint8_t r = 0;
            for (int b = 0; b < 8; ++b) r |= uint8_t(((i >> b) & 1) << (7 - b));
            t[size_t(i)] = r;
        }
        return t;
    }();
    return mirror_tab[inByte];
}

// Blanks, control characters, commas and semicolons separate tokens. Braces do not: callers find
// them as the first character of a token.
bool IsSeparator(int c) { return c < 33 || c == ',' || c == ';'; }

// The next token (at most 255 characters kept); false when the data end first.
bool NextToken(CODEC_CHAR_STREAM* inChars, std::string* outToken) {
    int c;
    do {
        c = inChars->get(inChars);
        if (c < 0) return false;
    } while (IsSeparator(c));
    outToken->clear();
    while (c >= 0 && !IsSeparator(c)) {
        // Characters past the limit are still read, so the stream ends up behind the whole token.
        if (outToken->size() < 255) *outToken += char(c);
        c = inChars->get(inChars);
    }
    // A token cut off by the end of the data counts as missing, even though outToken holds its
    // text; a complete one needs a separator after it, which is consumed too.
    return c >= 0;
}

int32_t get_token_int32(const std::string& inToken) {
    std::string t = inToken.substr(0, 15);
    uint32_t value = 0;
    if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        // Digits are taken up to the first other character, so "0x1F}" still gives 31. A token
        // without digits gives 0.
        for (size_t i = 2; i < t.size() && isxdigit(uint8_t(t[i])); ++i)
            value = value * 16 + uint32_t(IsAsciiDigit(t[i]) ? t[i] - '0' : (tolower(t[i]) - 'a' + 10));
    } else {
        for (size_t i = 0; i < t.size() && IsAsciiDigit(t[i]); ++i) value = value * 10 + uint32_t(t[i] - '0');
    }
    // Dropping the top bit keeps the result from turning negative: 0xFFFFFFFF comes back as
    // 0x7FFFFFFF.
    return int32_t(value & 0x7FFFFFFF);
}

// Looks for a line that starts with "#define" within inLimit bytes; answers the bytes
// before it (the stream then stands at its start), or the negated bytes read.
int32_t identify_XBM(CODEC_CHAR_STREAM* inChars, int32_t inLimit) {
    int32_t read = 0;
    for (;;) {
        int32_t lineStart = read;
        char line[8] = {};
        int32_t length = 0;
        int c;
        while ((c = inChars->get(inChars)) >= 0) {
            ++read;
            if (length < 7) line[length] = char(c);
            ++length;
            // A line is cut after 256 bytes and the rest is treated as a new one. This also bounds
            // how many bytes have to be put back below.
            if (c == '\n' || length >= 256) break;
        }
        if (length >= 7 && std::memcmp(line, "#define", 7) == 0) {
            for (int32_t i = 0; i < read - lineStart; ++i) inChars->unget(inChars);
            return lineStart;
        }
        // The limit is tested between lines, so a line that begins within it is still read to its
        // end.
        if (c < 0 || read > inLimit) return -read;
    }
}

int32_t XBM_set_stream(CodecState inState, CODEC_STREAM* inStream) {
    int32_t result = OpenCodecStream<XBM_REF>(inState, inStream, kOpenBuffered);
    if (result != CI_OK) return result;
    auto* ref = static_cast<XBM_REF*>(inState);
    // The character reader runs on the ref's own stream, which must be open first.
    return CIS_setup_char_stream(ref->handle, &ref->stream, &ref->chars, 8);
}

int32_t XBM_get_stream(CodecState inState, CODEC_STREAM* outRecord) {
    return GetCodecStream<XBM_REF>(inState, outRecord);
}

int32_t XBM_get_stream_offset(CodecState inState, int64_t* outPosition, int32_t* outCount, uint8_t** outPointer) {
    return GetCodecStreamOffset<XBM_REF>(inState, outPosition, outCount, outPointer);
}

int32_t XBM_decompress_identify(CODEC_STREAM* inStream) {
    CODEC_STREAM view;
    int32_t result = CIS_open_as_file(nullptr, inStream, &view, kOpenBuffered | kOpenKeepPosition);
    if (result != CI_OK) return result;
    CODEC_CHAR_STREAM chars;
    // Taken before the character reader is set up, so the distance below leads back to the
    // caller's position whatever has been read meanwhile.
    int64_t start = CodecTell(&view);
    bool found = CIS_setup_char_stream(nullptr, &view, &chars, 8) == CI_OK && identify_XBM(&chars, kSearchLimit) >= 0;
    int64_t distance = start - CodecTell(&view);
    CodecSeek(&view, distance, 1);
    (void)CIS_flush_data(nullptr, &view);
    CIS_close_as_file(nullptr, &view);
    return found ? CI_OK : CI_ERR_UNSUPPORTED;
}

CodecState XBM_decompress_open(CODEC_HANDLE* inHandle, CODEC_STREAM* inStream, const CODEC_MEMORY* inMemory) {
    return NewCodecRef<XBM_REF>(inHandle, inStream, inMemory, XBM_set_stream);
}

int32_t XBM_decompress_close(CodecState inState) {
    auto* ref = static_cast<XBM_REF*>(inState);
    if (!ref) return CI_OK;
    // The character reader lives inside the ref, so it is reset before the ref is deleted.
    CIS_reset_char_stream(ref->handle, &ref->chars);
    DeleteCodecRef(ref);
    return CI_OK;
}

int32_t XBM_decompress_set_progress(CodecState inState, CodecProgressProc inCallback, uint32_t, void* inValue) {
    auto* ref = static_cast<XBM_REF*>(inState);
    ref->progress = inCallback;
    ref->progressInfo.clientValue = inValue;
    return CI_OK;
}

bool EndsWith(const std::string& inText, const char* inEnd, size_t inMinimum) {
    size_t n = std::strlen(inEnd);
    return (inText.size() > inMinimum || inText == inEnd) && inText.size() >= n &&
           inText.compare(inText.size() - n, n, inEnd) == 0;
}

int32_t XBM_decompress_image_start(CodecState inState, CODEC_IMAGE_INFO* outInfo) {
    auto* ref = static_cast<XBM_REF*>(inState);
    if (identify_XBM(&ref->chars, kSearchLimit) < 0) return CI_ERR_UNSUPPORTED;
    ref->width = ref->height = 0;
    std::string token;
    for (;;) {
        if (!NextToken(&ref->chars, &token)) return CI_ERR_READ;
        if (token == "#define") {
            std::string name, number;
            if (!NextToken(&ref->chars, &name)) return CI_ERR_READ;
            // Names carry a prefix, so only the ending counts: "icon_width" and a bare "width"
            // both match. Other names, such as "icon_x_hot", have their value read and dropped.
            bool isWidth = EndsWith(name, "width", 4), isHeight = EndsWith(name, "height", 5);
            if (!NextToken(&ref->chars, &number)) {
                // Data ending in a size line are reported as unsupported, elsewhere as a read
                // error.
                if (isWidth || isHeight) return CI_ERR_UNSUPPORTED;
                return CI_ERR_READ;
            }
            if (isWidth)
                ref->width = get_token_int32(number);
            else if (isHeight)
                ref->height = get_token_int32(number);
        } else if (token[0] == '{') {
            break;
        }
    }
    // A size that was never defined is still 0 from the reset above and is refused here.
    if (ref->width < 1 || ref->height < 1 || !CodecSizeAllowed(uint32_t(ref->width), uint32_t(ref->height)))
        return CI_ERR_UNSUPPORTED;
    ref->dataStart = CodecTell(&ref->stream);
    ref->rowsDelivered = 0;
    ref->bytesPerRow = (ref->width + 7) / 8;
    if (outInfo) {
        *outInfo = CODEC_IMAGE_INFO();
        outInfo->colorSpace = kCSpaceGray;
        outInfo->pixelFormat = PxOneComponent(1);
        outInfo->width = outInfo->width2 = uint32_t(ref->width);
        outInfo->height = outInfo->height2 = uint32_t(ref->height);
    }
    return CI_OK;
}

int32_t XBM_decompress_image_bm_start(CodecState inState, const CODEC_BITMAP_SPEC*, _gcbitmap* outBitmap) {
    auto* ref = static_cast<XBM_REF*>(inState);
    COLOR_TAB256* table = NewColorTable(ref->handle, 2, kCSpaceGray, 1);
    if (table) {
        // A set bit is black in XBM, so index 0 is white and index 1 black.
        table->entries[0] = COLOR_ENTRY{0, 0xFFFF, 0xFFFF, 0xFFFF};
        table->entries[1] = COLOR_ENTRY{1, 0, 0, 0};
    }
    *outBitmap = _gcbitmap();
    // Rows are padded to four bytes: 10 pixels need 2 bytes and get 4, 40 pixels need 5 and get 8.
    // Reading goes by the row bytes passed to it, not by this value.
    outBitmap->rowBytes = uint32_t(ref->bytesPerRow + 3) / 4 * 4;
    outBitmap->depth = 1;
    outBitmap->pixelFormat = PxOneComponent(1);
    outBitmap->right = ref->width;
    outBitmap->bottom = ref->height;
    outBitmap->colorTable = table;
    outBitmap->colorSpace = kCSpaceGray;
    return CI_OK;
}

// Reads one row of values into outRow (null: dropped); false when the numbers run out.
bool ReadRow(XBM_REF* ref, uint8_t* outRow) {
    std::string token;
    for (int32_t i = 0; i < ref->bytesPerRow; ++i) {
        // A closing brace before the row is full ends the data. Values already stored in outRow
        // stay there, but the row is not reported as read.
        if (!NextToken(&ref->chars, &token) || token[0] == '}') return false;
        if (outRow) outRow[i] = Mirror(uint8_t(get_token_int32(token)));
    }
    return true;
}

int32_t XBM_decompress_image_bm_read(CodecState inState, int32_t inRows, uint8_t* outPixels, int32_t inRowBytes) {
    auto* ref = static_cast<XBM_REF*>(inState);
    int32_t n = std::min(inRows, ref->height - ref->rowsDelivered);
    if (n <= 0) return 0;
    ref->progressInfo.rows = uint32_t(n);
    ref->progressInfo.rowsDone = 0;
    // A negative answer from the progress call cancels before anything is read, leaving the
    // position unchanged.
    if (ReportProgress(ref->progress, &ref->progressInfo) < 0) return 0;
    const int32_t done = int32_t(DeliverRows(ref->progress, &ref->progressInfo, uint32_t(n), [&](uint32_t i) {
        return ReadRow(ref, outPixels + size_t(i) * size_t(inRowBytes));
    }));
    // Rows that could not be completed are not counted.
    ref->rowsDelivered += done;
    return done;
}

int32_t XBM_decompress_image_bm_seek(CodecState inState, int32_t inRow, int32_t inMode) {
    auto* ref = static_cast<XBM_REF*>(inState);
    int32_t target;
    switch (inMode) {
        // Modes 0 and 2 take the row as absolute; mode 1 counts from the current one. The target
        // is then held between 0 and the height.
        case 0:
        case 2: target = inRow; break;
        case 1: target = ref->rowsDelivered + inRow; break;
        default: return CI_ERR_SEEK_MODE;
    }
    target = std::clamp(target, 0, ref->height);
    // Numbers vary in length, so a row's place in the text cannot be computed. Going from row 20
    // to row 5 returns to the data start and discards 5 rows; going on to row 25 discards 5 from
    // where it stands.
    if (target < ref->rowsDelivered) {
        int64_t distance = ref->dataStart - CodecTell(&ref->stream);
        if (CodecSeek(&ref->stream, distance, 1) != distance) return CI_ERR_SEEK;
        ref->rowsDelivered = 0;
    }
    while (ref->rowsDelivered < target) {
        if (!ReadRow(ref, nullptr)) return CI_ERR_READ;
        ref->rowsDelivered += 1;
    }
    return ref->rowsDelivered;
}

// Ending an image or a bitmap releases nothing here; the ref is torn down in the close.
int32_t XBM_nothing(CodecState) { return CI_OK; }

int32_t XBM_get_best_bitmap_size(CodecState, uint32_t, uint32_t) { return 0; }

}  // namespace

// Only reading is offered: of the compress entries, just the stream offset is filled, with the
// same function as for reading.
const CODEC_INTERFACE xbm_interface = [] {
    CODEC_INTERFACE t{};
    t.decompress_open = XBM_decompress_open;
    t.decompress_close = XBM_decompress_close;
    t.set_stream = XBM_set_stream;
    t.get_stream = XBM_get_stream;
    t.get_stream_offset_compress = XBM_get_stream_offset;
    t.get_stream_offset_decompress = XBM_get_stream_offset;
    t.decompress_identify = XBM_decompress_identify;
    t.decompress_image_start = XBM_decompress_image_start;
    t.decompress_image_end = XBM_nothing;
    t.decompress_image_bm_start = XBM_decompress_image_bm_start;
    t.decompress_image_bm_end = XBM_nothing;
    t.decompress_image_bm_read = XBM_decompress_image_bm_read;
    t.decompress_image_bm_seek = XBM_decompress_image_bm_seek;
    t.decompress_set_progress = XBM_decompress_set_progress;
    t.get_best_bitmap_size = XBM_get_best_bitmap_size;
    return t;
}();
