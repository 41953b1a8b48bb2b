/*
 * Connects the document's embedded objects and pictures to the classes that implement them. One
 * object picks a data class by the kind of embedded object, both to test a MIME type and address
 * and to make the data for an element. The other passes picture calls on to the global image cache
 * and works out a few answers from the cached image itself. Neither class adds fields: picture
 * state stays in the cache and is reached through the handle the caller passes back.
 * InstallMediaObjects registers both, and must run before the document needs an object or a
 * picture.
 */
#include "media/objects/MediaObjects.h"

#include "document/controller/Document.h"
#include "document/tree/NodeElement.h"
#include "document/tree/ObjectData.h"
#include "document/tree/PictureStore.h"
#include "foundation/CHandleStream.h"
#include "media/objects/BitmapBuf.h"
#include "media/objects/GlobalImageCache.h"
#include "media/objects/HTMLObjectData.h"
#include "media/objects/ImageObject.h"
#include "media/objects/ImageObjectData.h"
#include "media/plugins/PluginObject.h"

namespace {

class MediaObjectDataFactory final : public ObjectDataFactory {
public:
    // A new kind needs a case both here and in Make; without one here it ends at the false below
    // the switch.
    bool Accepts(Kind kind, const char* mimeType, const char* url) override {
        switch (kind) {
            case Kind::kImage: return ImageObjectData::AcceptData(mimeType, url);
            case Kind::kNestedPage: return HTMLObjectData::AcceptData(mimeType, url);
            case Kind::kPlugin: return PluginObjectData::AcceptData(mimeType, url);
        }
        return false;
    }

    std::unique_ptr<ObjectData> Make(Kind kind, NodeElement* element, int16_t marginWidth,
                                     int16_t marginHeight) override {
        // The cast gives null for a document of another class, just as a missing element does. The
        // object data is still made then, so the constructors below can be handed a null document.
        auto* document = element != nullptr ? dynamic_cast<Document*>(element->GetDocument()) : nullptr;
        switch (kind) {
            case Kind::kImage: return std::make_unique<ImageObjectData>(document, element);
            case Kind::kNestedPage:
                return std::make_unique<HTMLObjectData>(document, element, marginWidth, marginHeight);
            case Kind::kPlugin: return std::make_unique<PluginObjectData>(document, element);
        }
        // A kind without a case above gets the base class's answer.
        return ObjectDataFactory::Make(kind, element, marginWidth, marginHeight);
    }

    void DrawReplacement(const Rect& box, SInt16 pictureID, int32_t width, int32_t height, const UniChar* altText,
                         SInt16 textSize, RGBColor* textColour) override {
        ImageObject::DrawMissingObjectReplacement(box, pictureID, width, height, altText, textSize, textColour);
    }
};

class ImageCachePictures final : public PictureStore {
public:
    void* Add(const char* url, const char* referer, FSSpec* archive, int32_t width, int32_t height,
              PrefsEmbed& embedSettings, void* user, LListener* listener, bool noFilter) override {
        // The cache takes more arguments than the document's interface has; the ones it lacks are
        // filled in here with null and 0.
        return GlobalImageCache::Add(url, referer, nullptr, archive, width, height, embedSettings, user, listener, 0,
                                     noFilter, nullptr);
    }

    void* Change(const char* url, const char* referer, FSSpec* archive, int32_t width, int32_t height,
                 PrefsEmbed& embedSettings, void* handle, void* user, LListener* listener, SInt8 reloadLevel,
                 bool force) override {
        return GlobalImageCache::Change(url, referer, nullptr, archive, width, height, embedSettings, handle, user,
                                        listener, reloadLevel, force);
    }

    void Remove(void* handle, void* user, LListener* listener) override {
        GlobalImageCache::Remove(handle, user, listener, false);
    }

    void StopWhenUnused(void* handle) override {
        // The handle is looked up anew, so one the cache does not find is ignored. With two users
        // and one removed, HasUsers still holds and the download goes on for the other.
        if (ImageObject* image = GlobalImageCache::Find(handle); image != nullptr && !image->HasUsers())
            image->StopDownload();
    }

    bool IsMissing(void* handle) override { return GlobalImageCache::IsMissing(handle); }
    bool IsFiltered(void* handle, void* user) override { return GlobalImageCache::IsFiltered(handle, user); }
    bool IsAnimation(void* handle) override { return GlobalImageCache::IsAnimation(handle); }
    bool IsAnimationRunning(void* handle, void* user) override {
        return GlobalImageCache::IsAnimationRunning(handle, user);
    }
    void StartAnimation(void* handle, void* user) override { GlobalImageCache::StartAnimation(handle, user); }
    void StopAnimation(void* handle, void* user) override { GlobalImageCache::StopAnimation(handle, user); }

    bool IsLoading(void* handle) override {
        ImageObject* image = GlobalImageCache::Find(handle);
        if (!image) return false;
        const ImageObject::EState state = image->GetState();
        // The state alone does not settle it: an image past kNew and kLoading that still has its
        // decoder counts as loading too.
        return state == ImageObject::kNew || state == ImageObject::kLoading || image->HasDecoder();
    }

    const char* GetURL(void* handle) override { return GlobalImageCache::GetURL(handle); }

    LStream* GetRawData(void* handle) override {
        ImageObject* image = GlobalImageCache::Find(handle);
        return image ? image->GetRawData() : nullptr;
    }

    GrafPort* GetFrame(void* handle, void* user) override {
        ImageObject* image = handle ? GlobalImageCache::Find(handle) : nullptr;
        // A missing image yields no frame even when the cache still finds an object for its
        // handle. The caller gets null for a null or unknown handle, a missing image or a user
        // without a frame, and cannot tell these apart.
        BitmapBuf* frame = image && !GlobalImageCache::IsMissing(handle) ? image->GetFrame(user) : nullptr;
        return frame ? frame->Drawable() : nullptr;
    }

    void DrawBar(void* handle, void* user, Rect& box, long column, long columnWidth) override {
        GlobalImageCache::DrawBar(handle, user, box, column, columnWidth);
    }
};

// Both have static storage, so the pointers registered below stay good while the program runs, and
// whoever receives them must not delete them.
MediaObjectDataFactory sFactory;
ImageCachePictures sPictures;

}  // namespace

void InstallMediaObjects() {
    SetObjectDataFactory(&sFactory);
    SetPictureStore(&sPictures);
}
