#pragma once

// Media-type rules: the type of data that arrives without one (a local file, a cached file, a
// data: URL, a response without a type) from its name's extension or its first bytes, and the
// questions by which callers choose what to do with a response. Types are zero-terminated
// 8-bit strings; results point to the constants below (or to storage said otherwise), and null
// means unknown.

#include "platform/toolbox/Types.h"

#include <optional>
#include <string>

class CURL;
class FSSpec;
class LStream;

inline constexpr const char* mt_unknown = nullptr;
inline constexpr const char* mt_octetstream = "application/octet-stream";
inline constexpr const char* mt_stuffit = "application/x-stuffit";
inline constexpr const char* mt_audiobasic = "audio/basic";
inline constexpr const char* mt_audioaiff = "audio/aiff";
inline constexpr const char* mt_audiowav = "audio/x-wav";
inline constexpr const char* mt_audioreal = "audio/x-pn-real";
inline constexpr const char* mt_audio = "audio/";
inline constexpr const char* mt_videoms = "video/x-msvideo";
inline constexpr const char* mt_videoqt = "video/quicktime";
inline constexpr const char* mt_video = "video/";
inline constexpr const char* mt_imageicon = "image/x-icon";
inline constexpr const char* mt_imagepict = "image/x-pict";
inline constexpr const char* mt_imagexbm = "image/xbm";
inline constexpr const char* mt_imagepng = "image/png";
inline constexpr const char* mt_imagetiff = "image/tiff";
inline constexpr const char* mt_imagejpeg = "image/jpeg";
inline constexpr const char* mt_imagegif = "image/gif";
inline constexpr const char* mt_rss = "application/rss+xml";
inline constexpr const char* mt_java = "application/java";
inline constexpr const char* mt_textpdf = "application/pdf";
inline constexpr const char* mt_texturl = "text/url";
inline constexpr const char* mt_textcss = "text/css";
inline constexpr const char* mt_textxml = "text/xml";
inline constexpr const char* mt_textxhtml = "application/xhtml+xml";
inline constexpr const char* mt_texthtml = "text/html";
inline constexpr const char* mt_textplain = "text/plain";

class MIMEType {
public:
    // Detection -------------------------------------------------------------------------------
    // Sniffs 8-bit data (length below 0: up to the terminating zero).
    static const char* GetType(const char* data, long length);
    // Sniffs UTF-16 text (length below 0: up to the terminating zero).
    static const char* GetType(const UniChar* text, long length);
    // Type of a file name (length-prefixed) by its extension; charset, when given, receives the
    // character set a second extension names ("page.utf-8.html"), or is emptied.
    static const char* GetTypeFromExtension(const unsigned char* name, std::string* charset);
    // Sniffs at most the first 1023 bytes of a stream; its marker is put back.
    static const char* GetType(LStream* stream);
    // Type of a local file: by its type code, then by the extension of name (else of the
    // file's own name), each when that is not plain text, else by its first 1023 bytes.
    static const char* GetType(const FSSpec& file, std::string* charset, const char* name);
    // Type of a URL without a server's answer. A data: URL's type lives in storage of this
    // thread that the next call overwrites.
    static const char* GetType(CURL& url);
    // The name when it is a character set name the converter knows.
    static std::optional<std::string> GetEncoding(const unsigned char* name);

    // Predicates (false for null unless said otherwise; comparisons ignore case) ----------------
    static bool IsHTML(const char* type);
    static bool IsXHTML(const char* type);
    static bool IsXML(const char* type);
    static bool IsText(const char* type);
    static bool IsJavaScript(const char* type);
    static bool IsJava(const char* type);
    static bool IsCSS(const char* type);
    static bool IsImage(const char* type);
    static bool IsVideo(const char* type);
    static bool IsLiveStream(const char* type);
    static bool IsPluginData(const char* type);
    // Whether a response (type, URL text, first content) is a news feed.
    static bool IsRSS(const char* type, const char* url, const char* content);
    // True for null.
    static bool IsOctetStream(const char* type);
};
