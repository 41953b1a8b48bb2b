#include "document/layout/PaintImage.h"

#include "document/controller/Document.h"
#include "document/style/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/TreeDocument.h"
#include "media/objects/BitmapBuf.h"
#include "media/objects/GlobalImageCache.h"
#include "media/objects/ImageObject.h"
#include "net/url/CURL.h"
#include "platform/files/FSSpec.h"
#include "platform/files/Files.h"
#include "platform/graphics/GWorld.h"
#include "platform/graphics/GraphicsImport.h"
#include "platform/graphics/QuickDraw.h"

#include <algorithm>
#include <map>
#include <new>
#include <string>

namespace {

// Pictures by URL; a null entry is a URL that could not be read.
std::map<std::string, std::unique_ptr<PaintImage>>& Pictures() {
    static std::map<std::string, std::unique_ptr<PaintImage>> pictures;
    return pictures;
}

PaintImage::Decoder& InstalledDecoder() {
    static PaintImage::Decoder decoder = nullptr;
    return decoder;
}

std::unique_ptr<PaintImage> DecodeThroughInstalled(const FSSpec& file) {
    PaintImage::Decoder decoder = InstalledDecoder();
    std::string bytes;
    if (!decoder || ReadWholeFile(file, bytes) != noErr) return nullptr;
    int32_t width = 0, height = 0;
    std::vector<uint8_t> argb;
    if (!decoder(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), &width, &height, &argb) ||
        width <= 0 || height <= 0 || argb.size() != size_t(width) * size_t(height) * 4 ||
        !GrafPort::CanHold(width, height))
        return nullptr;  // larger than a port can be: no background rather than a crash
    std::unique_ptr<GrafPort> pixels;
    try {
        pixels = std::make_unique<GrafPort>(width, height);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    pixels->SetPixelsFromARGB(argb.data(), width * 4, width, height);
    return std::make_unique<PaintImage>(std::move(pixels));
}

std::unique_ptr<PaintImage> Decode(const char* text) {
    CURL url(text);
    if (url.GetSchemeType() != kURLFile) return nullptr;
    std::string path;
    if (CURL::URLtoMacPath(url, path)) return nullptr;  // a folder
    FSSpec file(path);
    if (std::unique_ptr<PaintImage> decoded = DecodeThroughInstalled(file)) return decoded;
    GraphicsImportComponent importer = nullptr;
    if (GetGraphicsImporterForFile(&file, &importer) != noErr || !importer) return nullptr;
    Rect bounds;
    std::unique_ptr<PaintImage> picture;
    if (GraphicsImportGetBoundsRect(importer, &bounds) == noErr && GrafPort::CanHold(bounds.right, bounds.bottom)) {
        std::unique_ptr<GrafPort> pixels;
        try {
            pixels = std::make_unique<GrafPort>(bounds.right, bounds.bottom);
        } catch (const std::bad_alloc&) {
        }
        if (pixels) {
            // Transparent pixels stay transparent: the port starts cleared, not white.
            pixels->EraseToTransparent();
            GraphicsImportSetGWorld(importer, pixels.get(), nullptr);
            if (GraphicsImportDraw(importer) == noErr) picture = std::make_unique<PaintImage>(std::move(pixels));
        }
    }
    CloseComponent(importer);
    return picture;
}

}  // namespace

PaintImage::PaintImage(std::unique_ptr<GrafPort> pixels) : mPixels(std::move(pixels)) {}
PaintImage::~PaintImage() = default;

int32_t PaintImage::Width() const { return Pixels()->Width(); }
int32_t PaintImage::Height() const { return Pixels()->Height(); }

void PaintImage::Draw(const Rect& update, long top, long left, long bottom, long right, bool repeatX, bool repeatY,
                      long originX, long originY) {
    GrafPtr port = GetPort();
    if (!port) return;
    Rect area{int32_t(std::max<long>(top, update.top)), int32_t(std::max<long>(left, update.left)),
              int32_t(std::min<long>(bottom, update.bottom)), int32_t(std::min<long>(right, update.right))};
    if (area.bottom <= area.top || area.right <= area.left) return;
    TileBits(Pixels(), port, &area, int32_t(left + originX), int32_t(top + originY), repeatX, repeatY);
}

PaintImage* PaintImage::ForBackground(Node* node, short index, LayoutProperties* style) {
    if (!node) return nullptr;
    if (!style) style = node->GetLayoutPropertiesIfAny();
    const char* url = style && index == 0 ? style->GetBackgroundImage() : nullptr;
    if (!url || !*url) return nullptr;
    auto* owner = dynamic_cast<Document*>(node->GetDocument());
    if (owner && !owner->GetEmbedPrefs().mShowBackgroundImages) return nullptr;
    if (CURL::IsRemote(url)) {
        // The element's own picture of the image cache, drawn from its frame (the caller draws
        // at once: the one borrowing picture serves every call).
        void* handle = node->GetBackgroundImage(0);
        ImageObject* image = handle ? GlobalImageCache::Find(handle) : nullptr;
        BitmapBuf* frame = image && !GlobalImageCache::IsMissing(handle) ? image->GetFrame(node) : nullptr;
        GrafPort* pixels = frame ? frame->Drawable() : nullptr;
        if (!pixels) return nullptr;
        static PaintImage borrowing;
        borrowing.mBorrowed = pixels;
        return &borrowing;
    }
    // Pictures are read from local files here, past the loader and its check of the asking
    // page: a remote page gets none, whether read now or kept from a local page's use.
    const char* page = node->GetDocument() ? node->GetDocument()->GetPageURL() : nullptr;
    if (page && CURL::IsRemote(page)) return nullptr;
    return ForURL(url);
}

PaintImage* PaintImage::ForURL(const char* url) {
    auto& pictures = Pictures();
    auto found = pictures.find(url);
    if (found != pictures.end()) return found->second.get();
    std::unique_ptr<PaintImage> picture = Decode(url);
    PaintImage* result = picture.get();
    pictures.emplace(url, std::move(picture));
    return result;
}

void PaintImage::Flush() { Pictures().clear(); }

void PaintImage::SetDecoder(Decoder decoder) { InstalledDecoder() = decoder; }
