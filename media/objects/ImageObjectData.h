#pragma once

// ImageObjectData: the data of an embedded element whose content is an image, held through
// the image cache by a handle. The element is a user of the image and the page document its
// listener: the document hears the image's redraw, load status, size and status-text messages.
// The element is on the document's list of image elements while the data lives.

#include "document/tree/ObjectData.h"

class Document;

class ImageObjectData : public ObjectData {
public:
    ImageObjectData(Document* document, NodeElement* element);
    ~ImageObjectData() override;

    // Whether the content of that type (else of the URL's type; "internal-" names are built-in
    // images) is an image.
    static bool AcceptData(const char* mimeType, const char* url);

    // Points the handle at the URL's image; answers whether the image is filtered for the
    // element (a new image), or the handle (a changed one) as true when present.
    bool Load(const char* url, bool noFilter, Download* download, const char* extra) override;
    using ObjectData::Draw;
    void Draw(long x, long y, long width, long height, RGBColor* textColour) override;
    bool IsImageData() override { return true; }
    void* GetDataID() override { return mHandle; }
    void SetDataID(void* handle) override { mHandle = handle; }
    bool IsMissing() override;
    void LoadMissing() override;
    void Reload() override;
    short GetAnimationStatus() override;
    bool IsAnimation() override;
    void StartAnimation() override;
    void StopAnimation() override;

private:
    // Re-points the handle at its own URL with the reload level, past the filter.
    void LoadAgain(SInt8 reloadLevel);
    // The element's box size for the cache: the laid-out content size, else the style's.
    void SizeForCache(int32_t& width, int32_t& height);

    Document* mDocument;      // the page holding the element; not owned; null for a detached tree
    void* mHandle = nullptr;  // image-cache handle; null until loaded
};
