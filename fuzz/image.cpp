// Pictures as pages receive them: the image objects' decoder thread over the input, which
// hands a picture the codecs know to them (GIF frames composed on their screen, small depths,
// CMYK and colour tables widened), and anything else, once complete, to the platform's
// import (Windows bitmaps) and then to the decoder's own ICO reader. The first byte chooses
// the address the picture comes from (a site icon's is read as one).

#include "media/objects/BitmapBuf.h"
#include "media/objects/ImageDecoder.h"
#include "platform/framework/LListener.h"
#include "platform/framework/LThread.h"

namespace {

// The image object's side: keeps the last frame for the next one to be composed on, and
// hears when the decoder is gone.
class DecoderListener final : public LListener {
public:
    ~DecoderListener() override {
        if (mLastFrame) DeleteBitmap(mLastFrame);
    }
    void ListenToMessage(MessageT message, void* data) override {
        switch (message) {
            case msg_DecoderImage: {
                auto* image = static_cast<DecodedImage*>(data);
                if (image->type == DecodedImage::kFrame) {
                    if (mLastFrame) DeleteBitmap(mLastFrame);
                    mLastFrame = static_cast<BitmapBuf*>(image->object);
                    image->accepted = true;
                }
                break;
            }
            case msg_DecoderLastFrame: *static_cast<BitmapBuf**>(data) = mLastFrame; break;
            case msg_DecoderImagesStarted: *static_cast<long*>(data) = 1; break;
            case msg_DecoderGone: mGone = true; break;
            default: break;
        }
    }
    bool mGone = false;

private:
    BitmapBuf* mLastFrame = nullptr;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    DecoderListener listener;
    auto* decoder = new ImageDecoder(data[0] & 1 ? "http://fuzz.test/favicon.ico" : "http://fuzz.test/picture");
    decoder->AddListener(&listener);
    // In two blocks, as a download delivers them.
    const long length = long(size - 1);
    const long first = length / 2;
    decoder->AddData(reinterpret_cast<const char*>(data + 1), 0, first);
    decoder->Continue();
    LThread::Yield();
    decoder->AddData(reinterpret_cast<const char*>(data + 1 + first), first, length - first);
    decoder->Finished();
    // The thread ends with its run and deletes itself.
    while (!listener.mGone) LThread::Yield();
    return 0;
}
