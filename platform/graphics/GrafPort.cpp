/*
 * Keeps a port's pixels in a Cairo image surface and lends them out as a Cairo context in local
 * coordinates, as raw memory, or as straight-colour copies and PNG files. Stored pixels are
 * premultiplied, so GetPixel, CopyPixels, SetPixelsFromARGB and WritePNG convert on the way. Raw
 * access is bracketed: flush before touching the memory, mark dirty after writing, since Cairo may
 * hold pending drawing or cached copies. A port made by NewVectorPort draws on a page surface and
 * has no pixels to give, so the pixel calls return early with zeros, null or an error.
 */
#include "platform/graphics/GrafPort.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <new>

#include <png.h>

#include "platform/graphics/CairoPort.h"

namespace {

// The clip of a fresh port: everything a 32-bit coordinate can reach, with room to offset.
constexpr int32_t kWideOpen = 1 << 29;

// A white surface, or null when none of that size can be made.
cairo_surface_t* NewWhiteSurface(int32_t width, int32_t height) {
    if (!GrafPort::CanHold(std::max(width, 1), std::max(height, 1))) {
        return nullptr;
    }
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, std::max(width, 1), std::max(height, 1));
    // Cairo reports failure with an error surface rather than a null pointer, so the status has to
    // be asked, and the error surface is released like a real one.
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    cairo_t* cr = cairo_create(s);
    cairo_set_source_rgb(cr, 1, 1, 1);
    cairo_paint(cr);
    cairo_destroy(cr);
    return s;
}

// Divides each colour by the alpha, rounding to nearest: alpha 128 with stored 64 gives (64 * 255
// + 64) / 128 = 128. Alpha 0 has no colour to recover and would divide by zero, so it gives 0. The
// cap at 255 covers a stored colour larger than its alpha.
uint32_t Unpremultiply(uint32_t p) {
    const uint32_t a = p >> 24;
    if (a == 0) {
        return 0;
    }
    if (a == 255) {
        return p;
    }
    auto un = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + a / 2) / a); };
    return (a << 24) | (un((p >> 16) & 0xFF) << 16) | (un((p >> 8) & 0xFF) << 8) | un(p & 0xFF);
}

}  // namespace

GrafPort::GrafPort(int32_t width, int32_t height)
    : mWidth(std::max(width, 1)),
      mHeight(std::max(height, 1)),
      mPortRect{0, 0, mHeight, mWidth},
      mSurface(std::make_unique<PortSurface>()) {
    mSurface->surface = NewWhiteSurface(mWidth, mHeight);
    // When this throws, the destructor does not run; only the members already built are torn down,
    // and no surface exists yet to release.
    if (!mSurface->surface) {
        throw std::bad_alloc();
    }
    clipRgn.SetRect(Rect{-kWideOpen, -kWideOpen, kWideOpen, kWideOpen});
    std::memset(pen.pnPat.pat, 0xFF, sizeof pen.pnPat.pat);
}

// The sides are tested before the product, so the multiplication only sees values up to 32767 and
// cannot overflow.
bool GrafPort::CanHold(int64_t width, int64_t height) {
    return width >= 1 && height >= 1 && width <= kMaxSide && height <= kMaxSide && width * height <= kMaxPixels;
}

// The region being built goes with the port; picSave is left alone because the port does not own
// it.
GrafPort::~GrafPort() {
    delete rgnSave;
    cairo_surface_destroy(mSurface->surface);
}

// Only the numbering of the coordinates moves. The pixels stay put, and clipRgn is not shifted, so
// the same clip then covers a different part of the surface.
void GrafPort::SetOrigin(int32_t h, int32_t v) { mPortRect = Rect{v, h, v + mHeight, h + mWidth}; }

void GrafPort::Resize(int32_t width, int32_t height) {
    if (mSurface->vector) return;  // a page keeps its paper
    // A window asked to grow past what a port holds stops at the largest it can be.
    width = std::clamp(width, 1, kMaxSide);
    // Width is settled first and height gets what the pixel budget leaves: at width 32767 the
    // limit is 2^28 / 32767 = 8192 rows.
    height = std::clamp(height, 1, int32_t(std::min<int64_t>(kMaxSide, kMaxPixels / width)));
    cairo_surface_t* s = NewWhiteSurface(width, height);
    if (!s) {
        return;  // no memory for the new size: the port keeps its pixels and its size
    }
    cairo_t* cr = cairo_create(s);
    // The source operator replaces the new white pixels, alpha included; the default operator
    // would blend translucent old pixels with the white.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_rectangle(cr, 0, 0, std::min(width, mWidth), std::min(height, mHeight));
    cairo_clip(cr);
    cairo_set_source_surface(cr, mSurface->surface, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    // The old surface is released only after its content is copied. A pointer from PortPixels
    // taken before this no longer points at the port's memory.
    cairo_surface_destroy(mSurface->surface);
    mSurface->surface = s;
    mWidth = width;
    mHeight = height;
    // SetOrigin reads mWidth and mHeight, so it comes after both are set; passing the old top-left
    // keeps the origin and moves just the right and bottom edges.
    SetOrigin(mPortRect.left, mPortRect.top);
}

// A point outside the surface gives 0, the same answer as a fully transparent pixel. The
// coordinates ignore the origin set by SetOrigin.
uint32_t GrafPort::GetPixel(int32_t h, int32_t v) const {
    if (mSurface->vector || h < 0 || v < 0 || h >= mWidth || v >= mHeight) {
        return 0;
    }
    cairo_surface_flush(mSurface->surface);
    const unsigned char* data = cairo_image_surface_get_data(mSurface->surface);
    const int stride = cairo_image_surface_get_stride(mSurface->surface);
    uint32_t p;
    std::memcpy(&p, data + size_t(v) * size_t(stride) + size_t(h) * 4, 4);
    return Unpremultiply(p);
}

std::vector<uint32_t> GrafPort::CopyPixels() const {
    if (mSurface->vector) return std::vector<uint32_t>(size_t(mWidth) * size_t(mHeight), 0);
    cairo_surface_flush(mSurface->surface);
    const unsigned char* data = cairo_image_surface_get_data(mSurface->surface);
    const int stride = cairo_image_surface_get_stride(mSurface->surface);
    // The result is packed with mWidth pixels to a row, while the surface's rows are stride bytes
    // apart, so rows are addressed separately on each side.
    std::vector<uint32_t> out(size_t(mWidth) * size_t(mHeight));
    for (int32_t y = 0; y < mHeight; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        for (int32_t x = 0; x < mWidth; ++x) {
            out[size_t(y) * size_t(mWidth) + size_t(x)] = Unpremultiply(row[x]);
        }
    }
    return out;
}

void GrafPort::SetPixelsFromARGB(const uint8_t* argb, int32_t rowBytes, int32_t width, int32_t height) {
    if (mSurface->vector) return;
    cairo_surface_flush(mSurface->surface);
    unsigned char* data = cairo_image_surface_get_data(mSurface->surface);
    const int stride = cairo_image_surface_get_stride(mSurface->surface);
    // Only the overlap is written: a larger image is cut at the right and bottom, and a smaller
    // one leaves the remaining pixels as they were.
    const int32_t w = std::min(width, mWidth), h = std::min(height, mHeight);
    for (int32_t y = 0; y < h; ++y) {
        const uint8_t* src = argb + size_t(y) * size_t(rowBytes);
        auto* dst = reinterpret_cast<uint32_t*>(data + size_t(y) * size_t(stride));
        for (int32_t x = 0; x < w; ++x) {
            const uint32_t a = src[x * 4], r = src[x * 4 + 1], g = src[x * 4 + 2], b = src[x * 4 + 3];
            // Cairo keeps premultiplied colour; the codecs give straight colour.
            auto pm = [a](uint32_t c) { return (c * a + 127) / 255; };
            // The rounded product undoes what Unpremultiply does: straight 128 at alpha 128 is
            // stored as (128 * 128 + 127) / 255 = 64, and is read back as 128.
            dst[x] = (a << 24) | (pm(r) << 16) | (pm(g) << 8) | pm(b);
        }
    }
    cairo_surface_mark_dirty(mSurface->surface);
}

// Works on a fresh context instead of BeginPortCairo, so neither the clip region nor the origin
// limits what is cleared.
void GrafPort::EraseToTransparent() {
    cairo_t* cr = cairo_create(mSurface->surface);
    cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
    cairo_paint(cr);
    cairo_destroy(cr);
}

// libpng itself rather than cairo's writer: cairo leaves zlib at its default level and libpng
// trying every row filter, which took two thirds of drawing a small page to a file (the reference
// tests write thousands). One fixed filter and the fastest level write a larger file, as exactly.
OSErr GrafPort::WritePNG(const std::string& path) const {
    if (mSurface->vector) return ioErr;
    cairo_surface_flush(mSurface->surface);
    const unsigned char* data = cairo_image_surface_get_data(mSurface->surface);
    const int stride = cairo_image_surface_get_stride(mSurface->surface);
    bool opaque = true;
    for (int32_t y = 0; y < mHeight && opaque; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        // One pixel that is not fully opaque ends the search and makes the whole file RGBA;
        // otherwise the alpha byte is dropped and a row takes three bytes a pixel instead of four.
        opaque = std::all_of(row, row + mWidth, [](uint32_t p) { return p >> 24 == 0xFF; });
    }
    const size_t channels = opaque ? 3 : 4;
    std::vector<png_byte> line(size_t(mWidth) * channels);
    FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) return ioErr;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Shared way out once the file is open: frees whatever libpng structures exist, closes the
    // file, then removes it so that no partial PNG stays behind.
    const auto fail = [&] {
        png_destroy_write_struct(&png, &info);
        std::fclose(file);
        std::remove(path.c_str());
        return ioErr;
    };
    if (info == nullptr) return fail();
    // libpng's errors come back here (setjmp alone as the condition, as the language allows it).
    if (setjmp(png_jmpbuf(png))) return fail();
    png_init_io(png, file);
    png_set_IHDR(png, info, png_uint_32(mWidth), png_uint_32(mHeight), 8,
                 opaque ? PNG_COLOR_TYPE_RGB : PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_SUB);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int32_t y = 0; y < mHeight; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(data + size_t(y) * size_t(stride));
        png_byte* out = line.data();
        for (int32_t x = 0; x < mWidth; ++x) {
            const uint32_t p = Unpremultiply(row[x]);
            *out++ = png_byte(p >> 16);
            *out++ = png_byte(p >> 8);
            *out++ = png_byte(p);
            if (!opaque) *out++ = png_byte(p >> 24);
        }
        png_write_row(png, line.data());
    }
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    // Buffered bytes may reach the disk only at the close, so its result decides between success
    // and ioErr.
    return std::fclose(file) == 0 ? noErr : ioErr;
}

std::unique_ptr<GrafPort> GrafPort::ReadPNG(const std::string& path) {
    return FromPNGSurface(cairo_image_surface_create_from_png(path.c_str()));
}

// Takes over the surface and releases it on each path out, the failed decode included.
std::unique_ptr<GrafPort> GrafPort::FromPNGSurface(cairo_surface_t* s) {
    if (cairo_surface_status(s) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(s);
        return nullptr;
    }
    std::unique_ptr<GrafPort> port;
    try {
        port = std::make_unique<GrafPort>(cairo_image_surface_get_width(s), cairo_image_surface_get_height(s));
    } catch (const std::bad_alloc&) {
        cairo_surface_destroy(s);  // larger than a port may be: read as no picture
        return nullptr;
    }
    cairo_t* cr = cairo_create(port->mSurface->surface);
    // A new port is opaque white; the source operator overwrites that, so transparent parts of the
    // picture stay transparent.
    cairo_set_operator(cr, CAIRO_OPERATOR_SOURCE);
    cairo_set_source_surface(cr, s, 0, 0);
    cairo_paint(cr);
    cairo_destroy(cr);
    cairo_surface_destroy(s);
    return port;
}

namespace {

struct PngBytesReader {
    std::string_view bytes;
    size_t at = 0;
};

cairo_status_t ReadPngBytes(void* inClosure, unsigned char* outData, unsigned int inLength) {
    auto* r = static_cast<PngBytesReader*>(inClosure);
    // The position never passes the size, so the subtraction cannot wrap. A request for more than
    // is left fails whole instead of returning a short read.
    if (r->bytes.size() - r->at < inLength) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(outData, r->bytes.data() + r->at, inLength);
    r->at += inLength;
    return CAIRO_STATUS_SUCCESS;
}

}  // namespace

std::unique_ptr<GrafPort> GrafPort::ReadPNGBytes(std::string_view bytes) {
    PngBytesReader reader{bytes};
    return FromPNGSurface(cairo_image_surface_create_from_png_stream(ReadPngBytes, &reader));
}

// The caller owns the returned context and must destroy it.
cairo_t* BeginPortCairo(GrafPort& port) {
    cairo_t* cr = cairo_create(port.Surface().surface);
    const Rect& pr = port.PortRect();
    if (port.Surface().scale != 1.0) cairo_scale(cr, port.Surface().scale, port.Surface().scale);
    // Scale is set before the translation, so the origin is subtracted in local units. With left
    // 10 and scale 2, local h 15 lands at (15 - 10) * 2 = 10 on the surface.
    cairo_translate(cr, -pr.left, -pr.top);
    // Only the part of the clip that falls on the surface matters.
    const Region visible = Intersect(port.clipRgn, Region(pr));
    for (const Rect& r : visible.Rects()) {
        cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
    }
    // With no rectangles the path is empty, and clipping to it shuts out all drawing. The clip
    // also clears the path, so the caller starts a new one.
    cairo_clip(cr);
    return cr;
}

// The first pixel is the port's top-left whatever the origin is. After writing, call
// PortPixelsChanged.
uint32_t* PortPixels(GrafPort& port) {
    if (port.Surface().vector) return nullptr;
    cairo_surface_flush(port.Surface().surface);
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(port.Surface().surface));
}

// Counted in bytes, whereas PortPixels points at 32-bit pixels: divide by 4 before stepping that
// pointer by rows.
int32_t PortStride(GrafPort& port) { return cairo_image_surface_get_stride(port.Surface().surface); }

void PortPixelsChanged(GrafPort& port) {
    if (port.Surface().vector) return;
    cairo_surface_mark_dirty(port.Surface().surface);
}

std::unique_ptr<GrafPort> NewVectorPort(cairo_surface_t* surface, int32_t width, int32_t height, double scale) {
    // Made as a pixel port of the size (the one constructor sets the port's state), whose
    // surface is then swapped for the page.
    auto port =
        std::make_unique<GrafPort>(std::clamp(width, 1, GrafPort::kMaxSide), std::clamp(height, 1, GrafPort::kMaxSide));
    PortSurface& own = port->Surface();
    cairo_surface_destroy(own.surface);
    // The port takes its own reference, which its destructor drops; the caller still holds and
    // releases the one it came with.
    own.surface = cairo_surface_reference(surface);
    own.vector = true;
    own.scale = scale > 0 ? scale : 1.0;
    return port;
}
