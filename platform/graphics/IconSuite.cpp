/*
 * Holds icons as decoded ports ordered by width and draws the best fitting one into the current
 * port, dimmed or darkened on request. GetIconSuite builds a suite from a resource once and hands
 * out the same shared one until the resource generation changes.
 */
#include "platform/graphics/IconSuite.h"

#include <algorithm>
#include <map>

#include "platform/graphics/GWorld.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/toolbox/Resources.h"

IconSuite::IconSuite() = default;
IconSuite::~IconSuite() = default;

OSErr IconSuite::AddMember(std::string_view inPNG) {
    std::unique_ptr<GrafPort> image = GrafPort::ReadPNGBytes(inPNG);
    if (!image || image->Width() <= 0 || image->Height() <= 0) return paramErr;
    // Inserts before the first wider member, which keeps the list ascending by width as BestMember
    // needs; an equal width goes after those already there.
    const auto at = std::find_if(mMembers.begin(), mMembers.end(),
                                 [&](const auto& member) { return member->Width() > image->Width(); });
    mMembers.insert(at, std::move(image));
    return noErr;
}

// Takes the first member that covers the size both ways, so icons are shrunk rather than enlarged
// where possible. With squares of 16, 32 and 48, a request for 20 gets 32 and one for 64 falls
// back to 48. The suite keeps ownership of the result.
const GrafPort* IconSuite::BestMember(SInt32 inWidth, SInt32 inHeight) const {
    for (const auto& member : mMembers)
        if (member->Width() >= inWidth && member->Height() >= inHeight) return member.get();
    return mMembers.empty() ? nullptr : mMembers.back().get();
}

OSErr GetIconSuite(IconSuiteRef* outSuite, SInt16 inResID) {
    static std::map<SInt16, IconSuiteRef> made;
    static UInt32 madeFrom = GetResourceGeneration();
    if (madeFrom != GetResourceGeneration()) {  // another icon set: its pictures instead
        // Dropping the cache releases only its own references; suites still held elsewhere live
        // on.
        made.clear();
        madeFrom = GetResourceGeneration();
    }
    if (auto it = made.find(inResID); it != made.end()) {
        *outSuite = it->second;
        return noErr;
    }
    std::string_view bytes;
    if (!GetResourceBytes(kColorIconType, inResID, bytes)) return resNotFound;
    IconSuiteRef suite;
    // A failed suite is not cached, so the next request tries again.
    if (const OSErr err = NewIconSuiteFromPNG(&suite, bytes); err != noErr) return err;
    made.emplace(inResID, suite);
    *outSuite = suite;
    return noErr;
}

OSErr NewIconSuiteFromPNG(IconSuiteRef* outSuite, std::string_view inPNG) {
    auto suite = std::make_shared<IconSuite>();
    // On failure outSuite is left untouched.
    if (const OSErr err = suite->AddMember(inPNG); err != noErr) return err;
    *outSuite = std::move(suite);
    return noErr;
}

OSErr PlotIconSuite(const Rect* inRect, IconAlignmentType inAlign, IconTransformType inTransform,
                    const IconSuiteRef& inSuite) {
    if (!inSuite || !inRect || EmptyRect(inRect)) return paramErr;
    Rect dst = *inRect;
    if (inAlign == kAlignAbsoluteCenter) {
        // Centres the largest square that fits: a box 40 wide and 20 high gives side 20 and moves
        // left by (40 - 20) / 2 = 10. The far edges are set last, since the offsets are worked out
        // from the old ones.
        const SInt32 side = std::min(dst.right - dst.left, dst.bottom - dst.top);
        dst.left += (dst.right - dst.left - side) / 2;
        dst.top += (dst.bottom - dst.top - side) / 2;
        dst.right = dst.left + side;
        dst.bottom = dst.top + side;
    }
    const GrafPort* member = inSuite->BestMember(dst.right - dst.left, dst.bottom - dst.top);
    GrafPtr port = GetPort();
    if (!member || !port) return paramErr;
    const Rect src{0, 0, member->Height(), member->Width()};
    if (inTransform == kTransformNone) {
        CopyBits(const_cast<GrafPort*>(member), port, &src, &dst, srcAlphaOver, nullptr);
        return noErr;
    }
    // Disabled: half as opaque; selected: half as bright.
    const std::vector<uint32_t> pixels = member->CopyPixels();
    std::vector<uint8_t> argb(pixels.size() * 4);
    for (size_t i = 0; i < pixels.size(); ++i) {
        uint8_t a = uint8_t(pixels[i] >> 24), r = uint8_t(pixels[i] >> 16), g = uint8_t(pixels[i] >> 8),
                b = uint8_t(pixels[i]);
        // The two flags are tested separately and can both apply. The colours are straight here,
        // so halving the alpha leaves them unchanged.
        if (inTransform & kTransformDisabled) a = uint8_t(a / 2);
        if (inTransform & kTransformSelected) r = uint8_t(r / 2), g = uint8_t(g / 2), b = uint8_t(b / 2);
        argb[i * 4] = a, argb[i * 4 + 1] = r, argb[i * 4 + 2] = g, argb[i * 4 + 3] = b;
    }
    // Starts opaque white, but has the member's exact size, so the next call overwrites every
    // pixel.
    GrafPort changed(member->Width(), member->Height());
    changed.SetPixelsFromARGB(argb.data(), member->Width() * 4, member->Width(), member->Height());
    CopyBits(&changed, port, &src, &dst, srcAlphaOver, nullptr);
    return noErr;
}
