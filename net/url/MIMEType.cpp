/*
 * Works out a media type from the evidence at hand, then answers yes-or-no questions about type
 * strings. A local file is judged by its type code, then its name's extension, then its first
 * bytes; a null or plain-text answer passes the decision to the next step. The byte sniffer tries
 * fixed signatures first and then weighs markup against control characters, while the UTF-16
 * sniffer does only the weighing. Null stands for unknown throughout, and the predicates accept
 * it. Types from plug-ins and data: URLs live in per-thread strings, so such a pointer may go
 * stale at a later lookup.
 */
#include "net/url/MIMEType.h"

#include "net/url/CURL.h"
#include "net/url/URLServices.h"
#include "net/url/URLText.h"
#include "foundation/UnicodeText.h"
#include "platform/files/FSSpec.h"
#include "platform/files/Files.h"
#include "platform/framework/LException.h"
#include "platform/framework/LStream.h"
#include "platform/toolbox/PString.h"

#include <cstring>
#include <fstream>
#include <string_view>

using namespace urltext;

namespace {

// At most this much of a file or stream is sniffed.
constexpr size_t kSniffLength = 1023;
// At most this many characters after the leading white space are looked at.
constexpr size_t kScanLength = 512;

struct ExtensionRow {
    const char* extensions;  // upper case, separated by spaces; "" is the empty extension
    const char* type;
};

// In order; the first match wins.
constexpr ExtensionRow kExtensions[] = {
    {"", mt_textplain},
    {"GIF", mt_imagegif},
    {"JPEG JPG JPE", mt_imagejpeg},
    {"PNG", mt_imagepng},
    {"XBM", mt_imagexbm},
    {"3DMF VRML", mt_video},
    {"MOV MOOV QT QTVR FLC FLI", mt_videoqt},
    {"AVI", mt_videoms},
    {"CSS", mt_textcss},
    {"RDF RSS", mt_rss},
    {"HTML SHTML HTM", mt_texthtml},
    {"XHTML XHTM XHT", mt_textxhtml},
    {"ASP ASPX", mt_texthtml},
    {"XML", mt_textxml},
    {"TEXT TXT", mt_textplain},
    {"RA RAM R28 R56", mt_audioreal},
    {"MID MIDI", mt_audio},
    {"AU", mt_audiobasic},
    {"WAV", mt_audiowav},
    {"AIF AIFF", mt_audioaiff},
    {"SND", mt_audio},
    {"PICT PCT", mt_imagepict},
    {"TIFF TIF", mt_imagetiff},
    {"CLASS CLA", mt_java},
    {"SIT SITX", mt_stuffit},
    {"HQX BIN LZH ZIP LHA ZOO TAR TGZ GZ Z ARJ DMG", mt_octetstream},
    {"PDF", mt_textpdf},
    {"RTF", mt_octetstream},
    {"PHP CGI", mt_texthtml},
    {"ICO", mt_imageicon},
};

// Matches whole words, ignoring case: "htm" passes over "HTML" and "SHTML" and matches the third
// word of "HTML SHTML HTM". The empty extension needs its own test, because the loop never runs on
// an empty list.
bool ListHas(std::string_view list, std::string_view ext) {
    if (ext.empty()) return list.empty();
    size_t start = 0;
    while (start < list.size()) {
        size_t end = list.find(' ', start);
        if (end == std::string_view::npos) end = list.size();
        if (EqualsIC(list.substr(start, end - start), ext)) return true;
        start = end + 1;
    }
    return false;
}

// The text after the last "." of a name; empty when a path separator comes first.
std::string_view Extension(std::string_view name) {
    // Runs backwards so that the last dot wins: "a.tar.gz" gives "gz", and "dir.d/file" stops at
    // the slash and gives nothing. A name ending in a dot also gives an empty result.
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == '.') return name.substr(i + 1);
        if (name[i] == '/' || name[i] == '\\' || name[i] == ':') break;
    }
    return {};
}

// The type by the table, or by the plug-in that claims the name.
const char* TypeByExtension(std::string_view ext, std::string_view name) {
    // An empty extension matches the first row and becomes text/plain, so a name without a dot
    // does not reach the plug-in lookup.
    for (const ExtensionRow& row : kExtensions) {
        if (ListHas(row.extensions, ext)) return row.type;
    }
    // Keeps the plug-in's answer alive after the return. The pointer handed out is good until a
    // later lookup on the same thread changes the string, so callers that keep it must copy it.
    thread_local std::string sPluginType;
    const std::string n(name);
    if (!GetURLServices().PluginTypeForFileName(n.c_str(), sPluginType)) return mt_unknown;
    return sPluginType.empty() ? mt_octetstream : sPluginType.c_str();
}

bool StartsIC(const char* type, std::string_view prefix) { return type && StartsWithIC(type, prefix); }
bool HasIC(const char* type, std::string_view part) { return type && FindIC(type, part) != std::string_view::npos; }

// Counts control characters that plain text rarely holds. Escape is let through, as ISO-2022 text
// uses it, and so are bytes from 0x80 up, so UTF-8 and Latin text do not look binary.
bool IsBinaryByte(unsigned char c) { return c < 32 && c != '\t' && c != '\r' && c != '\n' && c != '\f' && c != 0x1B; }

// The text sniffer over characters already reduced to one byte each.
const char* SniffText(std::string_view chars) {
    size_t start = 0;
    while (start < chars.size() && IsCLocaleSpace(chars[start])) ++start;
    // Measured over everything after the white space, not just the scanned window, so a longer
    // sample tolerates more binary bytes in the final test.
    const size_t remaining = chars.size() - start;
    const std::string_view scan = chars.substr(start, kScanLength);
    size_t markup = 0;
    size_t binary = 0;
    for (size_t i = 0; i < scan.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(scan[i]);
        if (IsBinaryByte(c)) {
            ++binary;
        } else if (c == '<' && i + 1 < scan.size()) {
            const unsigned char next = static_cast<unsigned char>(scan[i + 1]);
            if (next == '!') {
                ++markup;
            } else if (IsAlpha(next)) {
                size_t end = i + 1;
                // Reads the tag name up to white space, ">" or 30 characters, so "<body class"
                // yields "body". A closing tag is not counted, since "/" is neither "!" nor a
                // letter.
                while (end < scan.size() && end - (i + 1) < 30 && !IsCLocaleSpace(scan[end]) && scan[end] != '>') {
                    ++end;
                }
                const std::string name(scan.substr(i + 1, end - i - 1));
                if (GetURLServices().IsMarkupTagName(name.c_str())) ++markup;
            }
        }
    }
    // One tag is enough for HTML when there are no binary bytes, but one binary byte raises the
    // need to three tags.
    if (markup > 2 * binary) return mt_texthtml;
    // Plain text needs more than one binary-free stretch's worth of 30 characters per binary byte:
    // 300 characters give 10, so up to 9 binary bytes pass. Fewer than 30 characters give 0, which
    // is not above 0, and stay unknown.
    if (remaining / 30 > binary) return mt_textplain;
    return mt_unknown;
}

}  // namespace

// Signatures come before the text sniffer, which would see a format such as XBM as ordinary text.
// Each result is a constant, never a pointer into data, so callers may pass a temporary buffer.
const char* MIMEType::GetType(const char* data, long length) {
    if (!data) return mt_unknown;
    // A negative length stops at the first zero byte; UTF-16 data therefore needs its real length.
    const size_t n = length < 0 ? std::strlen(data) : size_t(length);
    const std::string_view d(data, n);
    if (d.starts_with("#define")) return mt_imagexbm;
    if (d.starts_with("3DMF")) return mt_video;
    if (d.starts_with("GIF87a") || d.starts_with("GIF89a")) return mt_imagegif;
    if (d.starts_with("\x89PNG\r\n\x1A\n")) return mt_imagepng;
    if (d.starts_with("pnm:")) return mt_audioreal;
    if (d.starts_with("(This file must be converted with BinHex")) return mt_octetstream;
    // Searched for rather than tested as a prefix, because the marker follows the JPEG header
    // bytes and does not stand at offset 0.
    if (FindIC(d, "JFIF") != std::string_view::npos) return mt_imagejpeg;
    // The length test must come first, since d[0] does not exist for empty data.
    if (n == 0 || d[0] == 0) return mt_unknown;

    // The character width: a byte-order mark, else where the zero bytes are.
    std::string chars;
    size_t first = 0;
    size_t step = 1;
    if (n > 2) {
        const unsigned char b0 = static_cast<unsigned char>(d[0]);
        const unsigned char b1 = static_cast<unsigned char>(d[1]);
        if (b0 == 0xFE && b1 == 0xFF) {
            first = 3;  // big-endian: the low byte is the second of each unit
            step = 2;
        } else if (b0 == 0xFF && b1 == 0xFE) {
            first = 2;
            step = 2;
        } else {
            size_t evenZeros = 0;
            size_t oddZeros = 0;
            // ASCII text in UTF-16 has a zero in every unit, and its side tells the byte order: 3C
            // 00 68 00 has zeros at odd offsets only, so the characters are at 0 and 2. Zeros on
            // both sides leave the step at 1, and they then count as binary.
            for (size_t i = 0; i < n; ++i) {
                if (d[i] == 0) ++(i % 2 ? oddZeros : evenZeros);
            }
            if (oddZeros > 0 && evenZeros == 0) {
                step = 2;
            } else if (evenZeros > 0 && oddZeros == 0) {
                first = 1;
                step = 2;
            }
        }
    }
    for (size_t i = first; i < n; i += step) chars += d[i];
    return SniffText(chars);
}

// Weighs the text like the byte sniffer but without looking up tag names: "<" before "!" or any
// ASCII letter counts as markup.
const char* MIMEType::GetType(const UniChar* text, long length) {
    if (!text) return mt_unknown;
    const size_t n = length < 0 ? Length16(text) : size_t(length);
    if (n == 0) return mt_unknown;
    size_t start = 0;
    while (start < n && (text[start] == '\t' || text[start] == '\n' || text[start] == '\f' || text[start] == '\r' ||
                         text[start] == ' ')) {
        ++start;
    }
    const size_t remaining = n - start;
    const size_t end = std::min(n, start + kScanLength);
    size_t markup = 0;
    size_t binary = 0;
    for (size_t i = start; i < end; ++i) {
        const UniChar c = text[i];
        // The range test must precede the cast: U+0101 cut to one byte would be 1 and count as
        // binary. The 0x80 test below does the same for letters, as U+0141 would turn into "A".
        if (c < 32 && IsBinaryByte(static_cast<unsigned char>(c))) {
            ++binary;
        } else if (c == '<' && i + 1 < end) {
            const UniChar next = text[i + 1];
            if (next == '!' || (next < 0x80 && IsAlpha(static_cast<unsigned char>(next)))) ++markup;
        }
    }
    if (markup > 2 * binary) return mt_texthtml;
    if (remaining / 30 > binary) return mt_textplain;
    return mt_unknown;
}

// Returns the name as it was spelled, not a canonical form; the converter's three values serve
// only to show that it knows the name. The copy supplies the terminating zero that a
// length-prefixed string lacks.
std::optional<std::string> MIMEType::GetEncoding(const unsigned char* name) {
    const std::string_view n = PStringView(name);
    if (n.empty()) return std::nullopt;
    const std::string text(n);
    long encoding = 0;
    long format = 0;
    long variant = 0;
    if (UnicodeText::GetEncodingValues(text.c_str(), encoding, format, variant)) return text;
    return std::nullopt;
}

// The second extension is tried as a character set before the last one. In "page.html.utf-8" the
// second is "html", so "utf-8" is taken as the set and "html" decides the type. With a null
// charset none of this happens, and the last extension alone is looked up.
const char* MIMEType::GetTypeFromExtension(const unsigned char* nameIn, std::string* charset) {
    const std::string_view name = PStringView(nameIn);
    std::string_view ext = Extension(name);
    if (charset) {
        charset->clear();
        // The extra 1 drops the dot: "page.utf-8.html" has 15 characters, and 15 - 4 - 1 leaves
        // the 10 of "page.utf-8".
        const std::string_view stem = ext.empty() ? std::string_view() : name.substr(0, name.size() - ext.size() - 1);
        const std::string_view second = Extension(stem);
        Str255 buffer;
        SetPascal(buffer, second);
        if (std::optional<std::string> set = second.empty() ? std::nullopt : GetEncoding(buffer)) {
            *charset = *set;
        } else {
            SetPascal(buffer, ext);
            if (std::optional<std::string> last = ext.empty() ? std::nullopt : GetEncoding(buffer)) {
                *charset = *last;
                // The last extension has been used up as a character set, so the one before it
                // names the type. It may be empty, as for "page.utf-8", which then becomes
                // text/plain.
                ext = second;
            }
        }
    }
    return TypeByExtension(ext, name);
}

namespace {

struct TypeCodeRow {
    OSType code;
    const char* type;
};

// Rows whose type passes IsText, here "TEXT" and "URL ", do not settle a file's type; they send
// GetType on to the name and the contents.
constexpr TypeCodeRow kTypeCodes[] = {
    {FOUR_CHAR_CODE(".WAV"), mt_audiowav},    {FOUR_CHAR_CODE("3DMF"), mt_videoqt},
    {FOUR_CHAR_CODE("FLI "), mt_videoqt},     {FOUR_CHAR_CODE("MooV"), mt_videoqt},
    {FOUR_CHAR_CODE("AIFC"), mt_audioaiff},   {FOUR_CHAR_CODE("AIFF"), mt_audioaiff},
    {FOUR_CHAR_CODE("BINA"), mt_octetstream}, {FOUR_CHAR_CODE("PIT "), mt_octetstream},
    {FOUR_CHAR_CODE("ZIP "), mt_octetstream}, {FOUR_CHAR_CODE("ZIVU"), mt_octetstream},
    {FOUR_CHAR_CODE("GIFf"), mt_imagegif},    {FOUR_CHAR_CODE("JFIF"), mt_imagejpeg},
    {FOUR_CHAR_CODE("JPEG"), mt_imagejpeg},   {FOUR_CHAR_CODE("PICT"), mt_imagepict},
    {FOUR_CHAR_CODE("PNGf"), mt_imagepng},    {FOUR_CHAR_CODE("PNRA"), mt_audioreal},
    {FOUR_CHAR_CODE("PNRE"), mt_audioreal},   {FOUR_CHAR_CODE("PNRM"), mt_audioreal},
    {FOUR_CHAR_CODE("SIT!"), mt_stuffit},     {FOUR_CHAR_CODE("SIT5"), mt_stuffit},
    {FOUR_CHAR_CODE("SITD"), mt_stuffit},     {FOUR_CHAR_CODE("TEXT"), mt_textplain},
    {FOUR_CHAR_CODE("TIFF"), mt_imagetiff},   {FOUR_CHAR_CODE("ULAW"), mt_audiobasic},
    {FOUR_CHAR_CODE("URL "), mt_texturl},     {FOUR_CHAR_CODE("VfW "), mt_videoms},
    {FOUR_CHAR_CODE("clss"), mt_java},
};

}  // namespace

const char* MIMEType::GetType(LStream* stream) {
    if (!stream) return mt_unknown;
    // The caller's position is saved here and put back before the sniffing, so the stream can
    // still be read from where it was.
    const SInt64 marker = stream->GetMarker();
    stream->SetMarker(0, streamFrom_Start);
    char buffer[kSniffLength];
    SInt64 count = sizeof buffer;
    // GetBytes moves what it can and shortens the count; an error still leaves what was read.
    (void)stream->GetBytes(buffer, count);
    stream->SetMarker(marker, streamFrom_Start);
    return GetType(buffer, long(count));
}

// The charset is written only once the name is examined; a return by type code leaves it as the
// caller passed it.
const char* MIMEType::GetType(const FSSpec& file, std::string* charset, const char* name) {
    FInfo info;
    if (FSpGetFInfo(&file, &info) == noErr) {
        for (const TypeCodeRow& row : kTypeCodes) {
            if (row.code == info.fdType) {
                if (!IsText(row.type)) return row.type;
                break;
            }
        }
    }
    const std::string fileName = name && *name ? std::string(name) : file.GetName();
    Str255 pascal;
    SetPascal(pascal, fileName);
    const char* byName = GetTypeFromExtension(pascal, charset);
    // A text or unknown type goes on to the contents, since HTML may sit under a plain-text name.
    // If the file cannot be opened or read, the name's answer stands.
    if (byName && !IsText(byName)) return byName;

    std::ifstream in(file.GetPath(), std::ios::binary);
    if (!in) return byName;
    char buffer[kSniffLength];
    in.read(buffer, sizeof buffer);
    // A file shorter than the buffer sets the end and fail bits but not the bad bit, so it is
    // still sniffed, with gcount giving the bytes really read.
    if (in.bad()) return byName;
    return GetType(buffer, long(in.gcount()));
}

// A URL that maps to a local file gets the full file check; the other branches look at the URL
// text alone and fetch nothing.
const char* MIMEType::GetType(CURL& url) {
    FSSpec file;
    if (url.GetFSSpec(file, false)) return GetType(file, nullptr, nullptr);
    const EURLType type = url.GetSchemeType();
    if (type == kURLData) {
        const char* text = url.GetURL();
        const std::string_view t = text ? text : "";
        const size_t comma = t.find(',');
        const size_t colon = t.find(':');
        if (comma == std::string_view::npos || colon == std::string_view::npos) return mt_unknown;
        const size_t end = t.find_first_of(";,", colon + 1);
        thread_local std::string sDataType;
        // Takes what lies between the colon and the first ";" or ",", at most 60 characters. In
        // "data:text/html;charset=x,..." the colon is at 4 and the ";" at 14, which leaves 9
        // characters. "data:,x" leaves none and is unknown.
        sDataType = std::string(t.substr(colon + 1, std::min<size_t>(end - colon - 1, 60)));
        return sDataType.empty() ? mt_unknown : sDataType.c_str();
    }
    if (type != kURLOther) {
        Str255 file;
        url.GetFile(file);
        // A URL without a file name, such as one ending in a slash, is taken to be a page.
        if (file[0] == 0) return mt_texthtml;
        return GetTypeFromExtension(file, nullptr);
    }
    return mt_octetstream;
}

// Like most tests below, this compares a prefix, so parameters such as "; charset=utf-8" do no
// harm.
bool MIMEType::IsHTML(const char* type) { return StartsIC(type, "text/html") || IsXHTML(type); }

bool MIMEType::IsXHTML(const char* type) { return StartsIC(type, "application/xhtml") || StartsIC(type, "text/xhtml"); }

// "application/xhtml+xml" passes here as well as in IsHTML, so the order in which a caller asks
// matters. The exclusions keep out "application/xml-dtd" and "image/svg+xml".
bool MIMEType::IsXML(const char* type) {
    return (StartsIC(type, "text/xml") || StartsIC(type, "application/xml") || HasIC(type, "+xml")) &&
           !StartsIC(type, "application/xml-") && !StartsIC(type, "image/");
}

// CSS and "text/javascript" still count as text here, so callers that treat them apart must ask
// IsCSS or IsJavaScript first.
bool MIMEType::IsText(const char* type) {
    return StartsIC(type, "text/") && !IsHTML(type) && !IsXML(type) && !StartsIC(type, "text/rtf") &&
           !StartsIC(type, "text/cal");
}

bool MIMEType::IsJavaScript(const char* type) { return HasIC(type, "javascript"); }

bool MIMEType::IsJava(const char* type) {
    return StartsIC(type, "application/java") || StartsIC(type, "application/x-java-applet");
}

bool MIMEType::IsCSS(const char* type) { return StartsIC(type, "text/css"); }

bool MIMEType::IsImage(const char* type) {
    return StartsIC(type, "image/") && !HasIC(type, "quicktime") && !HasIC(type, "xml");
}

bool MIMEType::IsVideo(const char* type) { return StartsIC(type, "video/") || StartsIC(type, "model/"); }

bool MIMEType::IsLiveStream(const char* type) {
    return (StartsIC(type, "audio/") || IsVideo(type)) && HasIC(type, "real");
}

bool MIMEType::IsPluginData(const char* type) { return type && GetURLServices().PluginHandlesType(type); }

namespace {

// "rss" or "rdf" somewhere in the URL, not right after a letter (and, when asked, not at the
// very start).
bool URLMentionsFeed(std::string_view url, bool notAtStart) {
    for (const char* word : {"rss", "rdf"}) {
        for (size_t from = 0;;) {
            const size_t p = FindIC(url.substr(from), word);
            if (p == std::string_view::npos) break;
            const size_t at = from + p;
            const bool atStart = at == 0;
            // The start test also guards url[at - 1]. "/rss.xml" matches because a slash precedes
            // the word, while in "xrss" the letter rules it out and the search goes on one
            // character later.
            if (!(atStart && notAtStart) && (atStart || !IsAlpha(static_cast<unsigned char>(url[at - 1])))) {
                return true;
            }
            from = at + 1;
        }
    }
    return false;
}

}  // namespace

// The weaker the type, the more proof is asked for. A feed type is enough alone; an XML type needs
// a non-null URL and a hint in the URL or the content; another type, or null, needs the URL hint,
// an XML declaration and a feed tag after it.
bool MIMEType::IsRSS(const char* type, const char* url, const char* content) {
    if (HasIC(type, "rss") || HasIC(type, "rdf") || (type && EqualsIC(type, "application/atom+xml"))) {
        return true;
    }
    if (IsXML(type) && url) {
        if (URLMentionsFeed(url, true)) return true;
        if (!content) return false;
        const std::string_view c(content);
        return c.find("<rss") != std::string_view::npos || c.find("<rdf") != std::string_view::npos ||
               c.find("<feed") != std::string_view::npos;
    }
    // The null test must come first, because a string view cannot be built from a null pointer.
    if (!url || !URLMentionsFeed(url, false) || !content) return false;
    const std::string_view c(content);
    const size_t xml = FindIC(c, "<?xml ver");
    if (xml == std::string_view::npos) return false;
    const std::string_view rest = c.substr(xml);
    return FindIC(rest, "<rss") != std::string_view::npos || FindIC(rest, "<rdf:RDF") != std::string_view::npos;
}

bool MIMEType::IsOctetStream(const char* type) {
    if (!type) return true;
    // The plug-ins are asked last, so the service is called only for types that the built-in tests
    // did not claim.
    return !(IsHTML(type) || IsText(type) || StartsIC(type, "text/css") || HasIC(type, "javascript") || IsImage(type) ||
             StartsIC(type, "audio/") || IsLiveStream(type) || IsVideo(type) || IsJava(type) || IsPluginData(type));
}
