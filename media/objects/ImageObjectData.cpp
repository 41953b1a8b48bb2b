/*
 * Ties a page element to a picture held in the shared image cache. Loading works out a size hint,
 * then registers the element with the cache under the document's listener, and the handle that
 * comes back is what drawing, the state queries and the animation calls pass on. The element
 * pointer serves as the user key in these calls, so the same pointer must be used from loading
 * until the destructor gives the handle up. Without a document nothing is loaded, and drawing
 * falls back to the missing picture.
 */
#include "media/objects/ImageObjectData.h"

#include "document/controller/Document.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/NodeElement.h"
#include "media/objects/GlobalImageCache.h"
#include "net/url/MIMEType.h"
#include "net/url/CURL.h"

#include <algorithm>
#include "foundation/cstringtools.h"

namespace {

// Text sizes go to the cache as 16 bits, so a plain cast could wrap: 40000 becomes 32767 here and
// -5 becomes 0.
SInt16 Clamp16(long value) { return SInt16(std::clamp(value, 0L, 32767L)); }
// A side of the element as the image cache takes it: 32 bits, never negative.
int32_t Side(long value) { return int32_t(std::clamp<long>(value, 0, INT32_MAX)); }

// The listener the images tell: the page document.
LListener* ImageListener(Document* document) { return document ? document->GetImageListener() : nullptr; }

}  // namespace

// The list entry made here is undone in the destructor under the same two conditions, so the two
// must stay matched.
ImageObjectData::ImageObjectData(Document* document, NodeElement* element) : ObjectData(element), mDocument(document) {
    if (mDocument && mElement) mDocument->AddToNodeList(mElement, DocumentNodeList::kImages);
}

ImageObjectData::~ImageObjectData() {
    // Off the page's list first: what the cache says while the user leaves must not reach an
    // element that is being destroyed.
    if (mDocument && mElement) mDocument->RemoveFromNodeList(mElement, DocumentNodeList::kImages);
    if (mHandle) GlobalImageCache::Remove(mHandle, mElement, ImageListener(mDocument), false);
    if (mDocument && mElement) mDocument->ForgetImageLoad(mElement);
}

// A given MIME type decides alone, and the URL is looked at only when there is none. With neither,
// the data is refused.
bool ImageObjectData::AcceptData(const char* mimeType, const char* url) {
    if (!mimeType) {
        if (!url) return false;
        // Built-in image URLs are accepted by prefix, whatever the case of the letters, before any
        // type is derived from the URL.
        if (strnicmp(url, "internal-", 9) == 0) return true;
        CURL parsed(url);
        mimeType = MIMEType::GetType(parsed);
    }
    return mimeType && MIMEType::IsImage(mimeType);
}

// Finds the size to ask for, with 0 standing for a side that is not known. A laid-out box wins
// over the style as soon as one of its sides is non-zero: a box of 300 by 0 gives 300 and 0, and
// the style's height is not consulted.
void ImageObjectData::SizeForCache(int32_t& width, int32_t& height) {
    width = height = 0;
    if (LayoutObject* box = mElement ? LayoutObject::Of(mElement) : nullptr) {
        if (box->GetContentWidth() != 0) {
            width = Side(box->GetContentWidth());
            height = Side(box->GetContentHeight());
            return;
        }
        // Only the height is known here, so the width stays 0.
        if (box->GetContentHeight() != 0) {
            height = Side(box->GetContentHeight());
            return;
        }
    }
    const LayoutProperties* style = mElement ? mElement->GetLayoutPropertiesIfAny() : nullptr;
    if (!style) return;
    // Each side is taken from the style by itself, so a style with only a width leaves the height
    // at 0.
    if (const CSS2Unit* w = style->GetWidth()) width = Side(mElement->GetPixels(*w, 0));
    if (const CSS2Unit* h = style->GetHeight()) height = Side(mElement->GetPixels(*h, 0));
}

bool ImageObjectData::Load(const char* url, bool noFilter, Download* download, const char*) {
    // Nothing is registered in this case, and a handle from an earlier load stays as it was.
    if (!url || !*url || !mDocument) return noFilter;
    int32_t width = 0, height = 0;
    SizeForCache(width, height);
    const char* linkURL = mElement->GetLinkURL(nullptr, nullptr, nullptr);
    const char* referer = mDocument->GetPageURL();
    if (mHandle) {
        // The element already uses an image, so its use moves to the new URL instead of a second
        // one being added. The result replaces the old handle, even when it is null.
        mHandle =
            GlobalImageCache::Change(url, referer, linkURL, mDocument->GetWebArchive(), width, height,
                                     mDocument->GetEmbedPrefs(), mHandle, mElement, ImageListener(mDocument), 0, false);
        return mHandle != nullptr;
    }
    // The page that is this image is never filtered away.
    mHandle = GlobalImageCache::Add(url, referer, linkURL, mDocument->GetWebArchive(), width, height,
                                    mDocument->GetEmbedPrefs(), mElement, ImageListener(mDocument),
                                    mDocument->IsReloading() ? 1 : 0, download ? true : noFilter, download);
    return GlobalImageCache::IsFiltered(mHandle, mElement);
}

void ImageObjectData::Draw(long x, long y, long width, long height, RGBColor* textColour) {
    const UniChar* alt = mElement ? mElement->GetAltText() : nullptr;
    const long textSize = mElement ? long(mElement->GetFontSize()) : 12;
    // Without an image (no URL, or one the cache refused) the element shows the replacement.
    if (!mHandle || !GlobalImageCache::Find(mHandle)) {
        ObjectData::Draw(x, y, width, height, kMissingPicture, alt, textSize);
        return;
    }
    // Rect takes top, left, bottom, right, so y comes first: x 10, y 20, width 100, height 50
    // gives 20, 10, 70, 110.
    Rect box{int32_t(y), int32_t(x), int32_t(y + height), int32_t(x + width)};
    GlobalImageCache::Draw(mHandle, mElement, box, alt, Clamp16(textSize), mDocument && mDocument->IsPrinting(),
                           textColour);
}

// A picture held back by the element's filter counts as missing too, not just one the cache
// reports so.
bool ImageObjectData::IsMissing() {
    return GlobalImageCache::IsMissing(mHandle) || GlobalImageCache::IsFiltered(mHandle, mElement);
}

// Requests the current URL again for the same element. The size comes from the layout box alone,
// so without a box it is 0 by 0, and the style is not used as it is in SizeForCache.
void ImageObjectData::LoadAgain(SInt8 reloadLevel) {
    if (!mDocument || !mHandle) return;
    const char* url = GlobalImageCache::GetURL(mHandle);
    if (!url) return;
    const std::string own(url);  // the old image may go while the handle moves
    int32_t width = 0, height = 0;
    if (LayoutObject* box = LayoutObject::Of(mElement)) {
        width = Side(box->GetContentWidth());
        height = Side(box->GetContentHeight());
    }
    SetDataID(GlobalImageCache::Change(own.c_str(), mDocument->GetPageURL(), nullptr, mDocument->GetWebArchive(), width,
                                       height, mDocument->GetEmbedPrefs(), mHandle, mElement, ImageListener(mDocument),
                                       reloadLevel, true));
}

void ImageObjectData::Reload() { LoadAgain(2); }
void ImageObjectData::LoadMissing() { LoadAgain(0); }

bool ImageObjectData::IsAnimation() { return GlobalImageCache::IsAnimation(mHandle); }

// Returns 0 for a picture that is no animation, 1 while it runs for this element and 2 when it
// does not. Another element showing the same image can have a different status.
short ImageObjectData::GetAnimationStatus() {
    if (!IsAnimation()) return 0;
    return GlobalImageCache::IsAnimationRunning(mHandle, mElement) ? 1 : 2;
}

void ImageObjectData::StartAnimation() { GlobalImageCache::StartAnimation(mHandle, mElement); }
void ImageObjectData::StopAnimation() { GlobalImageCache::StopAnimation(mHandle, mElement); }
