#pragma once

// Icon suites: one icon in the sizes it comes in (from a colour icon resource, or from PNG
// bytes such as a file icon), plotted into a rectangle with the size that fits it best,
// scaled when none fits exactly, and with a transform: disabled icons are drawn faded,
// selected ones darkened.

#include <memory>
#include <string_view>
#include <vector>

#include "platform/toolbox/Types.h"

class GrafPort;

using IconTransformType = SInt16;
enum : IconTransformType {
    kTransformNone = 0x0000,
    kTransformDisabled = 0x0001,
    kTransformSelected = 0x4000,
};

using IconAlignmentType = SInt16;
enum : IconAlignmentType {
    kAlignNone = 0x00,            // stretched to the rectangle
    kAlignAbsoluteCenter = 0x05,  // kept square, centred
};

class IconSuite {
public:
    IconSuite();
    ~IconSuite();
    // Adds one size (PNG bytes); paramErr when the bytes are no PNG image.
    [[nodiscard]] OSErr AddMember(std::string_view inPNG);
    size_t CountMembers() const { return mMembers.size(); }
    // The member that draws best at a size: the smallest at least as large, else the largest.
    const GrafPort* BestMember(SInt32 inWidth, SInt32 inHeight) const;

private:
    std::vector<std::unique_ptr<GrafPort>> mMembers;  // smallest first
};

using IconSuiteRef = std::shared_ptr<const IconSuite>;

// The suite of colour icon inResID ('cicn'); resNotFound when there is none, paramErr when
// it is no image. Suites are made once and shared.
[[nodiscard]] OSErr GetIconSuite(IconSuiteRef* outSuite, SInt16 inResID);
// A suite of one member made from PNG bytes (a file icon, say).
[[nodiscard]] OSErr NewIconSuiteFromPNG(IconSuiteRef* outSuite, std::string_view inPNG);
// Draws the suite into the current port; paramErr for an empty suite or rectangle.
OSErr PlotIconSuite(const Rect* inRect, IconAlignmentType inAlign, IconTransformType inTransform,
                    const IconSuiteRef& inSuite);
