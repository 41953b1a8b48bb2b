#pragma once

// ImageDecoder: the cooperative thread that decodes one image object's bytes while they
// arrive. The codec layer identifies and decodes them; every frame is made drawable (GIF
// frames composed on their logical screen, small depths expanded, CMYK turned to RGB,
// indexed colour turned to ARGB) and handed to the image object by message. Data the codecs
// do not know for certain goes, once complete, to the platform's image import and then to
// the program's own ICO reader.
//
// The thread suspends whenever it needs bytes that have not arrived; the image object wakes
// it from the main thread when more data is there or the download has ended. The image
// object is the decoder's only listener.

#include <atomic>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LThread.h"
#include "platform/toolbox/Types.h"

struct BitmapBuf;
struct CODEC_BM_PROGRESS_INFO;
struct CODEC_STREAM;
struct COLOR_ENTRY;

enum : MessageT {
    msg_DecoderProgress = 23400,       // BitmapBuf*: the first frame, partly decoded
    msg_DecoderGone = 23401,           // null: the decoder is being destroyed
    msg_DecoderRunEnds = 23402,        // null
    msg_DecoderRunBegins = 23403,      // null
    msg_DecoderFailed = 23404,         // long*: 1 no decoder could read the data, 3 no data
    msg_DecoderImage = 23405,          // DecodedImage*
    msg_DecoderSize = 23406,           // DecoderSize*: the image's size
    msg_DecoderLoopCount = 23407,      // long*
    msg_DecoderScreen = 23408,         // DecoderSize*: what a single GIF frame covers of its screen
    msg_DecoderLastFrame = 23409,      // BitmapBuf**: filled by the listener
    msg_DecoderImagesStarted = 23410,  // long*: filled by the listener
};

// A decoded image (23405); a frame or importer the listener does not accept is deleted.
struct DecodedImage {
    enum : SInt16 { kImporter = 0, kPicture = 1, kFrame = 2 };
    bool accepted = false;
    SInt16 type = kFrame;
    void* object = nullptr;  // BitmapBuf* or GraphicsImportComponent
};

struct DecoderSize {
    int32_t width = 0;  // 32 bits: a picture may be up to 32,768 pixels on a side
    int32_t height = 0;
};

class ImageDecoder : public LThread, public LBroadcaster {
public:
    // The most pixels one decoded frame keeps (64 MB once drawn at 32 bits). A larger picture
    // is read in bands and kept at a whole fraction of its size, which its box scales up: a
    // 20,000-pixel-square photograph must not take gigabytes.
    static constexpr uint64_t kFramePixels = uint64_t(1) << 24;

    explicit ImageDecoder(const char* url);
    ~ImageDecoder() override;

    // Main thread, at quit: every decoder is told to stop, and the call returns once none is
    // inside its run (the codec layer they read must not go before), or false when one is still
    // running after inWaitMs.
    static bool StopAll(int inWaitMs);

    // Main thread: the block goes to its offset in the decoder's copy of the data.
    void AddData(const char* bytes, long offset, long length);
    // Main thread: more data is there; all data is there; stop decoding.
    void Continue();
    void Finished();
    void Abort();
    void SetNetworkError() { mFlags |= kNetworkError; }

    // Codec stream callbacks; the decoder is their context. They run on the decoder's thread.
    static int32_t StreamRead(void* context, void* buffer, int32_t count);
    static int64_t StreamSeek(void* context, int64_t offset, int32_t mode);
    static int64_t StreamTell(void* context);
    static int32_t Progress(CODEC_BM_PROGRESS_INFO* info);

    // Frame conversions, on the decoder's thread (public for their tests).
    static bool ExpandBitmap(BitmapBuf* frame);
    static void CMYtoRGBBitmap(BitmapBuf* frame);
    // CIE Lab (ICC encoding, D65 white) to sRGB, so that such a picture draws at all.
    static void LabToRGBBitmap(BitmapBuf* frame);
    // False when the frame's colour table carries alpha (alphaTable) or the form has no ARGB.
    static bool CreateARGBBitmap(BitmapBuf* frame, long width, long height, bool alphaTable = false);
    static void CombineBitmaps(const BitmapBuf* base, BitmapBuf* frame, long width, long height);
    static void SetTransparentBorder(UInt8* pixels, long width, long height);
    static bool IsFavicon(const char* url);
    // The program's own icon reader over a whole file's bytes: 0 and a new frame (32-bit ARGB,
    // its border faded) in *outFrame, or -43 for anything it cannot read.
    [[nodiscard]] static long ReadICO(const std::string& data, BitmapBuf** outFrame);

protected:
    void* Run() override;

private:
    enum : UInt8 {
        kProgressChanged = 1,
        kAllData = 2,
        kAborted = 4,
        kAlphaTable = 8,
        kNetworkError = 16,
        kFavicon = 32,
    };

    void Wake();
    // Suspends the decoder's thread until the main thread wakes it.
    void WaitForData();
    long UseQvCodec(CODEC_STREAM* stream, uint32_t codecClass, uint32_t codecType);
    long UseQTCodec();
    long LoadICOFormat();
    bool HandOver(BitmapBuf* frame);
    BitmapBuf* AskLastFrame();

    std::string mData;       // every byte received so far, each block at its offset
    bool mHaveData = false;  // a block has arrived (the data may still be empty)
    long mWokenAt = 0;
    long mReadPos = 0;
    BitmapBuf* mProgressFrame = nullptr;
    UInt32 mNextProgress = 0;
    long mRowsDone = 0;
    UInt8 mFlags = 0;
    bool mWaiting = false;  // suspended in a stream callback

    static std::vector<ImageDecoder*> sLive;
    static std::atomic<int> sRunning;
};
