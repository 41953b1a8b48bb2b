#pragma once

// A drawing port: a 32-bit ARGB pixel surface (premultiplied, as Cairo keeps it) with the
// state the QuickDraw-style calls of platform/graphics/QuickDraw.h draw with: a local
// coordinate system whose top-left is the origin, a clip region, a pen and two colours.
// Windows, offscreen worlds and the printing pages are all ports.

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/graphics/Region.h"
#include "platform/toolbox/Types.h"

class Picture;

// An 8-by-8 one-bit pattern, row 0 first, most significant bit leftmost.
struct Pattern {
    uint8_t pat[8] = {};
    friend bool operator==(const Pattern&, const Pattern&) = default;
};

// Transfer modes. The pattern modes apply to shapes drawn with the pen; the source modes to
// CopyBits. srcAlphaOver is ours: the source's own alpha composited over the destination.
enum : int16_t {
    srcCopy = 0,
    srcOr = 1,
    srcXor = 2,
    srcBic = 3,
    patCopy = 8,
    patOr = 9,
    patXor = 10,
    patBic = 11,
    notPatCopy = 12,
    blend = 32,
    transparent = 36,
    ditherCopy = 64,
    srcAlphaOver = 256,
};

struct PenState {
    Point pnLoc{};
    Point pnSize{1, 1};  // v is the height, h the width
    int16_t pnMode = patCopy;
    Pattern pnPat{};  // set to black by the port
};

struct PortSurface;  // the Cairo side; see platform/graphics/CairoPort.h

class GrafPort {
public:
    // The drawing library keeps no side longer than this.
    static constexpr int32_t kMaxSide = 32767;
    // At most this many pixels in one port (1 GiB of them): a size from outside data is
    // checked against it before a port is asked for.
    static constexpr int64_t kMaxPixels = int64_t(1) << 28;
    // Whether a port of that size can be made at all.
    static bool CanHold(int64_t width, int64_t height);

    // A port of width by height pixels, cleared to opaque white, origin (0, 0). A size the
    // surface cannot hold, or no memory for it, throws std::bad_alloc: no half-made port.
    GrafPort(int32_t width, int32_t height);
    ~GrafPort();
    GrafPort(const GrafPort&) = delete;
    GrafPort& operator=(const GrafPort&) = delete;

    int32_t Width() const { return mWidth; }
    int32_t Height() const { return mHeight; }
    // In local coordinates: top-left is the origin.
    const Rect& PortRect() const { return mPortRect; }
    void SetOrigin(int32_t h, int32_t v);

    // Changes the pixel size; the content is kept where it overlaps and the rest is white. A
    // size past CanHold is cut to the largest the port can take; without memory nothing changes.
    void Resize(int32_t width, int32_t height);

    // One pixel as 0xAARRGGBB, not premultiplied; (h, v) in surface pixels from the top-left.
    uint32_t GetPixel(int32_t h, int32_t v) const;
    // All pixels as non-premultiplied 0xAARRGGBB, row by row.
    std::vector<uint32_t> CopyPixels() const;
    // Fills from non-premultiplied ARGB bytes (A, R, G, B per pixel), as the image codecs give them.
    void SetPixelsFromARGB(const uint8_t* argb, int32_t rowBytes, int32_t width, int32_t height);

    // Makes every pixel transparent black (a port starts opaque white).
    void EraseToTransparent();

    // Writes the pixels to a PNG file; noErr or ioErr.
    [[nodiscard]] OSErr WritePNG(const std::string& path) const;
    // Reads a PNG into a new port; null when the file is missing or not a PNG.
    static std::unique_ptr<GrafPort> ReadPNG(const std::string& path);
    // The same from the bytes of a PNG file in memory.
    static std::unique_ptr<GrafPort> ReadPNGBytes(std::string_view bytes);

    Region clipRgn;  // local coordinates; starts wide open
    PenState pen;
    RGBColor rgbFgColor{0, 0, 0};
    RGBColor rgbBkColor{0xFFFF, 0xFFFF, 0xFFFF};
    int16_t pnVis = 0;           // below 0 the pen is hidden (HidePen, open pictures)
    Picture* picSave = nullptr;  // the picture being recorded, not owned
    Region* rgnSave = nullptr;   // the region being built by OpenRgn, owned by the port

    PortSurface& Surface() { return *mSurface; }

private:
    // A port with a decoded PNG's pixels; takes the surface (null when it failed to decode).
    static std::unique_ptr<GrafPort> FromPNGSurface(struct _cairo_surface* surface);

    int32_t mWidth;
    int32_t mHeight;
    Rect mPortRect;
    std::unique_ptr<PortSurface> mSurface;
};

using GrafPtr = GrafPort*;
using CGrafPtr = GrafPort*;
