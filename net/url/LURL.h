#pragma once

// The framework's URL value: scheme, authority, path, query and their printed text. CURL
// (net/url/CURL.h) derives from it and adds the fragment, the POST body and the program's own
// schemes; the two call each other only through the virtual operations below, in this order.

#include <cstdint>
#include <string>

// Scheme numbers, as GetSchemeType answers them.
enum EURLType : int32_t {
    kURLOther = 0,
    kURLFTP = 1,
    kURLMailto = 2,
    kURLHTTP = 3,
    kURLFile = 4,
    kURLHTTPS = 5,
    kURLJavaScript = 6,
    kURLData = 7,
    kURLTelnet = 8,
    kURLNNTP = 9,
    kURLNews = 10,
    kURLZeph = 11,
    kURLFeed = 12,
};

// The transfer type of an ftp: URL (";type=a" or ";type=i").
enum EFTPTransferType : char {
    kFTPTypeNone = 0,
    kFTPTypeASCII = 'A',
    kFTPTypeImage = 'I',
};

// Which characters EncodeReservedChars leaves as they are: a character is kept when its flag in
// the acceptability table shares a bit with the mask. Paths are always encoded with kURLPathMask.
using EncodingMask = uint8_t;
constexpr EncodingMask kURLPathMask = 4;

class LURL {
public:
    LURL();
    LURL(const LURL&) = default;
    LURL& operator=(const LURL&) = default;
    virtual ~LURL();

    // The parser: scheme detection, then SetSchemePart. Callers reset the value first.
    virtual void SetURL(const char* text, long length);
    // The full text without fragment; null when it cannot be built.
    virtual const char* GetURL();

    virtual void SetScheme(const char* scheme);
    virtual void SetScheme(EURLType type);
    // Lower-case text when set from text, the upper-case name when set by number.
    virtual const char* GetScheme() const;
    virtual EURLType GetSchemeType();
    virtual void SetSchemePart(const char* part);
    virtual const char* GetSchemePart();
    virtual void SetHost(const char* host);
    virtual const char* GetHost() const;
    virtual void SetPort(unsigned short port);
    virtual unsigned short GetPort() const;
    virtual void SetUserName(const char* user);
    virtual const char* GetUserName() const;
    virtual void SetPassword(const char* password);
    virtual const char* GetPassword() const;
    virtual EURLType SetPath(const char* path);
    virtual const char* GetPath();
    virtual void SetSearchPart(const char* query);
    virtual const char* GetSearchPart() const;
    virtual void SetFTPTypeCode(EFTPTransferType code);
    virtual EFTPTransferType GetFTPTypeCode() const;
    virtual void InitMembers();
    virtual void ResetMembers();
    // Decodes "%XX" escapes (when decodeEscapes) and removes CR and LF in place; a space just
    // before a removed line end goes too, except at the very start of the output.
    virtual void DecodeReservedChars(char* text, unsigned char decodeEscapes);
    // Appends text to out, keeping ":" and the characters the mask accepts, keeping "%" before
    // two hexadecimal digits, and writing every other byte as "%XX" (upper-case digits).
    virtual void EncodeReservedChars(const char* text, std::string& out, EncodingMask mask);

    bool HasPassword() const { return mHasPassword != 0; }
    bool HasQuery() const { return mHasQuery != 0; }

protected:
    // The upper-case name of a known scheme number, "" for kURLOther.
    static const char* SchemeName(EURLType type);

    std::string mURLText;              // cached full text without fragment; raw text of an unparsed value
    std::string mScheme;               // lower-cased scheme text; empty when set by number
    std::string mSchemePart;           // cached text after "scheme:"; the raw part of an opaque URL
    EURLType mSchemeType = kURLOther;  // cached; kURLOther until computed
    bool mSchemeTypeKnown = false;
    std::string mUserName;
    std::string mPassword;
    uint8_t mHasPassword = 0;  // a password was given, even an empty one after ":"
    std::string mHost;
    unsigned short mPort = 0;  // 0 for none
    std::string mPath;
    EFTPTransferType mFTPTypeCode = kFTPTypeNone;
    std::string mQuery;     // without "?"
    uint8_t mHasQuery = 0;  // the text had a "?", so it is printed even for an empty query
};
