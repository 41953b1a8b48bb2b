/*
 * Decodes a PNG or BMP held in memory into a Cairo surface and later draws it, scaled and clipped,
 * into a port. Both public getters end in ImporterFor, which picks the reader by the leading bytes
 * and rejects oversized pictures before their pixels are decoded. The importer it returns carries
 * the picture and the drawing settings; a port has to be set before GraphicsImportDraw, while the
 * destination and clip have defaults. The caller ends with CloseComponent, which frees the
 * picture.
 */
#include "platform/graphics/GraphicsImport.h"

#include <cairo.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <vector>

#include "platform/graphics/CairoPort.h"

// Owns the decoded surface but not the port, which must outlive any drawing done through it.
struct GraphicsImporter {
    cairo_surface_t* picture = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    CGrafPtr port = nullptr;
    Rect dest{};
    // No value means no extra clip; an empty region is different and hides the whole picture.
    std::optional<Region> clip;
    ~GraphicsImporter() {
        if (picture) cairo_surface_destroy(picture);
    }
};

namespace {

constexpr size_t kMaxFile = 256u * 1024 * 1024;
constexpr int32_t kMaxSide = 32767;  // the longest side a surface holds
// The import decodes a picture whole: past this many pixels (128 MB of them) it declines, and
// the picture is shown missing instead of taking the machine's memory.
constexpr int64_t kMaxPixels = int64_t(1) << 25;

struct ByteReader {
    const std::vector<uint8_t>* bytes;
    size_t at = 0;
};

// Copies the next inLength bytes for Cairo's decoder; a truncated file runs short here and turns
// into a failed decode.
cairo_status_t ReadPng(void* inClosure, unsigned char* outData, unsigned int inLength) {
    auto* r = static_cast<ByteReader*>(inClosure);
    if (r->bytes->size() - r->at < inLength) return CAIRO_STATUS_READ_ERROR;
    std::memcpy(outData, r->bytes->data() + r->at, inLength);
    r->at += inLength;
    return CAIRO_STATUS_SUCCESS;
}

// Reads n bytes, lowest first, by starting at the last: the bytes 34 12 (hex) give 0x1234. The
// caller checks that they lie inside the data.
uint32_t Little(const std::vector<uint8_t>& b, size_t at, int n) {
    uint32_t v = 0;
    for (int i = n - 1; i >= 0; --i) v = v << 8 | b[at + size_t(i)];
    return v;
}

// An uncompressed Windows bitmap (or one with bit fields of the usual masks) as ARGB32.
cairo_surface_t* ReadBmp(const std::vector<uint8_t>& b) {
    // The file header takes 14 bytes and the smallest accepted information header 40, so after
    // this test the fixed fields up to offset 54 can be read.
    if (b.size() < 54 || b[0] != 'B' || b[1] != 'M') return nullptr;
    uint32_t dataOffset = Little(b, 10, 4), headerSize = Little(b, 14, 4);
    // Added in 64 bits, so a huge stored header size cannot wrap round and pass.
    if (headerSize < 40 || 14 + uint64_t(headerSize) > b.size()) return nullptr;
    // Read wide: a stored height of -2^31 has no 32-bit magnitude.
    const int64_t width = int32_t(Little(b, 18, 4)), storedHeight = int32_t(Little(b, 22, 4));
    uint32_t bits = Little(b, 28, 2), compression = Little(b, 30, 4), colours = Little(b, 46, 4);
    // A positive height means the rows are stored from the bottom up, a negative one from the top
    // down.
    const bool bottomUp = storedHeight > 0;
    const int64_t height = storedHeight < 0 ? -storedHeight : storedHeight;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide || width * height > kMaxPixels) return nullptr;
    if (!(compression == 0 || (compression == 3 && (bits == 16 || bits == 32)))) return nullptr;
    if (bits != 1 && bits != 4 && bits != 8 && bits != 16 && bits != 24 && bits != 32) return nullptr;
    // Rows are padded to whole 4-byte units: 3 pixels of 24 bits are 72 bits, (72 + 31) / 32 = 3
    // units, 12 bytes.
    uint64_t rowBytes = (uint64_t(width) * bits + 31) / 32 * 4;
    // Together with the palette test below, this keeps the unchecked reads of the pixel loop
    // inside the data.
    if (dataOffset + rowBytes * uint64_t(height) > b.size()) return nullptr;
    size_t paletteAt = 14 + headerSize;
    // A count of zero stands for the full palette of the depth, such as 16 entries for 4 bits. It
    // also leaves at least one entry for the fallback to index 0.
    if (bits <= 8 && colours == 0) colours = 1u << bits;
    if (bits <= 8 && (colours > 256 || paletteAt + 4 * uint64_t(colours) > b.size())) return nullptr;
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, int(width), int(height));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return nullptr;
    }
    cairo_surface_flush(surface);
    uint8_t* pixels = cairo_image_surface_get_data(surface);
    int stride = cairo_image_surface_get_stride(surface);
    for (int64_t y = 0; y < height; ++y) {
        // In a bottom-up bitmap of 3 rows, output row 0 comes from stored row 2.
        size_t row = dataOffset + size_t(bottomUp ? height - 1 - y : y) * rowBytes;
        auto* out = reinterpret_cast<uint32_t*>(pixels + size_t(y) * size_t(stride));
        for (int64_t x = 0; x < width; ++x) {
            uint32_t r, g, bl;
            if (bits <= 8) {
                uint64_t bit = uint64_t(x) * bits;
                // The leftmost pixel sits in the highest bits of a byte. At 4 bits, pixel 3 starts
                // at bit 12: byte 1, shifted by 8 - 4 - 4 = 0, so the low half.
                uint32_t index = (b[row + bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
                // A pixel may name an entry past a short palette; it takes the first colour
                // instead of reading beyond the table.
                if (index >= colours) index = 0;
                size_t entry = paletteAt + 4 * size_t(index);
                bl = b[entry], g = b[entry + 1], r = b[entry + 2];
            } else if (bits == 16) {
                uint32_t v = Little(b, row + 2 * size_t(x), 2);
                // Stretches 5 bits to 8, so that 31 becomes 255 and 16 becomes 131.
                r = (v >> 10 & 31) * 255 / 31, g = (v >> 5 & 31) * 255 / 31, bl = (v & 31) * 255 / 31;
            } else {
                size_t at = row + size_t(x) * (bits / 8);
                // Bytes are stored blue, green, red. The fourth byte of a 32-bit pixel is skipped,
                // and every pixel comes out opaque.
                bl = b[at], g = b[at + 1], r = b[at + 2];
            }
            out[x] = 0xFF000000u | r << 16 | g << 8 | bl;
        }
    }
    cairo_surface_mark_dirty(surface);
    return surface;
}

OSErr ImporterFor(const std::vector<uint8_t>& bytes, GraphicsImportComponent* outImporter);

}  // namespace

OSErr GetGraphicsImporterForFile(const FSSpec* inFile, GraphicsImportComponent* outImporter) {
    *outImporter = nullptr;
    if (!inFile) return paramErr;
    std::ifstream in(inFile->GetPath(), std::ios::binary);
    if (!in) return fnfErr;
    std::vector<uint8_t> bytes;
    char chunk[65536];
    // The last, shorter chunk makes read fail but still counts its bytes; gcount keeps it from
    // being lost, and the next read counts none and ends the loop.
    while (in.read(chunk, sizeof chunk) || in.gcount() > 0) {
        bytes.insert(bytes.end(), chunk, chunk + in.gcount());
        if (bytes.size() > kMaxFile) return cantFindHandler;
    }
    return ImporterFor(bytes, outImporter);
}

OSErr GetGraphicsImporterForData(const uint8_t* inBytes, size_t inCount, GraphicsImportComponent* outImporter) {
    *outImporter = nullptr;
    // Missing or oversized data is reported like an unknown format, so the caller can go on to its
    // other readers.
    if (!inBytes || inCount > kMaxFile) return cantFindHandler;
    return ImporterFor(std::vector<uint8_t>(inBytes, inBytes + inCount), outImporter);
}

namespace {

OSErr ImporterFor(const std::vector<uint8_t>& bytes, GraphicsImportComponent* outImporter) {
    cairo_surface_t* picture = nullptr;
    static const uint8_t kPngSignature[8] = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A};
    if (bytes.size() >= 8 && std::memcmp(bytes.data(), kPngSignature, 8) == 0) {
        // The header chunk comes first: its size is checked before anything is decoded.
        auto big = [&bytes](size_t at) {
            // PNG numbers are stored highest byte first. Kept unsigned, a huge value fails the
            // upper limit instead of turning negative.
            return uint32_t(bytes[at]) << 24 | uint32_t(bytes[at + 1]) << 16 | uint32_t(bytes[at + 2]) << 8 |
                   uint32_t(bytes[at + 3]);
        };
        // The signature takes 8 bytes and the chunk length 4, which puts the type at 12, the width
        // at 16 and the height at 20; 24 bytes cover them all.
        if (bytes.size() < 24 || std::memcmp(bytes.data() + 12, "IHDR", 4) != 0 || big(16) < 1 || big(20) < 1 ||
            big(16) > uint32_t(kMaxSide) || big(20) > uint32_t(kMaxSide) || int64_t(big(16)) * big(20) > kMaxPixels)
            return cantFindHandler;
        ByteReader reader{&bytes};
        picture = cairo_image_surface_create_from_png_stream(ReadPng, &reader);
        if (cairo_surface_status(picture) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(picture);
            picture = nullptr;
        }
    } else {
        picture = ReadBmp(bytes);
    }
    if (!picture) return cantFindHandler;
    auto importer = std::make_unique<GraphicsImporter>();
    // From here the importer's destructor releases the surface.
    importer->picture = picture;
    importer->width = cairo_image_surface_get_width(picture);
    importer->height = cairo_image_surface_get_height(picture);
    importer->dest = Rect{0, 0, importer->height, importer->width};
    *outImporter = importer.release();
    return noErr;
}

}  // namespace

OSErr GraphicsImportGetBoundsRect(GraphicsImportComponent inImporter, Rect* outBounds) {
    // Answers with the picture's own size even after another destination has been set.
    if (!inImporter || !outBounds) return paramErr;
    *outBounds = Rect{0, 0, inImporter->height, inImporter->width};
    return noErr;
}

OSErr GraphicsImportSetGWorld(GraphicsImportComponent inImporter, CGrafPtr inPort, void*) {
    if (!inImporter) return paramErr;
    inImporter->port = inPort;
    return noErr;
}

OSErr GraphicsImportSetDestRect(GraphicsImportComponent inImporter, const Rect* inRect) {
    if (!inImporter || !inRect) return paramErr;
    inImporter->dest = *inRect;
    return noErr;
}

OSErr GraphicsImportSetClip(GraphicsImportComponent inImporter, RgnHandle inClip) {
    if (!inImporter) return paramErr;
    // The region is copied, so the caller may change or dispose of its own afterwards. Null takes
    // an earlier clip away.
    inImporter->clip = inClip ? std::optional<Region>(*inClip) : std::nullopt;
    return noErr;
}

OSErr GraphicsImportDraw(GraphicsImportComponent inImporter) {
    if (!inImporter || !inImporter->port) return paramErr;
    const Rect& d = inImporter->dest;
    // An empty destination is not an error: nothing is drawn, and the scale factors below stay
    // positive.
    if (d.right <= d.left || d.bottom <= d.top) return noErr;
    cairo_t* cr = BeginPortCairo(*inImporter->port);
    // Each clip narrows the one before, starting from the port's own. They are set before the
    // translation and scaling because they are in the port's local coordinates.
    if (inImporter->clip) {
        for (const Rect& r : inImporter->clip->Rects())
            cairo_rectangle(cr, r.left, r.top, r.right - r.left, r.bottom - r.top);
        cairo_clip(cr);
    }
    cairo_rectangle(cr, d.left, d.top, d.right - d.left, d.bottom - d.top);
    cairo_clip(cr);
    cairo_translate(cr, d.left, d.top);
    // Maps picture pixels onto the destination: 200 wide into 50 gives a factor of 0.25. The width
    // and height were checked to be at least 1, so neither division is by zero.
    cairo_scale(cr, double(d.right - d.left) / inImporter->width, double(d.bottom - d.top) / inImporter->height);
    cairo_set_source_surface(cr, inImporter->picture, 0, 0);
    // Smoothing at the border samples beyond the picture; repeating the edge pixels keeps the rim
    // from fading into transparency.
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    // Enlarged pictures keep their pixels square, as copying bits does; reduced ones are
    // smoothed.
    bool enlarged = d.right - d.left >= inImporter->width && d.bottom - d.top >= inImporter->height;
    cairo_pattern_set_filter(cairo_get_source(cr), enlarged ? CAIRO_FILTER_NEAREST : CAIRO_FILTER_GOOD);
    cairo_paint(cr);
    cairo_destroy(cr);
    return noErr;
}

OSErr CloseComponent(GraphicsImportComponent inImporter) {
    delete inImporter;
    return noErr;
}
