/*
 * Turns a binary property list into XML property-list text. ToXML hands the data to a Reader,
 * whose Parse takes the field widths, the object count and the table position from the last 32
 * bytes and then writes the top object. Object works by recursion: a reference is an object
 * number, Offset looks it up in the table to get a byte position, and the marker byte there
 * selects the form written. Parse must have set the widths, the table position and the limit
 * before the lookups run, since their bounds rest on those fields.
 */
#include "userdata/bookmarks/BinaryPropertyList.h"

#include "foundation/UnicodeText.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr size_t kTrailerSize = 32;

class Reader {
public:
    explicit Reader(std::string_view data) : mData(data) {}

    bool Parse(std::string& out) {
        // Eight header bytes and the trailer make 40 at least, which also keeps the subtraction
        // below from wrapping. The two version digits after the name are not compared.
        if (mData.size() < 8 + kTrailerSize || mData.substr(0, 6) != "bplist") return false;
        const size_t trailer = mData.size() - kTrailerSize;
        mOffsetSize = UInt8(mData[trailer + 6]);
        mRefSize = UInt8(mData[trailer + 7]);
        UInt64 objects = 0, top = 0, table = 0;
        if (!Number(trailer + 8, 8, objects) || !Number(trailer + 16, 8, top) || !Number(trailer + 24, 8, table))
            return false;
        // Widths of 1 to 8 are what Number accepts, and a width of 0 would divide by zero on the
        // next line. An object count of 0 fails here too, because no top object is below it.
        if (mOffsetSize < 1 || mOffsetSize > 8 || mRefSize < 1 || mRefSize > 8 || top >= objects) return false;
        // Dividing the room instead of multiplying the count keeps a huge count from overflowing.
        // With the trailer at 100, the table at 90 and a width of 2, at most 5 objects fit.
        if (table < 8 || table > trailer || objects > (trailer - table) / mOffsetSize) return false;
        mObjectCount = objects;
        mTable = size_t(table);
        mLimit = trailer;
        out =
            "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
            "<!DOCTYPE plist PUBLIC \"-//Apple Computer//DTD PLIST 1.0//EN\" "
            "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n<plist version=\"1.0\">\n";
        if (!Object(top, out, 0)) return false;
        out += "</plist>\n";
        return true;
    }

private:
    // Reads a big-endian number: the bytes 01 02 give 258. The bounds are compared by subtraction
    // because at + size could wrap.
    bool Number(size_t at, size_t size, UInt64& value) const {
        if (size == 0 || size > 8 || at > mData.size() || size > mData.size() - at) return false;
        value = 0;
        for (size_t i = 0; i < size; ++i) value = (value << 8) | UInt8(mData[at + i]);
        return true;
    }

    bool Offset(UInt64 object, size_t& offset) const {
        UInt64 value = 0;
        // The object number is checked before it is multiplied, so the entry lies inside the table
        // that Parse measured. With the table at 90 and a width of 2, object 3 has its entry at
        // 96.
        if (object >= mObjectCount || !Number(mTable + size_t(object) * mOffsetSize, mOffsetSize, value)) return false;
        if (value < 8 || value >= mLimit) return false;
        offset = size_t(value);
        return true;
    }

    // The count of a marker's low nibble, or the integer object that follows it for 0xF.
    bool Count(size_t& at, UInt8 marker, UInt64& count) const {
        // On success at stands on the first content byte. Marker 0x53 gives 3 and moves one byte
        // on; 0x5F followed by 0x10 0x14 gives 20 and moves three.
        count = marker & 0x0F;
        ++at;
        if (count != 0x0F) return true;
        if (at >= mLimit) return false;
        const UInt8 intMarker = UInt8(mData[at]);
        if ((intMarker & 0xF0) != 0x10 || (intMarker & 0x0F) > 3) return false;
        const size_t size = size_t(1) << (intMarker & 0x0F);
        if (!Number(at + 1, size, count)) return false;
        at += 1 + size;
        return true;
    }

    // The position is tested first so that the subtraction cannot wrap; bytes may be any 64-bit
    // number.
    bool Fits(size_t at, UInt64 bytes) const { return at <= mLimit && bytes <= mLimit - at; }

    static void AppendEscaped(std::string& out, std::string_view text) {
        for (char c : text) {
            switch (c) {
                case '&': out += "&amp;"; break;
                case '<': out += "&lt;"; break;
                case '>': out += "&gt;"; break;
                default: out += c;
            }
        }
    }

    bool Object(UInt64 object, std::string& out, int depth) {
        // The depth test is what ends a list that contains itself, which would otherwise recurse
        // until the stack ran out.
        if (depth > BinaryPropertyList::kMaxDepth || out.size() > BinaryPropertyList::kMaxOutput) return false;
        size_t at = 0;
        if (!Offset(object, at)) return false;
        const UInt8 marker = UInt8(mData[at]);
        char buffer[64];
        switch (marker >> 4) {
            case 0x0:
                // Any other marker of this row still writes an element, so a dictionary key is not
                // left without a value.
                if (marker == 0x08)
                    out += "<false/>\n";
                else if (marker == 0x09)
                    out += "<true/>\n";
                else
                    out += "<string></string>\n";
                return true;
            case 0x1: {
                UInt64 value = 0;
                // The low nibble is a power of two: 0x12 means 4 bytes. Shorter numbers are not
                // sign-extended, so a single byte 0xFF prints as 255 and only 8-byte numbers can
                // come out negative.
                if ((marker & 0x0F) > 3 || !Number(at + 1, size_t(1) << (marker & 0x0F), value)) return false;
                std::snprintf(buffer, sizeof buffer, "<integer>%lld</integer>\n", (long long)SInt64(value));
                out += buffer;
                return true;
            }
            case 0x2:
            case 0x3: {
                UInt64 bits = 0;
                // The 0x3 row is read as 8 bytes whatever its low nibble says, and is written as a
                // plain real number like the 0x2 row.
                const size_t size = (marker >> 4) == 0x3 ? 8 : size_t(1) << (marker & 0x0F);
                if ((size != 4 && size != 8) || !Number(at + 1, size, bits)) return false;
                double value = 0;
                if (size == 4) {
                    const UInt32 narrow = UInt32(bits);
                    float f;
                    std::memcpy(&f, &narrow, 4);
                    value = f;
                } else {
                    std::memcpy(&value, &bits, 8);
                }
                // Seventeen significant digits are enough for a double to be read back exactly.
                std::snprintf(buffer, sizeof buffer, "<real>%.17g</real>\n", value);
                out += buffer;
                return true;
            }
            case 0x4: {
                UInt64 count = 0;
                if (!Count(at, marker, count) || !Fits(at, count)) return false;
                out += "<data></data>\n";  // nothing the bookmark reader looks at
                return true;
            }
            case 0x5: {
                UInt64 count = 0;
                if (!Count(at, marker, count) || !Fits(at, count)) return false;
                out += "<string>";
                AppendEscaped(out, mData.substr(at, size_t(count)));
                out += "</string>\n";
                return true;
            }
            case 0x6: {
                UInt64 count = 0;
                // The count is in UTF-16 units of two bytes. Limiting it to half the data first
                // keeps count * 2 from overflowing.
                if (!Count(at, marker, count) || count > mLimit / 2 || !Fits(at, count * 2)) return false;
                std::string text;
                for (size_t i = 0; i < count; ++i) {
                    UInt32 unit = (UInt8(mData[at + 2 * i]) << 8) | UInt8(mData[at + 2 * i + 1]);
                    // A high surrogate followed by a low one makes one character: D83D DE00 gives
                    // 0x10000 + 0xF400 + 0x200 = 0x1F600. Without a partner the unit is passed on
                    // alone.
                    if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < count) {
                        const UInt32 low = (UInt8(mData[at + 2 * i + 2]) << 8) | UInt8(mData[at + 2 * i + 3]);
                        if (low >= 0xDC00 && low < 0xE000) {
                            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
                            ++i;
                        }
                    }
                    UnicodeText::AppendUTF8(text, unit);
                }
                out += "<string>";
                AppendEscaped(out, text);
                out += "</string>\n";
                return true;
            }
            case 0x8: out += "<string></string>\n"; return true;
            case 0xA:
            case 0xC:
            case 0xD: {
                UInt64 count = 0;
                const bool dict = (marker >> 4) == 0xD;
                // With the count held to mLimit and references to 8 bytes, the product is at most
                // 16 times the data before the trailer.
                if (!Count(at, marker, count) || count > mLimit || !Fits(at, count * mRefSize * (dict ? 2 : 1)))
                    return false;
                out += dict ? "<dict>\n" : "<array>\n";
                for (UInt64 i = 0; i < count; ++i) {
                    UInt64 value = 0;
                    if (dict) {
                        UInt64 key = 0;
                        if (!Number(at + size_t(i) * mRefSize, mRefSize, key)) return false;
                        std::string keyText;
                        if (!Object(key, keyText, depth + 1)) return false;
                        // Keys are strings; <string>x</string> becomes <key>x</key>.
                        if (!keyText.starts_with("<string>") || keyText.size() < 18) return false;
                        out += "<key>";
                        // The 8 is the length of the opening tag, and 18 adds the 10 of the
                        // closing tag with its line break. An empty key is exactly 18 long and
                        // passes.
                        out.append(keyText, 8, keyText.size() - 18);
                        out += "</key>\n";
                        // All key references come first and all value references after them: with
                        // 3 pairs, key 1 is reference 1 and its value is reference 4.
                        if (!Number(at + size_t(count + i) * mRefSize, mRefSize, value)) return false;
                    } else if (!Number(at + size_t(i) * mRefSize, mRefSize, value)) {
                        return false;
                    }
                    if (!Object(value, out, depth + 1)) return false;
                }
                out += dict ? "</dict>\n" : "</array>\n";
                return true;
            }
            default: return false;
        }
    }

    std::string_view mData;
    size_t mOffsetSize = 0;
    size_t mRefSize = 0;
    UInt64 mObjectCount = 0;
    size_t mTable = 0;
    size_t mLimit = 0;  // objects lie before the trailer
};

}  // namespace

OSErr BinaryPropertyList::ToXML(std::string_view data, std::string& out) {
    out.clear();
    Reader reader(data);
    // Parse appends as it goes, so a failure deep in the list leaves half a document in out, which
    // is cleared before returning.
    if (!reader.Parse(out)) {
        out.clear();
        return paramErr;
    }
    return noErr;
}
