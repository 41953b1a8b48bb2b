#pragma once

// The Internet settings of the system, and the small texts of the network layer.
//
// Internet settings on this platform:
//   proxies          the variables http_proxy, https_proxy, ftp_proxy, all_proxy (socks...)
//                    and no_proxy, lower case first, then upper case
//   MIME mappings    ~/.mime.types, then /etc/mime.types ("type ext ext..." lines)
//   helpers          the desktop's opener ("xdg-open") and the XDG associations (mimeapps.list)
//   download folder  the XDG download folder (user-dirs.dirs), else ~/Downloads
//   e-mail, SMTP     the program's own settings, else the variable EMAIL for the address
//   passive FTP      on, unless the variable FTP_PASSIVE is "0", "no", "false" or "off"
//
// Safety: only an allow-list of URL schemes is ever handed to another program; script schemes
// are refused; a scheme on neither list is handed over only when the user agrees. Downloaded
// programs, scripts and desktop entries are never opened by a helper on their own.

#include <string>
#include <vector>
#include <string_view>

#include "platform/toolbox/Types.h"

class FSSpec;
struct PrefsNetwork;

// One file mapping: an extension and the MIME type it stands for, with the codes a file of it
// gets and the name of the program that opens it.
struct ICMapEntry {
    std::string extension;  // with its dot: ".html"
    std::string MIMEType;
    std::string entryName;  // the opener's name, or empty
    OSType fileType = 0;
    OSType fileCreator = 0;
    OSType postCreator = 0;
    UInt32 flags = 0;  // bit 3: open with the helper after download
};

enum : UInt32 { kICMapPostMask = 0x08 };
enum : OSErr { icPrefNotFoundErr = -666, icConfigNotFoundErr = -674 };

// The character tables between the system's text and ISO-8859-1 on the wire. The system text
// is UTF-8 here, which travels as it is: both tables are the identity.
extern unsigned char Mac_ISO[256];
extern unsigned char ISO_Mac[256];
void IConfigGetCharTable();

// ---- Proxies ----

Boolean IConfigUsePassiveFTP();
Boolean IConfigIsHTTPProxySet();
Boolean IConfigIsFTPProxySet();
// True with the proxy's host and port (0 when none is given) when a proxy is set and the
// target host is not in no_proxy. The HTTPS form reads https_proxy. A null host only asks
// whether the proxy is set; a null target skips no_proxy.
Boolean IConfigUseHTTPProxy(unsigned char* outHost, UInt16& outPort, const char* inTargetHost);
Boolean IConfigUseHTTPSProxy(unsigned char* outHost, UInt16& outPort, const char* inTargetHost);
Boolean IConfigUseFTPProxy(unsigned char* outHost, UInt16& outPort, const char* inTargetHost);
// A SOCKS proxy named by all_proxy or socks_proxy with a socks scheme.
Boolean IConfigUseSocksFirewall(unsigned char* outHost, UInt16& outPort, const char* inTargetHost);
// Reads a proxy text: a scheme ("http://") and user name and password are dropped, the host
// ends at ":" (the decimal port follows), "/" or a blank. ioPort is kept when no port is given.
Boolean IConfigGetHost(const char* inValue, unsigned char* outHost, UInt16& ioPort);
// Whether a host bypasses proxies by a no_proxy list (entries separated by "," or blanks):
// an entry matches the host itself or any host below it on a dot boundary ("example.com" and
// ".example.com" both match "www.example.com" but not "badexample.com"), or as a wildcard
// pattern; "*" matches every host. An entry's port ("host:8080") is ignored. Case is ignored.
bool HostMatchesNoProxy(std::string_view inHost, std::string_view inNoProxy);

// ---- MIME mappings ----

// The number of mappings; icConfigNotFoundErr when there are none at all.
long IConfigCountMappings();
// The inIndex-th (from 1) mapping's extension (with its dot), MIME type and opener's name.
Boolean IConfigGetMapping(long inIndex, unsigned char* outExtension, unsigned char* outMIMEType,
                          unsigned char* outApplication);
// The mapping of a MIME type (the first one whose type begins the given one), preferring the
// one of inExtension (with its dot) when given. -1 for no type or no mapping; fnfErr for
// application/octet-stream, which is never mapped.
[[nodiscard]] OSErr IConfigMapContentType(const char* inMIMEType, ICMapEntry& outEntry, const char* inExtension);
// The mapping of a file name by its extension (any case); false when there is none.
bool IConfigMapFileName(std::string_view inFileName, ICMapEntry& outEntry);
// The MIME type of the file named at the end of a URL or path; false when none is known.
Boolean IConfigGetMimeType(const char* inURL, unsigned char* outMIMEType);
// Gives a downloaded file type and creator codes by its MIME type or name; false when the
// codes could not be written.
Boolean IConfigSetFileType(FSSpec& ioFile, const char* inMIMEType);

// ---- Helpers ----

// What the program asks of the parts that show dialogs and know the kiosk mode. Until the
// program installs its own: never in kiosk mode, no user to ask (so unknown schemes are
// refused), failures noted on the developer console.
class OnlineToolsHost {
public:
    virtual ~OnlineToolsHost();
    virtual bool IsKioskMode();
    // Asked before a URL of an unknown scheme goes to another program; true to go on.
    virtual bool AskBeforeOpening(const char* inURL);
    // The network error alert for a URL that could not be handed over.
    virtual void ReportOpenFailure(const char* inURL);
};
OnlineToolsHost& GetOnlineToolsHost();
void SetOnlineToolsHost(OnlineToolsHost* inHost);  // nullptr: the defaults

enum class SchemePolicy { External, Refused, Ask };
// How a scheme (any case, without ":") is treated when handed to another program.
SchemePolicy GetExternalSchemePolicy(std::string_view inScheme);

// Opens a downloaded file with the desktop's opener: never programs, scripts or desktop
// entries. Without a mapping it opens only with inFallback. True when handled.
Boolean IConfigStartHelper(FSSpec& inFile, Boolean inFallback, const char* inMIMEType);
// Opens a file in the HTML editor the preferences name (Preferences::sEditorPath), at the line
// (from 1; 0 for none) where the editor takes one; false when no editor is chosen or it cannot
// be started (true in kiosk mode, where it does nothing).
Boolean IConfigStartEditor(FSSpec& inFile, short inLine, short inColumn);
// Asks the HTML editor to check a local file's links or its syntax. No editor here takes such
// a request from another program: the editor the preferences name is started on the file,
// where the user runs its checks. False as IConfigStartEditor answers.
Boolean SendCheckLinks(FSSpec& inFile);
Boolean SendCheckSyntax(FSSpec& inFile);
// The argument vector that starts the editor on the file at the line.
std::vector<std::string> EditorArguments(const std::string& inEditor, const std::string& inFile, short inLine);
// The helper of a URL scheme: 'TOLM' when this program is the desktop's handler, '????' for
// another program, 0 for none.
UInt32 IConfigGetDefaultApp(const char* inScheme);
// Makes this program ('TOLM') the desktop's handler of one or two schemes in the user's
// mimeapps.list. Other creators name no program here: false.
Boolean IConfigSetDefaultApp(UInt32 inCreator, const char* inScheme, const char* inSecondScheme);
void GetApplicationNameForType(UInt32 inCreator, unsigned char* outName);
// Makes a program the user chose (an executable file, or a desktop entry by its file) the
// desktop's handler of one or two schemes: a program gets a desktop entry of its own whose
// command hands it the URL as its one argument, quoted so that no shell or launcher splits or
// expands anything in its path. False for a file that is no program, a path the entry cannot
// hold (control characters, a percent sign), or a store that cannot be written.
Boolean IConfigSetDefaultProgram(const FSSpec& inProgram, const char* inScheme, const char* inSecondScheme);
// The name of the desktop's handler of a scheme as its desktop entry gives it; empty for none
// or when the entry is not found.
std::string IConfigGetDefaultAppName(const char* inScheme);
// Hands URL text to the desktop's handler of its scheme (see the policy above); inFormData
// (may be null) is the POST body of a mailto: URL and becomes the mail's body. With
// inRefuseSelf, false when this program is the handler. True when handed over (or in kiosk
// mode, where nothing happens). IConfigOpenURL (net/url/URLOnlineTools.h) takes a URL value.
Boolean IConfigOpenURLText(const char* inURL, const char* inFormData, Boolean inRefuseSelf);
// A mailto: URL with form data: the data percent-encoded after "body=".
std::string AttachMailBody(std::string_view inURL, std::string_view inFormData);
// Every byte outside RFC 3986's unreserved set (letters, digits, "-._~") and inAlsoKept as %XX.
std::string PercentEncode(std::string_view inText, std::string_view inAlsoKept = {});

// The user's download folder (made when missing); under TOLM_PROFILE, "Downloads" in it.
[[nodiscard]] OSErr IConfigGetDownloadFolder(FSSpec* outFolder);

// ---- Network texts ----

// The user-agent text of an identity (0 and above), or of the record's identity when
// inIdentity is negative (null: the global record). Empty means none is sent.
void GetUserAgentName(unsigned char* outText, signed char inIdentity, PrefsNetwork* inNetwork);
// Re-encodes a mail body as quoted-printable: blanks before line ends dropped (not in a "-- "
// signature line), "=" and bytes of 128 and more as =XX, soft line breaks after 70 bytes.
void SMTPEncode(std::string& ioBody);
// A header text with bytes of 128 and more becomes one encoded word "=?UTF-8?Q?...?=" of at
// most 255 bytes (characters that do not fit are left out whole); plain ASCII stays as it is.
void HeaderToQuotedPrintable(unsigned char* ioText);
// Decodes one URL-encoded form value up to "&" or the end ("+" stays "+"; a decoded line
// feed becomes a return); bytes that are not UTF-8 are read as ISO-8859-1. Answers the number
// of source characters read.
long ReadURLCodedString(const char* inText, unsigned char* outText);
long ReadURLCodedString(const char* inText, std::string& outText);
// A file name without a numbered-copy suffix: "page.html.2" becomes "page.html".
void GetRealFilename(const unsigned char* inName, unsigned char* outName);

// The settings of the mail fetcher: the user's e-mail address, SMTP host and extra headers.
class UInternetConfig {
public:
    static void PP_ICEmailAddress(unsigned char* outAddress);
    static void PP_ICGetSMTPHost(unsigned char* outHost);
    static void PP_ICGetMailHeaders(unsigned char* outHeaders);
};
