#pragma once

// The URL value every subsystem passes around: a page address, a link, a form submission with
// its POST body, a file on disk, a cache key. A plain copyable value that owns its texts.
//
// Two-argument forms always take the base first and the relative reference second.
// Texts returned by the getters are owned by the value and valid until it changes.

#include "net/url/LURL.h"
#include "platform/toolbox/Types.h"

#include <optional>
#include <string>
#include <string_view>

class FSSpec;

class CURL : public LURL {
public:
    CURL();
    explicit CURL(const char* text, long length = 0);
    explicit CURL(const unsigned char* pascalText);
    CURL(const char* base, const char* relative);
    CURL(CURL& base, CURL& relative);
    CURL(const CURL& other);
    // A file: URL for a file, or the URL an Internet shortcut file holds.
    explicit CURL(const FSSpec& file);
    CURL(const UniChar* text, const char* charset);
    CURL(CURL& base, const UniChar* relative, const char* charset);
    CURL(const char* base, const UniChar* relative, const char* charset);
    CURL& operator=(const CURL& other);
    ~CURL() override;

    // Setting the whole value ----------------------------------------------------------------
    void SetURL(const char* text, long length) override;
    virtual void SetURL(const unsigned char* pascalText);
    virtual void SetURL(const CURL& other);
    virtual void SetURL(const char* base, const char* relative);
    virtual void SetURL(const unsigned char* base, const unsigned char* relative);
    // Resolves relative against base; relative may be re-parsed in place ("//host/..." forms).
    virtual void SetURL(CURL& base, CURL& relative);
    virtual void SetURL(const char* base, const UniChar* relative, const char* charset);
    virtual void SetURL(CURL& base, const UniChar* relative, const char* charset);
    // Non-ASCII characters reach the parser as bytes of the charset; a non-ASCII host is
    // converted to its Punycode form first.
    virtual void SetURL(const UniChar* text, const char* charset);

    // Parts -----------------------------------------------------------------------------------
    const char* GetURL() override;   // with fragment; the raw text of an unparsed value
    const char* GetURLwoFragment();  // null when the value has no scheme
    // The full text, length-prefixed and cut at 255 bytes.
    virtual void GetURL(unsigned char* out);
    // The full text without credentials, cut at 255 bytes, CR and LF removed.
    void GetURLForDisplay(unsigned char* out);
    // The text for showing: Unicode host names by the display policy, no credentials.
    std::u16string GetUnicodeURL();
    // The request forms; control characters, space and bytes above 0x7F in the path and query
    // are escaped, so the text can go on a request line. Both throw 'asrt' (as a long) for a
    // value without host.
    void GetURLForOnline(std::string& out, unsigned char withCredentials);
    void GetPathForOnline(std::string& out);

    void SetSchemePart(const char* part) override;
    const char* GetSchemePart() override;
    EURLType SetPath(const char* path) override;
    const char* GetPath() override;
    // The path with "%20" as spaces, length-prefixed, cut at 255 bytes.
    virtual void GetPath(unsigned char* out);
    void SetSearchPart(const char* query) override;
    void InitMembers() override;
    void ResetMembers() override;

    // The last component of the path (of the URL text for the static form).
    void GetFile(unsigned char* out);
    static void GetFile(const char* urlText, unsigned char* out);

    // Body, target, fragment --------------------------------------------------------------------
    // Null clears; a length below 1 means up to the terminating zero.
    void SetPost(const char* data, long length);
    const char* GetPostData() const { return mHasPost ? mPostData.c_str() : nullptr; }
    long GetPostLength() const { return mHasPost ? long(mPostData.size()) : 0; }
    // Null leaves it unchanged; a length below 1 means up to the terminating zero.
    void SetFormEnctype(const char* enctype, long length);
    const char* GetFormEnctype() const { return mFormEnctype.empty() ? nullptr : mFormEnctype.c_str(); }
    // Null clears; returns the value's own copy (null when cleared).
    const UniChar* SetTarget(const UniChar* target);
    const UniChar* GetTarget() const;
    const std::string& GetFragment() const { return mFragment; }
    void SetFragment(const std::string& fragment);
    // Extra request-header lines a script or plug-in adds; removed by a redirect.
    const std::string& GetRequestHeaders() const { return mRequestHeaders; }
    void SetRequestHeaders(const std::string& lines) { mRequestHeaders = lines; }

    // Questions -------------------------------------------------------------------------------
    static bool IsRemote(const char* urlText);
    static bool IsRemote(const unsigned char* pascalText);
    bool IsRemote();
    // Whether a page at this address holds what the page that opened it put there (about:blank,
    // data:, javascript:, or no address at all): as a referrer, and as the asker of its loads
    // (remote or local), such a page stands for its opener. Whose scripts may reach it is its
    // document's origin value, not this (SecurityOrigin).
    static bool TakesOpenerOrigin(const char* urlText);
    // Whether the program loads this URL itself (by scheme and the protocol settings).
    bool Supported();
    static bool IsEqual(const char* a, const char* b, long length);
    static bool IsEqual(CURL& a, CURL& b, unsigned char comparePost);
    // Same registrable domain; a bare public suffix is never a domain of its own.
    static bool IsSameDomain(CURL& a, CURL& b);
    static std::string GetMainDomain(const char* host);
    static bool ContainsUnicode(const char* text);
    static bool ContainsUnicode(CURL& url);

    // Text tools ----------------------------------------------------------------------------------
    // The URL text without the user name and password of its authority, at full length.
    // Texts without "scheme://", mailto:, data: and script URLs come back as they are. The
    // authority ends where the parser ends it: at "/" or "?", or at a "#" unless an "@"
    // comes before the first "/" (such a "#" is part of the password).
    static std::string WithoutCredentials(std::string_view text);
    // Copies text to out (at most 255 bytes) and, when the text carries credentials after
    // "scheme://", removes them; true when something was removed.
    static bool RemovePasswd(const char* text, unsigned char* out);
    static bool RemovePasswd(const unsigned char* text, unsigned char* out);
    // In place: "%XX" decoded, CR and LF removed (with a space just before them).
    static void DecodeReservedCharacters(char* text);

    // Internationalised host names ----------------------------------------------------------------
    // The ASCII form of the UTF-16 host [begin, end); nullopt when it holds nothing above U+007F.
    static std::optional<std::u16string> GetPunycodeHost(const UniChar* begin, const UniChar* end);
    // The display form of an ASCII host by the support level and white list.
    static std::u16string GetUnicodeHost(const char* host);

    // Typed addresses -------------------------------------------------------------------------------
    static bool IsComplete(const char* text);
    static bool IsComplete(const UniChar* text);
    // Completes a typed address in place; true when it changed.
    static bool AutoComplete(unsigned char* pascalText);
    static bool AutoComplete(std::u16string& text);
    // Whether the name resolves (the lookup may leave a completed name in place).
    static bool DNSResolve(unsigned char* pascalName);
    // The index-th (1-based) URL in running text and the label after it; nullopt when none.
    static std::optional<std::string> FindURL(const char* text, long length, short index, unsigned char* label);

    // File URLs -------------------------------------------------------------------------------------
    // Sets the value from a file: the URL an Internet shortcut file holds, else its file: URL.
    virtual void SetURL(const FSSpec& file);
    // True when the file held a shortcut and the value was set from it.
    bool IsIEorNCshortcut(const FSSpec& file);
    // "file://localhost" + the file's path, every byte but letters, digits, "/", ".", "-" and
    // "_" escaped.
    static void MacPathToURL(const FSSpec& file, CURL& url);
    // The file behind the URL: the local file of a file: URL (also searched in the configured
    // folders), the cache's data file of any other. True when found; the flag has no effect.
    bool GetFSSpec(FSSpec& file, unsigned char flag);
    // The POSIX path a file: URL names, escapes decoded (except "%00"); true when it names a
    // folder (a trailing "/").
    static bool URLtoMacPath(CURL& url, std::string& path);
    // Finds the file of a path; with the folder flag only a folder will do.
    static bool ResolvePath(const std::string& path, FSSpec& file, unsigned char folder);

private:
    void CopyFrom(const CURL& other);

    std::string mRequestHeaders;
    std::u16string mTarget;  // empty: none
    std::string mURLWithFragment;
    std::string mPostData;
    bool mHasPost = false;
    std::string mFragment;
    std::string mFormEnctype;
    uint8_t mPathDone = 0;  // the file: text was already rewritten to its POSIX path form
};

// Rewrites the text of a file: URL in place to "file://localhost/" + the POSIX path of the file
// it names (escaped, a folder with a trailing "/"); unchanged when the file is not found.
void ConvertToMacOSXPath(std::string& text);
