/*
 * Turns the bytes of one picture into frames while they still arrive. On the main thread AddData
 * stores bytes in mData, and Continue, Finished and Abort wake the decoder thread. On that thread
 * Run reads through stream callbacks that suspend it until enough bytes are there. It tries the
 * codec library first, then a graphics importer on the whole file, then the ICO reader here.
 * Frames are composed and converted before listeners get them by broadcast, and a listener that
 * accepts one owns it. A load has to end with Finished or Abort, or a thread waiting for more
 * bytes stays suspended.
 */
#include "media/objects/ImageDecoder.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <vector>

#include "media/codecs/CodecClient.h"
#include "media/codecs/PixelConvert.h"
#include "media/objects/BitmapBuf.h"
#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/graphics/GraphicsImport.h"
#include "platform/toolbox/Clock.h"

namespace {

constexpr uint32_t kGIFType = CodecCode("gif ");
constexpr uint32_t kJPEGType = CodecCode("jpeg");
constexpr long kWakeMinimum = 128;  // bytes before the first wake: small blocks do not switch threads

// Rows are rounded up to whole 32-bit words: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 =
// 8 words, so 32 bytes.
uint32_t RowBytesOf(uint64_t width, uint32_t depth) { return uint32_t((width * depth + 31) / 32 * 4); }

// The whole factor a picture is cut by to keep its frame within the budget: 1 when it fits.
long BudgetStep(long width, long height) {
    // Both sides are rounded up, so a 5 by 3 picture cut by 2 keeps 3 by 2 pixels and no side
    // falls to zero. The loop needs sides of at least 1, which UseQvCodec checks before calling.
    long step = 1;
    while (uint64_t((width + step - 1) / step) * uint64_t((height + step - 1) / step) > ImageDecoder::kFramePixels)
        ++step;
    return step;
}

// Whether a canvas of that size stays within the frame budget.
bool CanvasWithinBudget(long width, long height) {
    return width >= 1 && height >= 1 && uint64_t(width) * uint64_t(height) <= ImageDecoder::kFramePixels;
}

// Keeps every step-th pixel of a row of the given depth (1, 2 or 4 bits, or whole bytes).
void SampleRow(const uint8_t* in, uint8_t* out, uint32_t depth, long outWidth, long step) {
    if (depth % 8 == 0) {
        const size_t size = depth / 8;
        for (long x = 0; x < outWidth; ++x)
            std::memcpy(out + size_t(x) * size, in + size_t(x) * size_t(step) * size, size);
        return;
    }
    // Below 8 bits several pixels share a byte, the leftmost in the highest bits. With depth 4 and
    // step 3, output pixel 1 is read from bit 12 (low half of byte 1) and written at bit 4 (low
    // half of byte 0).
    const uint32_t mask = (1u << depth) - 1;
    for (long x = 0; x < outWidth; ++x) {
        const uint64_t from = uint64_t(x) * uint64_t(step) * depth, to = uint64_t(x) * depth;
        const uint32_t value = (in[from / 8] >> (8 - depth - from % 8)) & mask;
        // The bits are merged by OR, so the output row must be zero beforehand; UseQvCodec clears
        // the pixels of frames of up to 8 bits for this.
        out[to / 8] = uint8_t(out[to / 8] | value << (8 - depth - to % 8));
    }
}

bool SameColor(const COLOR_ENTRY& a, const COLOR_ENTRY& b) {
    return a.red == b.red && a.green == b.green && a.blue == b.blue;
}

// The first of the first 256 table entries with the frame's transparent colour; -1 when none.
int TransparentIndex(const BitmapBuf* frame) {
    // Copy mode 36 is what UseQvCodec sets when the codec reports a transparent colour, and 64 is
    // set otherwise. CreateARGBBitmap turns 36 back into 64 once alpha carries the transparency,
    // after which no index is looked for.
    const COLOR_TAB256* table = frame->bitmap.colorTable;
    if (!table || frame->copyMode != 36) return -1;
    const uint32_t count = std::min<uint32_t>(table->count, 256);
    for (uint32_t i = 0; i < count; ++i)
        if (SameColor(table->entries[i], frame->transparent)) return int(i);
    return -1;
}

// The frame takes over the new buffer, which must come from malloc or calloc since the next
// replacement frees it with free. Depth, pixel format and bounds are left as they were: a caller
// that changes the layout sets them itself.
void ReplacePixels(BitmapBuf* frame, uint8_t* pixels, uint32_t rowBytes) {
    std::free(frame->bitmap.pixels);
    frame->bitmap.pixels = pixels;
    frame->bitmap.rowBytes = rowBytes;
    frame->ForgetDrawable();
}

// The caller checks that the bytes exist. Each char goes through uint8_t first, as a signed char
// of 0xFF would otherwise widen to 0xFFFFFFFF and spoil the higher bytes. The bytes 28 00 00 00
// (hexadecimal) read as 40.
uint32_t ReadLE32(const std::string& data, size_t at) {
    return uint32_t(uint8_t(data[at])) | uint32_t(uint8_t(data[at + 1])) << 8 | uint32_t(uint8_t(data[at + 2])) << 16 |
           uint32_t(uint8_t(data[at + 3])) << 24;
}

uint16_t ReadLE16(const std::string& data, size_t at) {
    return uint16_t(uint8_t(data[at]) | uint8_t(data[at + 1]) << 8);
}

}  // namespace

// The decoders that exist, added by the constructor and removed by the destructor, so that StopAll
// can reach them.
std::vector<ImageDecoder*> ImageDecoder::sLive;
// How many Run calls are in progress. StopAll waits for it to reach zero.
std::atomic<int> ImageDecoder::sRunning{0};

// The URL is looked at just for the favicon test; the bytes come through AddData.
ImageDecoder::ImageDecoder(const char* url) : LThread(0, threadOption_CreateIfNeeded) {
    if (IsFavicon(url)) mFlags |= kFavicon;
    sLive.push_back(this);
}

ImageDecoder::~ImageDecoder() {
    // The decoder leaves the list before its listeners hear that it is gone, so a StopAll called
    // from one of them no longer finds it.
    std::erase(sLive, this);
    BroadcastMessage(msg_DecoderGone, nullptr);
}

// Aborts the listed decoders and waits up to inWaitMs for their runs to end; false means that some
// run was still going at the deadline. With 0 it looks once and does not wait. Called from inside
// a run it could only time out, since that run is counted too.
bool ImageDecoder::StopAll(int inWaitMs) {
    // Aborting wakes threads and may lead to decoders being destroyed, which changes sLive. So the
    // loop walks a copy and looks each pointer up in the real list before using it.
    for (ImageDecoder* decoder : std::vector<ImageDecoder*>(sLive))
        if (std::find(sLive.begin(), sLive.end(), decoder) != sLive.end()) decoder->Abort();
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(inWaitMs);
    // An aborted decoder reads no more data: its codec gives up and its run ends.
    while (sRunning.load() > 0) {
        if (std::chrono::steady_clock::now() >= until) return false;
        LThread::Yield();
    }
    return true;
}

bool ImageDecoder::IsFavicon(const char* url) {
    if (!url) return false;
    const size_t length = std::strlen(url);
    static const char kName[] = "favicon.";
    const size_t nameLength = sizeof kName - 1;
    // "favicon." and exactly three more characters end the URL.
    if (length < nameLength + 3) return false;
    // For "/favicon.ico" the length is 12, so the comparison starts at 12 - 3 - 8 = 1 and matches.
    // "favicon.jpeg" is also 12 long but compares "avicon.j" and fails. What stands before the
    // name is not tested.
    const char* at = url + length - 3 - nameLength;
    for (size_t i = 0; i < nameLength; ++i)
        if (std::tolower(uint8_t(at[i])) != kName[i]) return false;
    return true;
}

// ---- Main thread ----------------------------------------------------------------------------

void ImageDecoder::AddData(const char* bytes, long offset, long length) {
    // An empty block before the first real one leaves mHaveData false, so Run can still tell that
    // nothing came. Storing wakes nobody: the caller follows with Continue or Finished.
    if (!mHaveData && length < 1) return;
    mHaveData = true;
    if (length < 1 || offset < 0 || !bytes) return;
    const size_t end = size_t(offset) + size_t(length);
    // Blocks are placed by offset: one that overlaps earlier bytes overwrites them, and the buffer
    // only grows. Growing may move the buffer, so the reading side keeps no pointer into it across
    // a wait.
    if (mData.size() < end) mData.resize(end);
    std::memcpy(mData.data() + offset, bytes, size_t(length));
}

void ImageDecoder::Continue() { Wake(); }

// With kAllData set, Wake ignores its size limits and StreamRead hands out a short last block
// instead of waiting for a full one.
void ImageDecoder::Finished() {
    mFlags |= kAllData;
    Wake();
}

// Both flags are needed: kAllData gets past the limits in Wake and ends the wait in UseQTCodec,
// which tests that flag alone, while kAborted makes the stream callbacks give up.
void ImageDecoder::Abort() {
    mFlags |= kAllData | kAborted;
    Wake();
}

void ImageDecoder::Wake() {
    const long length = long(mData.size());
    // Until all data is there, a wake needs at least 128 bytes and more than at the last one.
    // Starting from nothing, 100 bytes wake nobody, 300 do, and a second call at 300 does not.
    // After Finished or Abort every call goes through.
    if (!(mFlags & kAllData) && (length <= mWokenAt || length < kWakeMinimum)) return;
    mWokenAt = length;
    if (IsSuspended()) Resume();
}

// ---- Decoder thread -------------------------------------------------------------------------

void ImageDecoder::WaitForData() {
    // Returning says only that the thread was resumed, not that the bytes wanted have come. Each
    // caller therefore waits in a loop that tests its own condition again.
    mWaiting = true;
    Suspend();
    mWaiting = false;
}

// Gives the codec exactly the count it asked for, waiting as long as needed; fewer bytes come only
// at the end of complete data.
int32_t ImageDecoder::StreamRead(void* context, void* buffer, int32_t count) {
    auto* self = static_cast<ImageDecoder*>(context);
    if (!buffer || !self || !self->mHaveData || count < 1) return CI_ERR_READ;
    for (;;) {
        if (self->mFlags & kAborted) return -5;
        const long size = long(self->mData.size());
        long wanted = count;
        // With 1,000 bytes stored, position 900 and a count of 200, the read waits. Once kAllData
        // is set, wanted becomes 100 and those bytes are returned; the next read finds 0 left and
        // reports the end.
        if (self->mFlags & kAllData) wanted = std::clamp<long>(size - self->mReadPos, 0, count);
        if (self->mReadPos + wanted <= size) {
            if (wanted == 0) return CI_ERR_NO_MORE_IMAGES;
            std::memcpy(buffer, self->mData.data() + self->mReadPos, size_t(wanted));
            self->mReadPos += wanted;
            return int32_t(wanted);
        }
        self->WaitForData();
    }
}

// Mode 1 counts from the current position, other modes from the start. The result is the part of
// the offset that could be carried out, not the new position.
int64_t ImageDecoder::StreamSeek(void* context, int64_t offset, int32_t mode) {
    auto* self = static_cast<ImageDecoder*>(context);
    if (!self || !self->mHaveData || (self->mFlags & kAborted)) return 0;
    int64_t target = offset + (mode == 1 ? self->mReadPos : 0);
    // A forward seek past the stored bytes waits for them, as the target may still arrive. A zero
    // or negative offset does not wait.
    while (int64_t(self->mData.size()) < target && !(self->mFlags & kAllData) && offset > 0) {
        self->WaitForData();
        if (self->mFlags & kAborted) return 0;
    }
    const int64_t clamped = std::clamp<int64_t>(target, 0, int64_t(self->mData.size()));
    self->mReadPos = long(clamped);
    // With 1,000 bytes in all, position 900 and a relative offset of 300, the target 1,200 is cut
    // to 1,000 and 100 is returned. From position 50 an offset of -80 stops at 0 and returns -50.
    return offset - (target - clamped);
}

int64_t ImageDecoder::StreamTell(void* context) {
    auto* self = static_cast<ImageDecoder*>(context);
    return self ? int64_t(self->mReadPos) : int64_t(CI_ERR_READ);
}

// The codec calls this while it delivers rows. It notes how far the picture has come and now and
// then shows the partial frame to the listeners. Each path returns 0: an abort reaches the codec
// through StreamRead instead.
int32_t ImageDecoder::Progress(CODEC_BM_PROGRESS_INFO* info) {
    if (!info || !info->delivering || !info->clientValue) return 0;
    auto* self = static_cast<ImageDecoder*>(info->clientValue);
    // The listeners fill in the number; it stays 0 when none answers.
    long started = 0;
    self->BroadcastMessage(msg_DecoderImagesStarted, &started);
    // Progress copies are for the first image of a request, and not for tables with alpha.
    if (started >= 2 || (self->mFlags & (kAlphaTable | kAborted))) return 0;
    // The row count only moves up here, and the flag records that there is something new since the
    // last copy shown. UseQvCodec also reads mRowsDone, to tell a partly read picture from an
    // empty one.
    if (long(info->rowsDone) > self->mRowsDone) {
        self->mRowsDone = long(info->rowsDone);
        self->mFlags |= kProgressChanged;
    }
    // Times are in ticks, 60 to the second. A first call at tick 1000 sets the limit to 1090,
    // about a second and a half later; a call at 1091 may show a copy, and the next follows more
    // than 20 ticks after that.
    const UInt32 now = TickCount();
    if (now <= self->mNextProgress) return 0;
    if (self->mNextProgress == 0) {
        // The first copy waits: a picture that arrives quickly is shown whole.
        self->mNextProgress = now + 90;
        return 0;
    }
    if (self->mProgressFrame && (self->mFlags & kProgressChanged)) {
        self->mFlags &= UInt8(~kProgressChanged);
        self->BroadcastMessage(msg_DecoderProgress, self->mProgressFrame);
    }
    // While data is still coming the other threads get a turn, so that more of it can be stored.
    // With all data there the decoder carries on without yielding.
    if (!(self->mFlags & kAllData)) LThread::Yield();
    // The clock is read again because the yield may have taken long; the old value could put the
    // next limit in the past.
    self->mNextProgress = TickCount() + 20;
    return 0;
}

void* ImageDecoder::Run() {
    ++sRunning;
    // The count drops when Run is left by any way out. On the normal way this comes after the
    // run-ends message, so StopAll sees zero only once the listeners have been told.
    struct Ended {
        ~Ended() { --sRunning; }
    } ended;
    BroadcastMessage(msg_DecoderRunBegins, nullptr);
    // Run does not wait for its first bytes: a thread resumed with none stored fails at once with
    // code 3. Code 1 below means that there were bytes but no route could read them.
    if (!mHaveData || mData.empty()) {
        long noData = 3;
        BroadcastMessage(msg_DecoderFailed, &noData);
    } else {
        CODEC_STREAM stream;
        stream.hint = 300;
        stream.context = this;
        stream.read = StreamRead;
        stream.seek = StreamSeek;
        stream.tell = StreamTell;
        uint32_t codecClass = kCodecClassImage, codecType = 0;
        long result = -1;
        // Only a certain match is decoded here; anything less waits for the whole file.
        if (CI_match_decoder(0x10000, nullptr, 0, &stream, &codecClass, &codecType) == 0) {
            // Matching read from the stream, so the position goes back to the start before the
            // codec opens the same data.
            mReadPos = 0;
            result = UseQvCodec(&stream, codecClass, codecType);
        }
        // The other routes are tried only if the codec gave no accepted frame: UseQvCodec returns
        // 0 as soon as one was taken, even when a later frame breaks off.
        if (result != 0) result = UseQTCodec();
        if (result != 0) {
            long unreadable = 1;
            BroadcastMessage(msg_DecoderFailed, &unreadable);
        }
    }
    if (mProgressFrame && (mFlags & kProgressChanged)) {
        mFlags &= UInt8(~kProgressChanged);
        BroadcastMessage(msg_DecoderProgress, mProgressFrame);
    }
    BroadcastMessage(msg_DecoderRunEnds, nullptr);
    return nullptr;
}

// The frame last kept is known to the listeners, not to this object. The pointer stays null when
// none answers, and the frame remains its holder's: it is read here, not changed or deleted.
BitmapBuf* ImageDecoder::AskLastFrame() {
    BitmapBuf* last = nullptr;
    BroadcastMessage(msg_DecoderLastFrame, &last);
    return last;
}

// Passes ownership on either way: an accepted frame belongs to its receiver, a refused one is
// deleted here. The caller must not touch the frame afterwards, so whatever it still needs has to
// be read before the call.
bool ImageDecoder::HandOver(BitmapBuf* frame) {
    DecodedImage image;
    image.type = DecodedImage::kFrame;
    image.object = frame;
    BroadcastMessage(msg_DecoderImage, &image);
    if (!image.accepted) DeleteBitmap(frame);
    return image.accepted;
}

// Decodes the single image of an ordinary picture, or the images of a GIF in turn. Each is
// allocated, announced by size, read, converted and handed over. The result is 0 once a frame was
// accepted and -1 otherwise, which sends Run to the next route.
long ImageDecoder::UseQvCodec(CODEC_STREAM* stream, uint32_t codecClass, uint32_t codecType) {
    CodecHandle handle = CI_decompress_open(0, codecClass, codecType, stream, nullptr);
    if (!handle) return -1;
    CI_decompress_bm_set_progress(handle, Progress, 1, this);
    const bool gif = codecType == kGIFType;
    long result = -1;
    long frames = 0;
    SInt16 previousDisposal = 0;
    long coveredWidth = 0, coveredHeight = 0;  // of a GIF frame smaller than its screen
    bool stop = false;
    // Other formats stop after one image; a GIF goes on until no further image starts, a frame is
    // empty or refused, or the decoder is aborted.
    while (!stop && !(mFlags & kAborted) && (gif || frames == 0)) {
        CODEC_IMAGE_INFO info;
        if (CI_decompress_image_start(handle, &info) != CI_OK) break;
        BitmapBuf* frame = CreateBitmap();
        if (!frame || CI_decompress_image_bm_start(handle, nullptr, &frame->bitmap) != CI_OK) {
            DeleteBitmap(frame);
            CI_decompress_image_end(handle);
            break;
        }
        ++frames;
        // A reference into the frame, so it follows the changes the conversions make, and it ends
        // with the frame: it is not used after HandOver or DeleteBitmap.
        _gcbitmap& bm = frame->bitmap;
        if (bm.left < 0) {
            bm.right += bm.left;
            bm.left = 0;
        }
        if (bm.top < 0) {
            bm.bottom += bm.top;
            bm.top = 0;
        }
        const long width = frame->Width(), height = frame->Height();
        // A picture past the memory budget is read in bands of step rows and kept at 1/step
        // of its size; it still tells its full size, and is drawn scaled into its box. Frames
        // of a GIF are composed on their screen and are not cut.
        const long step =
            width < 1 || height < 1 || gif || bm.depth == 0 || bm.depth > 64 ? 1 : BudgetStep(width, height);
        // The codec's own row length has to be saved before bm.rowBytes is set to the shorter kept
        // row: the band is still filled with rows of full width.
        const uint32_t sourceRowBytes = bm.rowBytes;
        const long keptWidth = (width + step - 1) / step, keptHeight = (height + step - 1) / step;
        if (step > 1) bm.rowBytes = RowBytesOf(uint64_t(keptWidth), bm.depth);
        std::vector<uint8_t> band;
        bool allocated = width >= 1 && height >= 1 && (step > 1 || CanvasWithinBudget(width, height)) &&
                         (bm.pixels = static_cast<uint8_t*>(std::malloc(size_t(keptHeight) * bm.rowBytes + 16)));
        if (allocated && step > 1) {
            try {
                band.resize(size_t(sourceRowBytes) * size_t(step));
            } catch (const std::bad_alloc&) {
                allocated = false;
            }
        }
        if (!allocated) {
            // No memory for the frame's pixels (or a GIF frame past the budget): it is dropped.
            DeleteBitmap(frame);
            CI_decompress_image_bm_end(handle);
            CI_decompress_image_end(handle);
            break;
        }
        // Rows that never arrive keep this fill. Up to 8 bits it must be zero, as SampleRow merges
        // its bits into the row.
        std::memset(bm.pixels, bm.depth > 8 ? 255 : 0, size_t(keptHeight) * bm.rowBytes + 16);
        frame->copyMode = 64;
        if (CI_get_transparent_color(handle, &frame->transparent) == CI_OK) frame->copyMode = 36;
        long canvasWidth = width, canvasHeight = height;
        if (gif) {
            uint32_t control[2] = {};
            if (CI_get_private_data(handle, kGIFType, 1, control) == CI_OK) {
                frame->disposal = SInt16(control[1] & 0xFFFF);
                // The upper half of the first word is the delay in hundredths of a second, turned
                // into 60ths with rounding: 10 gives (600 + 30) / 100 = 6, and 1 gives 90 / 100 =
                // 0.
                const long hundredths = long(control[0] >> 16);
                frame->delay = std::max<long>(0, (hundredths * 60 + 30) / 100);
            }
            uint32_t screenWidth = 0, screenHeight = 0;
            if (CI_get_private_data(handle, kGIFType, 5, &screenWidth, &screenHeight) == CI_OK &&
                long(screenWidth) >= width && long(screenHeight) >= height) {
                canvasWidth = long(screenWidth);
                canvasHeight = long(screenHeight);
            }
            // An 80 by 100 frame at the corner of a 100 by 100 screen records a width of 80 and
            // leaves the height 0, as that side is filled. The pair is sent after the loop if the
            // GIF had no second frame.
            if (width < canvasWidth && bm.left == 0) coveredWidth = width;
            if (height < canvasHeight && bm.top == 0) coveredHeight = height;
        }
        // Sent before any row is read, so the listeners know the picture's size while it is still
        // arriving.
        DecoderSize size{int32_t(canvasWidth), int32_t(canvasHeight)};
        BroadcastMessage(msg_DecoderSize, &size);
        if (step > 1) {
            // From here on the frame is what is kept of it.
            canvasWidth = keptWidth;
            canvasHeight = keptHeight;
        }
        if (bm.colorTable && (bm.colorTable->colorSpace & kCSpaceAlpha))
            mFlags |= kAlphaTable;
        else
            mFlags &= UInt8(~kAlphaTable);
        // Progress copies show the rows read so far: a frame read in bands has none to show.
        if (frames == 1) {
            // Only the first frame is shown while it grows. Progress sends this pointer to the
            // listeners, so it is cleared again right after reading, before the frame is
            // converted, deleted or handed over.
            mProgressFrame = step > 1 ? nullptr : frame;
            mRowsDone = 0;
        }
        int32_t rows = 0;
        if (step == 1) {
            rows = CI_decompress_image_bm_read(handle, int32_t(height), bm.pixels, int32_t(bm.rowBytes));
        } else {
            for (long kept = 0; kept < keptHeight && !(mFlags & kAborted); ++kept) {
                // A height of 10 with step 4 keeps 3 rows and reads bands of 4, 4 and 2. The first
                // row of each band is the one kept, so a band cut short by missing data still
                // gives its row.
                const int32_t wanted = int32_t(std::min<long>(step, height - kept * step));
                const int32_t got = CI_decompress_image_bm_read(handle, wanted, band.data(), int32_t(sourceRowBytes));
                if (got <= 0) break;
                SampleRow(band.data(), bm.pixels + size_t(kept) * bm.rowBytes, bm.depth, keptWidth, step);
                rows += got;
                if (got < wanted) break;
            }
            // The bounds shrink to the kept size, so that Width and Height fit the buffer in the
            // conversions below.
            bm.right = int32_t(bm.left + keptWidth);
            bm.bottom = int32_t(bm.top + keptHeight);
        }
        mProgressFrame = nullptr;
        // An error from the read is forgiven if Progress saw rows come in: a broken picture is
        // shown as far as it got.
        if (rows <= 0 && mRowsDone == 0) {
            DeleteBitmap(frame);
            stop = true;
        } else {
            if (gif) {
                uint32_t screenWidth = 0, screenHeight = 0;
                // Asked again now that the frame is read. Each side takes the larger of the two
                // values, so the canvas holds both the frame and the screen.
                if (CI_get_private_data(handle, kGIFType, 5, &screenWidth, &screenHeight) == CI_OK) {
                    canvasWidth = std::max(canvasWidth, long(screenWidth));
                    canvasHeight = std::max(canvasHeight, long(screenHeight));
                }
                if (frames > 1) {
                    DecoderSize grown{int32_t(canvasWidth), int32_t(canvasHeight)};
                    BroadcastMessage(msg_DecoderSize, &grown);
                }
                // What the frame is drawn over follows the previous frame's disposal: its
                // result kept (0, 1), the background (2), or what was there before it (3).
                const BitmapBuf* base = nullptr;
                if (previousDisposal < 2) {
                    base = AskLastFrame();
                } else if (previousDisposal == 3) {
                    // A frame that is itself to be undone cannot be the base, so the search goes
                    // back past it. If frame 1 has disposal 1 and frames 2 and 3 have 3, frame 4
                    // starts at frame 3, passes 2 and is drawn over 1.
                    const BitmapBuf* last = AskLastFrame();
                    base = last ? last->previous : nullptr;
                    while (base && base->disposal == 3) base = base->previous;
                }
                CombineBitmaps(base, frame, canvasWidth, canvasHeight);
            } else if (bm.depth < 8) {
                // A picture without a screen needs just its own pixels widened to bytes. The two
                // colour conversions below exclude each other: each returns at once unless the
                // frame has its colour space.
                ExpandBitmap(frame);
            } else {
                CMYtoRGBBitmap(frame);
                LabToRGBBitmap(frame);
            }
            // Frames with a colour table become ARGB on the full canvas, which lets the next GIF
            // frame be laid over them by alpha. Greys have no table and stay at 8 bits, and so do
            // frames whose table holds alpha.
            if (bm.depth <= 8) CreateARGBBitmap(frame, canvasWidth, canvasHeight, (mFlags & kAlphaTable) != 0);
            if (bm.depth == 32 && codecType == kJPEGType && frame->Width() == 16) {
                // Small JPEGs are icons: they are drawn opaque whatever their pad byte holds.
                for (long y = 0; y < frame->Height(); ++y)
                    for (long x = 0; x < 16; ++x) bm.pixels[size_t(y) * bm.rowBytes + size_t(x) * 4] = 255;
                bm.pixelFormat = kPxARGB32;
                bm.colorSpace = kCSpaceRGB | kCSpaceAlpha;
            }
            if ((mFlags & kFavicon) && CreateARGBBitmap(frame, -1, -1, (mFlags & kAlphaTable) != 0))
                SetTransparentBorder(bm.pixels, bm.right, bm.bottom);
            // Read before HandOver, which may delete the frame.
            previousDisposal = frame->disposal;
            if (HandOver(frame))
                result = 0;
            else
                stop = true;
        }
        CI_decompress_image_bm_end(handle);
        CI_decompress_image_end(handle);
    }
    if (gif && frames <= 1) {
        DecoderSize covered{int32_t(coveredWidth), int32_t(coveredHeight)};
        BroadcastMessage(msg_DecoderScreen, &covered);
    }
    uint32_t count = 0;
    if (gif && CI_get_private_data(handle, kGIFType, 2, &count) == CI_OK) {
        // A count of 0 is passed on as -1 and a negative one as 0; other values go through
        // unchanged. The codec is asked after the last frame, so the listeners hear this after the
        // images.
        long loops = int32_t(count) == 0 ? -1 : int32_t(count) < 0 ? 0 : long(count);
        BroadcastMessage(msg_DecoderLoopCount, &loops);
    }
    CI_decompress_close(handle);
    return result;
}

// Works on a file, not a stream, so it first waits until all bytes are stored. An aborted or
// incomplete load ends here with -1. If the temporary file or an importer for it cannot be had,
// the ICO reader gets its turn.
long ImageDecoder::UseQTCodec() {
    if (mFlags & kNetworkError) return -1;  // the data is incomplete
    while (!(mFlags & kAllData)) WaitForData();
    if (!mHaveData || mData.empty() || (mFlags & kAborted)) return -1;
    FSSpec file;
    if (CreateTemporaryFileWith("image-", mData, &file) == noErr) {
        GraphicsImportComponent importer = nullptr;
        const OSErr found = GetGraphicsImporterForFile(&file, &importer);
        (void)FSpDelete(&file);
        if (found == noErr && importer) {
            DecodedImage image;
            image.type = DecodedImage::kImporter;
            image.object = importer;
            // The bounds are taken while the importer is certainly still ours; the size message
            // below then needs nothing more from it.
            Rect bounds;
            GraphicsImportGetBoundsRect(importer, &bounds);
            BroadcastMessage(msg_DecoderImage, &image);
            DecoderSize size{int32_t(bounds.right - bounds.left), int32_t(bounds.bottom - bounds.top)};
            BroadcastMessage(msg_DecoderSize, &size);
            // A refused importer is closed here, an accepted one is its receiver's to close. The
            // result is 0 in both cases, as the picture was readable, so Run reports no failure.
            if (!image.accepted) CloseComponent(importer);
            return 0;
        }
    }
    return LoadICOFormat();
}

long ImageDecoder::LoadICOFormat() {
    BitmapBuf* frame = nullptr;
    const long result = ReadICO(mData, &frame);
    if (result != 0) return result;
    DecoderSize size{frame->Width(), frame->Height()};  // read now: a refused frame is deleted
    HandOver(frame);
    BroadcastMessage(msg_DecoderSize, &size);
    return 0;
}

// Reads one icon from the file into a new 32-bit frame. On 0 the caller owns outFrame; on any
// failure the result is -43 and outFrame is null. Sizes and offsets come from the file, so each is
// checked against the data before it is used.
long ImageDecoder::ReadICO(const std::string& data, BitmapBuf** outFrame) {
    constexpr long kFailed = -43;
    *outFrame = nullptr;
    if (data.size() < 6 || ReadLE16(data, 0) != 0 || ReadLE16(data, 2) != 1) return kFailed;
    const long count = ReadLE16(data, 4);
    // A 6-byte header is followed by 16 bytes for each entry. With this check the fields of all
    // entries can be read without further tests.
    if (data.size() < size_t(6 + 16 * count)) return kFailed;
    // The entry: a 16 x 16 of 32 bits at once; else the last 16 x 16 of at most 8 bits that
    // has at least the bits of the best so far; else the last entry.
    long chosen = -1, bestBits = -1;
    for (long i = 0; i < count; ++i) {
        const size_t at = size_t(6 + 16 * i);
        const long w = uint8_t(data[at]), h = uint8_t(data[at + 1]), bits = ReadLE16(data, at + 6);
        if (w == 16 && h == 16 && bits == 32) {
            chosen = i;
            break;
        }
        // Of 16 x 16 entries with 4, 8 and 8 bits the third wins, as equal depth replaces the
        // earlier choice. One of 24 bits is passed over here and can be taken only as the last
        // entry.
        if (w == 16 && h == 16 && bits <= 8 && bits >= bestBits) {
            chosen = i;
            bestBits = bits;
        }
    }
    if (chosen < 0) chosen = count - 1;
    if (chosen < 0) return kFailed;
    const size_t entry = size_t(6 + 16 * chosen);
    const bool square = data[entry] == data[entry + 1];
    const long colorCount = uint8_t(data[entry + 2]);
    const size_t offset = ReadLE32(data, entry + 12);
    // The offset is compared with the size before the subtraction, which is unsigned and would
    // wrap round. The 40 bytes are the bitmap header whose fields are read below.
    if (offset == 0 || offset >= data.size() || data.size() - offset < 40) return kFailed;
    const long width = long(int32_t(ReadLE32(data, offset + 4)));
    const long stored = long(int32_t(ReadLE32(data, offset + 8)));
    // The stored height normally counts the colour rows and the mask rows together: 32 for a 16 x
    // 16 icon. Some square icons store the plain height; there 16 equals the width and is taken as
    // it is, not halved to 8.
    long height = stored / 2;
    if (square && (stored & ~1L) == width) height = stored;
    const long bits = ReadLE16(data, offset + 14);
    // The limit of 128 a side keeps the size sums below small, and a nonzero compression field is
    // refused because the rows are read as plain pixels.
    if (width < 1 || width > 128 || height < 1 || height > 128 || ReadLE32(data, offset + 16) != 0) return kFailed;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 24 && bits != 32) return kFailed;
    // A colour count of 0 stands for the full 2, 16 or 256 entries. The count also decides where
    // the pixels begin: 4 bits with 10 colours take 40 bytes of palette, so the rows start 80
    // bytes after the icon's offset.
    long paletteCount = 0;
    if (bits <= 8)
        paletteCount = colorCount == 0 ? (bits == 1 ? 2 : bits == 4 ? 16 : 256) : (bits == 8 ? 256 : colorCount);
    size_t at = offset + 40;
    std::vector<uint32_t> palette(static_cast<size_t>(paletteCount));
    for (long i = 0; i < paletteCount; ++i, at += 4) {
        if (at + 4 > data.size()) return kFailed;
        // Palette colours start transparent; the mask makes them opaque.
        palette[size_t(i)] =
            uint32_t(uint8_t(data[at + 2])) << 16 | uint32_t(uint8_t(data[at + 1])) << 8 | uint8_t(data[at]);
    }
    // A pixel may name an entry the file's short palette lacks: such a pixel is transparent
    // black, as an 8-bit index past the table is.
    auto colour = [&palette](size_t index) { return index < palette.size() ? palette[index] : 0u; };
    // Colour and mask rows both fill whole 32-bit words. A 16-pixel row at 4 bits takes 64 bits,
    // or 8 bytes; its mask takes 16 bits, rounded up to 4 bytes.
    const size_t colorRow = (size_t(width) * size_t(bits) + 31) / 32 * 4;
    const size_t maskRow = (size_t(width) + 31) / 32 * 4;
    const size_t colorStart = at;
    const size_t maskStart = colorStart + colorRow * size_t(height);
    // This one test covers every read in the pixel loop. A 32-bit icon brings its own alpha, so
    // its mask is not used and may be absent.
    if (maskStart > data.size() || (bits < 32 && maskStart + maskRow * size_t(height) > data.size())) return kFailed;
    // Rows are padded to a multiple of 4 pixels of 4 bytes: 17 pixels take 5 * 16 = 80 bytes.
    // SetTransparentBorder counts on this same padding.
    const uint32_t rowBytes = uint32_t((width + 3) / 4 * 16);
    auto* pixels = static_cast<uint8_t*>(std::malloc(size_t(rowBytes) * size_t(height)));
    BitmapBuf* frame = pixels ? CreateBitmap() : nullptr;
    if (!frame) {
        std::free(pixels);
        return kFailed;
    }
    std::memset(pixels, 255, size_t(rowBytes) * size_t(height));
    for (long y = 0; y < height; ++y) {
        const size_t row = colorStart + colorRow * size_t(height - 1 - y);  // rows are stored bottom-up
        uint8_t* out = pixels + size_t(y) * rowBytes;
        for (long x = 0; x < width; ++x, out += 4) {
            uint32_t argb = 0;
            switch (bits) {
                // The leftmost pixel sits in the highest bits. At 4 bits, pixel 3 lies in byte 1,
                // and being odd it takes the low half.
                case 1: argb = colour(size_t((uint8_t(data[row + size_t(x / 8)]) >> (7 - x % 8)) & 1)); break;
                case 4: argb = colour(size_t((uint8_t(data[row + size_t(x / 2)]) >> (x % 2 ? 0 : 4)) & 15)); break;
                case 8: argb = colour(uint8_t(data[row + size_t(x)])); break;
                case 24: {
                    const size_t p = row + size_t(x) * 3;
                    argb =
                        uint32_t(uint8_t(data[p + 2])) << 16 | uint32_t(uint8_t(data[p + 1])) << 8 | uint8_t(data[p]);
                    break;
                }
                default: {
                    const size_t p = row + size_t(x) * 4;
                    argb = uint32_t(uint8_t(data[p + 3])) << 24 | uint32_t(uint8_t(data[p + 2])) << 16 |
                           uint32_t(uint8_t(data[p + 1])) << 8 | uint8_t(data[p]);
                    break;
                }
            }
            if (bits < 32) {
                // A mask bit of 1 leaves alpha at 0, so the pixel is transparent; 0 makes it
                // opaque. The mask is stored bottom-up like the colours.
                const size_t maskByte = maskStart + maskRow * size_t(height - 1 - y) + size_t(x / 8);
                if (((uint8_t(data[maskByte]) >> (7 - x % 8)) & 1) == 0) argb |= 0xFF000000u;
            }
            // Written byte by byte as alpha, red, green, blue, so the order in memory does not
            // depend on the machine.
            out[0] = uint8_t(argb >> 24);
            out[1] = uint8_t(argb >> 16);
            out[2] = uint8_t(argb >> 8);
            out[3] = uint8_t(argb);
        }
    }
    _gcbitmap& bm = frame->bitmap;
    bm.pixels = pixels;
    bm.rowBytes = rowBytes;
    bm.depth = 32;
    bm.pixelFormat = kPxARGB32;
    bm.right = int32_t(width);
    bm.bottom = int32_t(height);
    bm.colorSpace = kCSpaceRGB | kCSpaceAlpha;
    // The edge is faded for every icon read here, whether or not the URL named a favicon.
    SetTransparentBorder(pixels, width, height);
    *outFrame = frame;
    return 0;
}

// ---- Frame conversions ----------------------------------------------------------------------

bool ImageDecoder::ExpandBitmap(BitmapBuf* frame) {
    // Gives each pixel of a 1, 2 or 4-bit frame a byte of its own. Other depths and a lack of
    // memory return false with the frame unchanged.
    _gcbitmap& bm = frame->bitmap;
    const uint32_t depth = bm.depth;
    if (depth != 1 && depth != 2 && depth != 4) return false;
    const long width = frame->Width(), height = frame->Height();
    const uint32_t rowBytes = uint32_t((width + 7) / 8 * 8);
    auto* pixels = static_cast<uint8_t*>(std::calloc(size_t(rowBytes) * size_t(std::max(height, 1L)) + 16, 1));
    if (!pixels) return false;
    // Without a colour table the values are greys: they are widened to the 8-bit range so
    // that they keep their shade.
    const uint32_t maximum = (1u << depth) - 1;
    const bool grey = bm.colorTable == nullptr;
    for (long y = 0; y < height; ++y) {
        const uint8_t* in = bm.pixels + size_t(y) * bm.rowBytes;
        uint8_t* out = pixels + size_t(y) * rowBytes;
        for (long x = 0; x < width; ++x) {
            const uint64_t bit = uint64_t(x) * depth;
            const uint32_t value = (in[bit / 8] >> (8 - depth - bit % 8)) & maximum;
            // At 2 bits a grey of 2 becomes 2 * 255 / 3 = 170. With a colour table the value is an
            // index and must stay as it is, or it would point at another colour.
            out[x] = uint8_t(grey ? value * 255 / maximum : value);
        }
    }
    ReplacePixels(frame, pixels, rowBytes);
    bm.depth = 8;
    bm.pixelFormat = kPxGRAY8;
    return true;
}

void ImageDecoder::CMYtoRGBBitmap(BitmapBuf* frame) {
    // Converts in place, 4 bytes a pixel. Marking the frame as RGB keeps a second call, and
    // LabToRGBBitmap after it, from converting it again.
    _gcbitmap& bm = frame->bitmap;
    if ((bm.colorSpace & 0xFF) != kCSpaceCMYK || bm.depth != 32) return;
    bm.colorSpace = kCSpaceRGB;
    auto clampByte = [](double value) { return uint8_t(value < 0 ? 0 : value > 255 ? 255 : long(value)); };
    for (long y = 0; y < frame->Height(); ++y) {
        uint8_t* p = bm.pixels + size_t(y) * bm.rowBytes;
        for (long x = 0; x < frame->Width(); ++x, p += 4) {
            // The samples are stored inverted, 255 meaning no ink: four times 255 gives white. A
            // black sample of 0 with no other ink gives k = 255, so red is 255 - 242.25 = 12 after
            // cutting and green and blue are 0.
            const double k = 255 - p[3];
            // Copied first, because the results are written over the same bytes.
            const uint8_t c = p[0], m = p[1], ye = p[2];
            p[0] = 255;
            p[1] = clampByte(255 - 0.95 * ((255 - c) + k));
            p[2] = clampByte(double(m) - k);
            p[3] = clampByte(255 - 1.05 * ((255 - ye) + k));
        }
    }
    bm.pixelFormat = kPxARGB32;
    frame->ForgetDrawable();
}

void ImageDecoder::LabToRGBBitmap(BitmapBuf* frame) {
    _gcbitmap& bm = frame->bitmap;
    if ((bm.colorSpace & 0xFF) != kCSpaceLab || bm.depth != 32) return;
    // Linear light to sRGB's curve, by table: 4,096 steps are finer than the 8-bit result.
    constexpr int kSteps = 4096;
    // Built once, on the first call. It has one entry more than the steps because a linear value
    // of 1 gives index 4096.
    static const std::array<uint8_t, kSteps + 1> kEncode = [] {
        std::array<uint8_t, kSteps + 1> table{};
        for (int i = 0; i <= kSteps; ++i) {
            const double linear = double(i) / kSteps;
            const double encoded = linear <= 0.0031308 ? 12.92 * linear : 1.055 * std::pow(linear, 1 / 2.4) - 0.055;
            table[size_t(i)] = uint8_t(std::lround(std::clamp(encoded, 0.0, 1.0) * 255));
        }
        return table;
    }();
    auto inverse = [](float t) {
        constexpr float kDelta = 6.0F / 29.0F;
        return t > kDelta ? t * t * t : 3 * kDelta * kDelta * (t - 4.0F / 29.0F);
    };
    auto encode = [](float linear) { return kEncode[size_t(std::clamp(linear, 0.0F, 1.0F) * kSteps + 0.5F)]; };
    for (long y = 0; y < frame->Height(); ++y) {
        uint8_t* p = bm.pixels + size_t(y) * bm.rowBytes;
        for (long x = 0; x < frame->Width(); ++x, p += 4) {
            // The first byte is not read. Lightness is scaled to 0 to 100 and the other two are
            // centred on 128: the bytes 255, 128, 128 give l = 100, fy = 1 and full light in all
            // three channels, which is white.
            const float l = p[1] * (100.0F / 255.0F), a = float(p[2]) - 128, b = float(p[3]) - 128;
            const float fy = (l + 16) / 116;
            const float X = 0.95047F * inverse(fy + a / 500), Y = inverse(fy), Z = 1.08883F * inverse(fy - b / 200);
            p[0] = 255;
            p[1] = encode(3.2404542F * X - 1.5371385F * Y - 0.4985314F * Z);
            p[2] = encode(-0.9692660F * X + 1.8760108F * Y + 0.0415560F * Z);
            p[3] = encode(0.0556434F * X - 0.2040259F * Y + 1.0572252F * Z);
        }
    }
    bm.colorSpace = kCSpaceRGB;
    bm.pixelFormat = kPxARGB32;
    frame->ForgetDrawable();
}

// Brings a frame to 32-bit ARGB, on a canvas of the given size if it has a colour table; a
// negative size means the frame's own. True means the pixels now carry alpha. False leaves their
// colours unconverted, though a frame below 8 bits may already have been widened.
bool ImageDecoder::CreateARGBBitmap(BitmapBuf* frame, long width, long height, bool alphaTable) {
    if (alphaTable) return false;
    _gcbitmap& bm = frame->bitmap;
    if (bm.depth < 8 && !ExpandBitmap(frame)) return false;
    if (bm.depth == 8) {
        const COLOR_TAB256* table = bm.colorTable;
        if (!table) return false;
        const long canvasWidth = width < 0 ? frame->Width() : width;
        const long canvasHeight = height < 0 ? frame->Height() : height;
        if (!CanvasWithinBudget(canvasWidth, canvasHeight)) return false;
        const uint32_t rowBytes = uint32_t((canvasWidth + 3) / 4 * 16);
        auto* canvas = static_cast<uint8_t*>(std::calloc(size_t(rowBytes) * size_t(canvasHeight), 1));
        if (!canvas) return false;
        // The index has to be found before the copy mode is changed and the table released, as
        // TransparentIndex needs both.
        const int transparentIndex = TransparentIndex(frame);
        if (frame->copyMode == 36) frame->copyMode = 64;
        // A frame that does not fit leaves the canvas transparent.
        if (bm.bottom <= canvasHeight && bm.right <= long(rowBytes / 4)) {
            for (long y = bm.top; y < bm.bottom; ++y) {
                const uint8_t* in = bm.pixels + size_t(y - bm.top) * bm.rowBytes;
                uint8_t* out = canvas + size_t(y) * rowBytes;
                for (long x = bm.left; x < bm.right; ++x) {
                    const uint32_t index = in[x - bm.left];
                    // An index past the table's entries takes the first, never memory after it.
                    const COLOR_ENTRY& entry =
                        table->entries[index >= std::min<uint32_t>(table->count, 256) ? 0 : index];
                    uint8_t* p = out + size_t(x) * 4;
                    p[0] = int(index) == transparentIndex ? 0 : 255;
                    // Table colours have 16 bits a channel and the upper 8 are kept: 0x80FF
                    // becomes 0x80.
                    p[1] = uint8_t(entry.red >> 8);
                    p[2] = uint8_t(entry.green >> 8);
                    p[3] = uint8_t(entry.blue >> 8);
                }
            }
        }
        ReplacePixels(frame, canvas, rowBytes);
        // Released only after the pixel loop, which reads it. It goes back through the codec
        // library, unlike the pixels, which are freed with free.
        CI_mfree(nullptr, bm.colorTable);
        bm.colorTable = nullptr;
        bm.depth = 32;
        bm.pixelFormat = kPxARGB32;
        bm.left = 0;
        bm.top = 0;
        bm.right = int32_t(canvasWidth);
        bm.bottom = int32_t(canvasHeight);
    } else if (bm.depth == 32) {
        // The first byte of such a pixel holds no alpha yet. It is set to 255 so that the picture
        // does not turn transparent when read as ARGB.
        if (bm.pixelFormat == kPxxRGB24) {
            for (long y = 0; y < frame->Height(); ++y)
                for (long x = 0; x < frame->Width(); ++x) bm.pixels[size_t(y) * bm.rowBytes + size_t(x) * 4] = 255;
            bm.pixelFormat = kPxARGB32;
            frame->ForgetDrawable();
        } else if (bm.pixelFormat != kPxARGB32) {
            return false;
        }
    } else {
        return false;
    }
    bm.colorSpace = kCSpaceRGB | kCSpaceAlpha;
    return true;
}

// Lays a GIF frame over its base. Over a 32-bit base the result is ARGB; otherwise an 8-bit frame
// is pasted onto an 8-bit canvas. A frame that fills the canvas without a transparent colour hides
// its base and keeps its pixels. The base is not changed.
void ImageDecoder::CombineBitmaps(const BitmapBuf* base, BitmapBuf* frame, long width, long height) {
    _gcbitmap& bm = frame->bitmap;
    if (bm.depth < 8) ExpandBitmap(frame);
    // Worked out before CreateARGBBitmap runs, since that call sets the bounds to the canvas and
    // resets the copy mode.
    const bool coversCanvas =
        bm.left == 0 && bm.top == 0 && bm.right == width && bm.bottom == height && frame->copyMode != 36;
    if (base && base->bitmap.depth == 32 && !coversCanvas) {
        if (!CreateARGBBitmap(frame, width, height)) return;
        // What the frame leaves transparent shows the frame it is drawn over.
        const long baseWidth = base->Width(), baseHeight = base->Height();
        for (long y = 0; y < std::min(height, baseHeight); ++y) {
            uint8_t* out = bm.pixels + size_t(y) * bm.rowBytes;
            const uint8_t* in = base->bitmap.pixels + size_t(y) * base->bitmap.rowBytes;
            for (long x = 0; x < std::min(width, baseWidth); ++x)
                if (out[x * 4] == 0) std::memcpy(out + x * 4, in + x * 4, 4);
        }
        frame->ForgetDrawable();
        return;
    }
    // A frame left as it is here keeps its own bounds; CreateARGBBitmap, called next by
    // UseQvCodec, then places it on the canvas.
    if (coversCanvas || bm.depth != 8 || !CanvasWithinBudget(width, height)) return;
    const uint32_t rowBytes = uint32_t((width + 7) / 8 * 8);
    auto* canvas = static_cast<uint8_t*>(std::malloc(size_t(rowBytes) * size_t(height) + 16));
    if (!canvas) return;
    const int frameKey = TransparentIndex(frame);
    // The canvas starts out filled with the frame's transparent index, so places covered by
    // neither picture stay transparent. Without such an index it starts at 0.
    std::memset(canvas, frameKey < 0 ? 0 : frameKey, size_t(rowBytes) * size_t(height) + 16);
    auto paste = [&](const BitmapBuf* source, int key) {
        const _gcbitmap& s = source->bitmap;
        for (long y = std::max<long>(s.top, 0); y < std::min<long>(s.bottom, height); ++y)
            for (long x = std::max<long>(s.left, 0); x < std::min<long>(s.right, width); ++x) {
                // The source is read relative to its own corner and written at its place on the
                // canvas, with what lies outside cut off. A key of -1 equals no index, so the
                // whole source is copied.
                const uint8_t index = s.pixels[size_t(y - s.top) * s.rowBytes + size_t(x - s.left)];
                if (int(index) != key) canvas[size_t(y) * rowBytes + size_t(x)] = index;
            }
    };
    if (base && base->bitmap.depth == 8) paste(base, TransparentIndex(base));
    paste(frame, frameKey);
    ReplacePixels(frame, canvas, rowBytes);
    bm.left = 0;
    bm.top = 0;
    bm.right = int32_t(width);
    bm.bottom = int32_t(height);
}

// Fades the outer quarter of a 32-bit picture on all four sides, most at the edge. Alpha is the
// first byte of each pixel, and rows must be padded to 4 pixels as ReadICO and CreateARGBBitmap
// lay them out.
void ImageDecoder::SetTransparentBorder(UInt8* pixels, long width, long height) {
    if (!pixels || width < 1 || height < 1) return;
    const long rowPixels = (width + 3) / 4 * 4;
    auto lower = [](UInt8& alpha, long amount) { alpha = UInt8(std::max<long>(0, long(alpha) - amount % 256)); };
    for (long i = 0; i <= height / 4 - 2; ++i) {
        // At a height of 16 the rows 0, 1 and 2 lose 120, 80 and 40, and 30, 20 and 10 more
        // outside the middle columns 5 to 11. Below a height of 8 the loop does not run, and above
        // 640 the factor is 0, so nothing fades.
        const long s = (640 / height) * (height / 4 - 1 - i), c = s / 4;
        for (long x = 0; x < width; ++x) {
            const long amount = (width / 4 < x && x < 3 * width / 4) ? s : s + c;
            lower(pixels[size_t(i * rowPixels + x) * 4], amount);
            lower(pixels[size_t((height - 1 - i) * rowPixels + x) * 4], amount);
        }
    }
    for (long i = 0; i <= width / 4 - 2; ++i) {
        // The columns fade on top of the rows, so the corners lose twice. In a 16 x 16 picture an
        // opaque corner goes from 255 to 105 in the first pass and is held at 0 in this one.
        const long s = (640 / width) * (width / 4 - 1 - i), c = s / 4;
        for (long y = 0; y < height; ++y) {
            const long amount = (height / 4 < y && y < 3 * height / 4) ? s : s + c;
            lower(pixels[size_t(y * rowPixels + i) * 4], amount);
            lower(pixels[size_t(y * rowPixels + width - 1 - i) * 4], amount);
        }
    }
}
