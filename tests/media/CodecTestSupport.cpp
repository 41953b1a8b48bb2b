/*
 * Gives the codec tests their input files, an in-memory client stream and a common form in which
 * decoded pictures can be compared. Test pictures are computed, written as Netpbm and turned into
 * other formats by command line tools, or written directly through libtiff. Decoded bitmaps and
 * Netpbm files are both expanded to a Picture with 16-bit samples, so results of different depths
 * and layouts can be set side by side. Helpers that run tools or write files work in a scratch
 * folder that lasts only for the call, and report trouble as a test failure plus an empty result.
 */
#include "tests/media/CodecTestSupport.h"

#include <fcntl.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include <gtest/gtest.h>
#include <tiffio.h>

#include "media/codecs/CodecClient.h"
#include "media/codecs/PixelConvert.h"

// POSIX leaves this declaration to the program. It passes the environment of the tests on to the
// tools.
extern char** environ;

// The record gets either a reader or a writer, never both, and seek and tell are set only for a
// seekable stream. The context is the object's own address, so the object must stay in place while
// the record is in use.
MemoryCodecStream::MemoryCodecStream(Bytes inBytes, bool inSeekable, StreamUse inUse) : mBytes(std::move(inBytes)) {
    mStream.context = this;
    if (inUse == StreamUse::Read)
        mStream.read = Read;
    else
        mStream.write = Write;
    if (inSeekable) {
        mStream.seek = Seek;
        mStream.tell = Tell;
    }
}

// Gives what is left when less than inCount remains: with 10 bytes and the position at 8, a
// request for 5 answers 2. The end and a count of zero or less answer 0, and these calls are
// counted in mReadCalls too.
int32_t MemoryCodecStream::Read(void* inContext, void* outBuffer, int32_t inCount) {
    auto* self = static_cast<MemoryCodecStream*>(inContext);
    self->mReadCalls += 1;
    if (self->mPosition >= int64_t(self->mBytes.size()) || inCount <= 0) return 0;
    size_t n = std::min<size_t>(size_t(inCount), self->mBytes.size() - size_t(self->mPosition));
    std::memcpy(outBuffer, self->mBytes.data() + self->mPosition, n);
    self->mPosition += int64_t(n);
    return int32_t(n);
}

// Overwrites from the position on and grows the data only as far as needed, so bytes after a
// rewritten part survive. Writing 4 bytes at position 8 of 10 gives 12 bytes. inCount must not be
// negative.
int32_t MemoryCodecStream::Write(void* inContext, const void* inBytes, int32_t inCount) {
    auto* self = static_cast<MemoryCodecStream*>(inContext);
    size_t end = size_t(self->mPosition) + size_t(inCount);
    if (self->mBytes.size() < end) self->mBytes.resize(end);
    std::memcpy(self->mBytes.data() + self->mPosition, inBytes, size_t(inCount));
    self->mPosition = int64_t(end);
    return inCount;
}

// Mode 0 is absolute and answers the new position; any other mode is relative and answers the
// distance moved.
int64_t MemoryCodecStream::Seek(void* inContext, int64_t inOffset, int32_t inMode) {
    auto* self = static_cast<MemoryCodecStream*>(inContext);
    int64_t target = inMode == 0 ? inOffset : self->mPosition + inOffset;
    // A target outside the data moves nothing: the absolute form answers the old position, the
    // relative form 0. The size itself is allowed, as the position where a writer appends.
    if (target < 0 || target > int64_t(self->mBytes.size())) return inMode == 0 ? self->mPosition : 0;
    int64_t moved = target - self->mPosition;
    self->mPosition = target;
    return inMode == 0 ? target : moved;
}

int64_t MemoryCodecStream::Tell(void* inContext) { return static_cast<MemoryCodecStream*>(inContext)->mPosition; }

ScratchFolder::ScratchFolder() {
    std::string pattern = (std::filesystem::temp_directory_path() / "tolm-media-XXXXXX").string();
    // mkdtemp replaces the X characters in the string itself, so the path can be taken from
    // pattern only after the call.
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    mPath = pattern;
}

ScratchFolder::~ScratchFolder() {
    std::error_code ignored;
    // The overload with an error code does not throw for a folder that cannot be removed, since an
    // exception leaving a destructor would end the test run.
    std::filesystem::remove_all(mPath, ignored);
}

// A file that cannot be opened gives an empty result and no error, so callers see a missing file
// as one without bytes.
Bytes ReadFileBytes(const std::filesystem::path& inPath) {
    std::ifstream in(inPath, std::ios::binary);
    return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFileBytes(const std::filesystem::path& inPath, const Bytes& inBytes) {
    std::ofstream out(inPath, std::ios::binary);
    out.write(reinterpret_cast<const char*>(inBytes.data()), std::streamsize(inBytes.size()));
}

// Looks only in these three folders, while RunTool searches the whole PATH. A tool installed
// elsewhere is therefore reported as absent though it could be run.
bool HaveTool(const std::string& inName) {
    for (const char* dir : {"/usr/bin/", "/bin/", "/usr/local/bin/"}) {
        if (access((std::string(dir) + inName).c_str(), X_OK) == 0) return true;
    }
    return false;
}

// Runs a tool with inInput as its standard input and returns its standard output. Both are files
// and not pipes, so neither side can block on a full pipe while this process waits. The first
// entry of inArgv names the program and must be present.
Bytes RunTool(const std::vector<std::string>& inArgv, const Bytes& inInput) {
    ScratchFolder folder;
    std::string inPath = (folder / "in").string(), outPath = (folder / "out").string();
    WriteFileBytes(inPath, inInput);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, inPath.c_str(), O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    std::vector<char*> argv;
    for (const std::string& a : inArgv) argv.push_back(const_cast<char*>(a.c_str()));
    // The list must end with a null pointer. The other entries point into inArgv, which outlives
    // the call.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // The error number is the return value and errno is not used. Some systems report a program
    // that cannot be started as exit status 127 instead, which the status check below catches.
    int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) {
        ADD_FAILURE() << "cannot run " << inArgv[0];
        return {};
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A tool ended by a signal counts as failed too, as then there is no exit status to look at.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        ADD_FAILURE() << inArgv[0] << " failed";
        return {};
    }
    return ReadFileBytes(outPath);
}

namespace {

// A reading position over bytes it does not own, so it must not outlive them. The header is read
// through the methods, while binary samples are taken directly at the position.
struct PnmReader {
    const Bytes& bytes;
    size_t at = 0;
    void SkipSpace() {
        while (at < bytes.size()) {
            // A comment runs up to its newline. The newline itself is left for the next turn,
            // which skips it as white space.
            if (bytes[at] == '#') {
                while (at < bytes.size() && bytes[at] != '\n') ++at;
            } else if (isspace(bytes[at])) {
                ++at;
            } else {
                break;
            }
        }
    }
    // Stops at the white space after the token without consuming it, so a caller about to read
    // binary samples has to step over that byte. At the end of the data the token is empty.
    std::string Token() {
        SkipSpace();
        std::string t;
        while (at < bytes.size() && !isspace(bytes[at])) t += char(bytes[at++]);
        return t;
    }
    // std::stoul throws when the token is empty or does not start with a number, so a header cut
    // short ends in an exception.
    uint32_t Number() { return uint32_t(std::stoul(Token())); }
};

// Maps 0..inMaxval to 0..65535, rounding down: 1 of 3 gives 21845 and 128 of 255 gives 32896.
// inMaxval must not be zero.
uint16_t Scale(uint32_t inValue, uint32_t inMaxval) { return uint16_t(uint64_t(inValue) * 65535 / inMaxval); }

}  // namespace

// Reads the plain kinds '1' to '3', the binary kinds '4' to '6' and the kind '7' with named header
// fields. Data that does not start with 'P' gives an untouched Picture. The samples must be
// complete, as the binary ones are taken without a check against the end.
Picture ReadNetpbm(const Bytes& inBytes) {
    Picture p;
    if (inBytes.size() < 3 || inBytes[0] != 'P') return p;
    PnmReader r{inBytes, 2};
    char kind = char(inBytes[1]);
    // Bitmaps carry no maximum in their header, so it stays 1 and Scale turns their samples into 0
    // or 65535.
    uint32_t maxval = 1;
    if (kind == '7') {
        // The empty token that marks the end of the data also ends the loop, so a header without
        // ENDHDR cannot keep it running.
        for (std::string t = r.Token(); t != "ENDHDR" && !t.empty(); t = r.Token()) {
            if (t == "WIDTH")
                p.width = r.Number();
            else if (t == "HEIGHT")
                p.height = r.Number();
            else if (t == "DEPTH")
                p.channels = r.Number();
            else if (t == "MAXVAL")
                maxval = r.Number();
            else if (t == "TUPLTYPE")
                r.Token();
        }
        r.at += 1;
    } else {
        p.width = r.Number();
        p.height = r.Number();
        if (kind != '1' && kind != '4') maxval = r.Number();
        p.channels = (kind == '3' || kind == '6') ? 3 : 1;
        // Exactly one white space byte separates the header from binary samples. SkipSpace would
        // be wrong here, since the first samples may themselves have the value of a space or of
        // '#'.
        if (kind >= '4') r.at += 1;
    }
    size_t count = size_t(p.width) * p.height * p.channels;
    p.samples.resize(count);
    if (kind == '4') {
        // Each row starts on a new byte: 9 pixels take 2 bytes, and the 7 bits left over are
        // skipped.
        size_t rowBytes = (p.width + 7) / 8;
        for (uint32_t y = 0; y < p.height; ++y)
            for (uint32_t x = 0; x < p.width; ++x) {
                uint8_t byte = inBytes[r.at + y * rowBytes + x / 8];
                // The leftmost pixel is the highest bit, and a set bit means black, so it becomes
                // 0.
                p.samples[size_t(y) * p.width + x] = (byte >> (7 - x % 8)) & 1 ? 0 : 65535;
            }
        return p;
    }
    for (size_t i = 0; i < count; ++i) {
        uint32_t v;
        if (kind <= '3') {
            v = r.Number();
            // Here too 1 means black, so the value is turned round before scaling.
            if (kind == '1') v = v ? 0 : 1;
        } else if (maxval > 255) {
            // Samples with a maximum above 255 take two bytes, the high one first.
            v = uint32_t(inBytes[r.at] << 8 | inBytes[r.at + 1]);
            r.at += 2;
        } else {
            v = inBytes[r.at++];
        }
        p.samples[i] = Scale(v, maxval);
    }
    return p;
}

// Writes three channels as P6 and anything else as P5, so a picture without three channels should
// have just one.
Bytes WritePPM(const Picture& inPicture, uint16_t inMaxval) {
    std::string header = std::string(inPicture.channels == 3 ? "P6" : "P5") + "\n" + std::to_string(inPicture.width) +
                         " " + std::to_string(inPicture.height) + "\n" + std::to_string(inMaxval) + "\n";
    Bytes out(header.begin(), header.end());
    for (uint16_t s : inPicture.samples) {
        // This undoes Scale exactly when inMaxval divides 65535, as 3, 255 and 65535 do: level 2
        // of 3 is stored as 43690 and comes back as 2. For other maxima, rounding down twice can
        // lose a level.
        uint32_t v = uint32_t(uint64_t(s) * inMaxval / 65535);
        if (inMaxval > 255) out.push_back(uint8_t(v >> 8));
        out.push_back(uint8_t(v));
    }
    return out;
}

// The first channel rises across, the second down and the third along the diagonal, while the
// fourth mixes blocks with a ramp. Swapped channels, rows or columns therefore show. Nothing is
// random, so equal arguments give equal pictures.
Picture MakeTestPicture(uint32_t inWidth, uint32_t inHeight, uint32_t inChannels, uint16_t inMaxval) {
    Picture p{inWidth, inHeight, inChannels, {}};
    p.samples.resize(size_t(inWidth) * inHeight * inChannels);
    for (uint32_t y = 0; y < inHeight; ++y)
        for (uint32_t x = 0; x < inWidth; ++x)
            for (uint32_t c = 0; c < inChannels; ++c) {
                uint32_t v;
                switch (c) {
                    // The maximum with 1 avoids a division by zero for a picture one pixel wide;
                    // the next case does the same for one pixel high.
                    case 0: v = (x * 255 / std::max(1u, inWidth - 1)); break;
                    case 1: v = (y * 255 / std::max(1u, inHeight - 1)); break;
                    case 2: v = ((x + y) * 37) & 255; break;
                    default: v = (x / 4 + y / 4) % 2 ? 255 : (x * 7) & 255; break;
                }
                // Inverting some 8 x 8 blocks adds hard edges to the smooth ramps. In a picture of
                // 21 x 13 only the top left block is inverted, as the block sums there run from 0
                // to 3.
                if ((x / 8 + y / 8) % 5 == 0) v = 255 - v;
                uint32_t level = v * inMaxval / 255;
                if (inMaxval > 255)  // use the low bits too, so that 16 bits are needed
                    level = std::min<uint32_t>(inMaxval, v * 257 + (x * 13 + y * 7 + c * 5) % 251);
                p.samples[(size_t(y) * inWidth + x) * inChannels + c] = Scale(level, inMaxval);
            }
    return p;
}

// Reads the pixels bit by bit from the format word alone and not through the row converters. Color
// comes out first and alpha last, whatever the order in memory. inPixels must hold rowBytes for
// each of the inHeight rows.
Picture ExpandBitmap(const _gcbitmap& inBitmap, const uint8_t* inPixels, uint32_t inWidth, uint32_t inHeight) {
    uint32_t format = inBitmap.pixelFormat;
    uint32_t n = PxComponents(format), u = PxDataBits(format), s = PxStorageBits(format);
    // The data bits are shared evenly between the components: 24 data bits in 3 components make 8
    // each, even when a pixel is stored in 32.
    uint32_t c = u / n;
    uint32_t arrangement = (format >> 20) & 7;
    // In this arrangement the unused bits come before the data; in the one tested next, the extra
    // component follows the colors. Otherwise the extra component is taken to come first.
    bool padFirst = arrangement == 4;
    bool extraLast = arrangement == 5;
    const COLOR_TAB256* table = inBitmap.colorTable;
    uint32_t space = inBitmap.colorSpace;
    Picture p;
    p.width = inWidth;
    p.height = inHeight;
    bool alpha = space & kCSpaceAlpha;
    bool gray = (space & 0xFF) == kCSpaceGray;
    // A single component is either a gray level or an index into the color table, so the number of
    // output channels depends on the color space and not on the format.
    if (n == 1)
        p.channels = (gray ? 1 : 3) + (alpha ? 1 : 0);
    else if (n == 2)
        p.channels = 2;
    else if (n == 3)
        p.channels = 3;
    else
        p.channels = 4;
    p.samples.resize(size_t(inWidth) * inHeight * p.channels);
    for (uint32_t y = 0; y < inHeight; ++y) {
        const uint8_t* row = inPixels + size_t(y) * inBitmap.rowBytes;
        for (uint32_t x = 0; x < inWidth; ++x) {
            // With 24 data bits stored in 32 and the padding first, pixel 1 starts at bit 32 + 8 =
            // 40.
            uint64_t bit = uint64_t(x) * s + (padFirst ? s - u : 0);
            uint32_t values[4] = {};
            for (uint32_t k = 0; k < n; ++k, bit += c) {
                uint32_t v = 0;
                for (uint32_t b = 0; b < c; ++b) {
                    uint64_t at = bit + b;
                    // Bits are gathered from the highest down, across byte borders, so components
                    // of 1, 2 or 4 bits and big-endian ones of 16 all go through the same loop.
                    v = v << 1 | ((row[at / 8] >> (7 - at % 8)) & 1);
                }
                values[k] = v;
            }
            uint16_t* out = &p.samples[(size_t(y) * inWidth + x) * p.channels];
            // Stretches a component to 16 bits so that its largest value becomes 65535: the 4-bit
            // value 5 gives 5 * 65535 / 15 = 21845.
            auto widen = [c](uint32_t v) { return uint16_t(c == 16 ? v : uint64_t(v) * 65535 / ((1u << c) - 1)); };
            if (n == 1) {
                // An index past the end of the table is not looked up. It is widened like a plain
                // level into the first channel, and the others keep the zero from the resize.
                if (table && table->count > values[0]) {
                    const COLOR_ENTRY& e = table->entries[values[0]];
                    if (gray) {
                        out[0] = e.red;
                    } else {
                        out[0] = e.red, out[1] = e.green, out[2] = e.blue;
                    }
                    // For tables with alpha, the index field of an entry carries the alpha value.
                    if (alpha) out[p.channels - 1] = e.index;
                } else {
                    out[0] = widen(values[0]);
                }
            } else if (n == 2) {
                // Puts the level first and the extra component second for both orders in memory.
                out[0] = widen(values[extraLast ? 0 : 1]);
                out[1] = widen(values[extraLast ? 1 : 0]);
            } else if (n == 3) {
                for (int k = 0; k < 3; ++k) out[k] = widen(values[k]);
            } else if ((space & 0xFF) == kCSpaceCMYK || (space & 0xFF) == kCSpaceYCCK) {
                // All four components are color here, so they keep their order and none is moved
                // to the end as alpha.
                for (int k = 0; k < 4; ++k) out[k] = widen(values[k]);
            } else {
                for (int k = 0; k < 3; ++k) out[k] = widen(values[extraLast ? k : k + 1]);
                out[3] = widen(values[extraLast ? 3 : 0]);
            }
        }
    }
    return p;
}

// Decodes the first image of inBytes in one call and leaves the first error in the status. With
// inType 0 the codec is found from the content; otherwise that type is opened without matching, so
// a test can force a codec.
DecodeResult DecodeThroughCodec(const Bytes& inBytes, const CODEC_BITMAP_SPEC* inSpec, uint32_t inType) {
    DecodeResult result;
    MemoryCodecStream stream(inBytes);
    uint32_t codecClass = kCodecClassImage, codecType = inType;
    if (!codecType) {
        int32_t match = CI_match_decoder(0, nullptr, 0, stream.Get(), &codecClass, &codecType);
        if (match != 0) {
            // A positive score is a match, but not the full one wanted here. It is reported as -2
            // so that the status is negative, as for a failed match.
            result.status = match < 0 ? match : -2;
            return result;
        }
    } else {
        CI_init();
    }
    CodecHandle handle = CI_decompress_open(0, codecClass, codecType, stream.Get(), nullptr);
    if (!handle) {
        result.status = CI_ERR_FAILED;
        return result;
    }
    CODEC_IMAGE_INFO info;
    result.status = CI_decompress_image_start(handle, &info);
    if (result.status == CI_OK) result.status = CI_decompress_image_bm_start(handle, inSpec, &result.bitmap);
    if (result.status == CI_OK) {
        result.hasTransparent = CI_get_transparent_color(handle, &result.transparent) == CI_OK;
        uint32_t width = uint32_t(result.bitmap.right - result.bitmap.left);
        uint32_t height = uint32_t(result.bitmap.bottom - result.bitmap.top);
        // The buffer starts zeroed, so rows the decoder did not deliver expand to the same values
        // in each run. The 64 spare bytes lie past the last row.
        std::vector<uint8_t> pixels(size_t(result.bitmap.rowBytes) * height + 64, 0);
        int32_t rows =
            CI_decompress_image_bm_read(handle, int32_t(height), pixels.data(), int32_t(result.bitmap.rowBytes));
        // Fewer rows than asked for count as an error even if the decoder reported none. The
        // picture is expanded all the same, so a test can look at what did arrive.
        if (rows != int32_t(height)) result.status = rows < 0 ? rows : CI_ERR_READ;
        result.picture = ExpandBitmap(result.bitmap, pixels.data(), width, height);
        CI_decompress_image_bm_end(handle);
        CI_decompress_image_end(handle);
        // The table is freed only after ExpandBitmap has used it and while the handle is still
        // open. Clearing the pointer keeps the returned bitmap from naming freed memory.
        CI_mfree(handle, result.bitmap.colorTable);
        result.bitmap.colorTable = nullptr;
    }
    CI_decompress_close(handle);
    return result;
}

// An uncompressed YCbCr file of inWidth x inHeight whose chroma is subsampled h x v, in
// strips of 8 rows or in tiles of inTile: luma and chroma vary across the picture, so that a
// unit put in the wrong place shows.
Bytes MakeSubsampledYCbCr(uint32_t inWidth, uint32_t inHeight, uint16_t h, uint16_t v, uint32_t inTile) {
    ScratchFolder folder;
    std::string path = (folder / "ycbcr.tif").string();
    TIFF* tif = TIFFOpen(path.c_str(), "w");
    EXPECT_NE(tif, nullptr);
    if (!tif) return {};
    TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, inWidth);
    TIFFSetField(tif, TIFFTAG_IMAGELENGTH, inHeight);
    TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, 8);
    TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, 3);
    TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_YCBCR);
    TIFFSetField(tif, TIFFTAG_COMPRESSION, COMPRESSION_NONE);
    TIFFSetField(tif, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(tif, TIFFTAG_YCBCRSUBSAMPLING, h, v);
    // An inTile of 0 selects strips, which span the whole width.
    uint32_t blockWide = inTile ? inTile : inWidth, blockRows = inTile ? inTile : 8;
    if (inTile) {
        TIFFSetField(tif, TIFFTAG_TILEWIDTH, inTile);
        TIFFSetField(tif, TIFFTAG_TILELENGTH, inTile);
    } else {
        TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, blockRows);
    }
    // One block of data units whose top left pixel is (x0, y0).
    auto block = [&](uint32_t x0, uint32_t y0) {
        // Rounds up so that a partly covered unit at the edge is still written: 21 pixels at h = 2
        // take 11 units.
        uint32_t across = (blockWide + h - 1) / h, down = (blockRows + v - 1) / v;
        Bytes units;
        for (uint32_t uy = 0; uy < down; ++uy)
            for (uint32_t ux = 0; ux < across; ++ux) {
                // A unit is h * v luma samples followed by one Cb and one Cr, 6 bytes for 2 x 2. A
                // 16 x 16 tile then has 8 x 8 units, or 384 bytes.
                for (uint32_t dy = 0; dy < v; ++dy)
                    for (uint32_t dx = 0; dx < h; ++dx) {
                        uint32_t x = x0 + ux * h + dx, y = y0 + uy * v + dy;
                        units.push_back(uint8_t(16 + (x * 5 + y * 3) % 220));
                    }
                uint32_t x = x0 + ux * h, y = y0 + uy * v;
                // Cb changes only across, from 96 to 159, and Cr only down, from 104 to 151, so a
                // swap of the two shows as well.
                units.push_back(uint8_t(128 + int(x % 64) - 32));
                units.push_back(uint8_t(128 + int(y % 48) - 24));
            }
        return units;
    };
    bool written = true;
    if (inTile) {
        // Tiles at the right and bottom edges are written whole, the part outside the picture
        // filled by the same formula. A picture of 40 x 20 with tiles of 16 takes 3 x 2 of them.
        for (uint32_t y = 0; y < inHeight; y += inTile)
            for (uint32_t x = 0; x < inWidth; x += inTile) {
                Bytes units = block(x, y);
                written &= TIFFWriteEncodedTile(tif, TIFFComputeTile(tif, x, y, 0, 0), units.data(),
                                                tmsize_t(units.size())) >= 0;
            }
    } else {
        for (uint32_t y = 0; y < inHeight; y += blockRows) {
            Bytes units = block(0, y);
            // the last strip holds only the rows left
            size_t rows = std::min(blockRows, inHeight - y);
            // The bytes of one row of units times the rows of units needed. At 20 rows and v = 2
            // the last strip has 4 rows, so 2 of its 4 rows of units are written.
            size_t bytes = units.size() / ((blockRows + v - 1) / v) * ((rows + v - 1) / v);
            written &= TIFFWriteEncodedStrip(tif, TIFFComputeStrip(tif, y, 0), units.data(), tmsize_t(bytes)) >= 0;
        }
    }
    // Closing writes the directory that makes the file readable, so it comes before the file is
    // read back. The check waits until after it, and the scratch folder lasts until the bytes are
    // returned.
    TIFFClose(tif);
    EXPECT_TRUE(written);
    return ReadFileBytes(path);
}
