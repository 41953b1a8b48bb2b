/*
 * Supplies the fallback behaviour of embedded content and the one pointer through which its maker
 * is reached. A load in the base ends at once as failed. Drawing a replacement checks and clips
 * the box here, then hands over to whichever factory is installed at that moment.
 */
#include "document/tree/ObjectData.h"

#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Region.h"

#include <algorithm>

ObjectData::ObjectData(NodeElement* element) : mElement(element) {}

ObjectData::~ObjectData() = default;

bool ObjectData::Load(const char*, bool, Download*, const char*) {
    SetFailed();
    return false;
}

void ObjectData::Draw(long, long, long, long, RGBColor*) {}

// SetLoaded(false) clears only the loaded bit, so an earlier failure stands until FinishLoading
// gets a code of 0 or below.
void ObjectData::StartLoading(void*) { SetLoaded(false); }

void ObjectData::FinishLoading(void*, short code) {
    if (code > 0)
        SetFailed();
    else
        SetLoaded(true);
}

void ObjectData::GetDataFrom(ObjectData* other) {
    if (!other) return;
    // Both state bits are replaced, not merged: a failed copy (2) of a loaded source (1) ends as
    // 1.
    mFlags = uint8_t((mFlags & ~(kLoaded | kFailed)) | (other->mFlags & (kLoaded | kFailed)));
}

void ObjectData::Draw(long x, long y, long width, long height, short pictureID, const UniChar* altText, long textSize) {
    if (width < 2 || height < 2) return;
    const Rect box{int32_t(y), int32_t(x), int32_t(y + height), int32_t(x + width)};
    // The replacement stays inside the box, within whatever clip the caller set.
    StClipRgnState saved;
    RgnHandle clip = NewRgn();
    RgnHandle boxRegion = NewRgn();
    GetClip(clip);
    RectRgn(boxRegion, &box);
    SectRgn(clip, boxRegion, clip);
    SetClip(clip);
    // SetClip copies the region into the port, so both temporary regions can go before the
    // drawing.
    DisposeRgn(boxRegion);
    DisposeRgn(clip);
    RGBColor black{0, 0, 0};
    // Clamping comes before the narrowing: 40,000 becomes 32,767 instead of wrapping to a negative
    // size.
    const auto size = [](long value) { return SInt16(std::clamp(value, 0L, 32767L)); };
    const auto side = [](long value) { return int32_t(std::clamp<long>(value, 0, INT32_MAX)); };
    GetObjectDataFactory().DrawReplacement(box, pictureID, side(width), side(height), altText, size(textSize), &black);
}

namespace {

ObjectDataFactory gNoKinds;
constinit ObjectDataFactory* gFactory = &gNoKinds;

}  // namespace

ObjectDataFactory::~ObjectDataFactory() = default;

bool ObjectDataFactory::Accepts(Kind, const char*, const char*) { return false; }

std::unique_ptr<ObjectData> ObjectDataFactory::Make(Kind, NodeElement* element, int16_t, int16_t) {
    return std::make_unique<ObjectData>(element);
}

void ObjectDataFactory::DrawReplacement(const Rect&, SInt16, int32_t, int32_t, const UniChar*, SInt16, RGBColor*) {}

ObjectDataFactory& GetObjectDataFactory() { return *gFactory; }

void SetObjectDataFactory(ObjectDataFactory* factory) { gFactory = factory ? factory : &gNoKinds; }
