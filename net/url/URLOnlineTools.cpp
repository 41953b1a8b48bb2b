/*
 * Turns URL values into what the desktop and the progress display take: a text to open, a line of
 * progress, a file attribute. The progress line is built in two steps, first the file name set
 * into a pattern from the string list, then sizes and rate appended. The two other calls take the
 * URL's text and pass it on, one with a mail body, the other stripped of credentials.
 */
#include "net/url/URLOnlineTools.h"

#include "foundation/OnlineTools.h"
#include "foundation/StringTools.h"
#include "net/url/CURL.h"
#include "platform/services/FileSystemServices.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"

#include <string>

Boolean IConfigOpenURL(CURL& inURL, Boolean inRefuseSelf) {
    const char* text = inURL.GetURL();
    const bool mail = inURL.GetSchemeType() == kURLMailto;
    return IConfigOpenURLText(text, mail ? inURL.GetPostData() : nullptr, inRefuseSelf);
}

void CreateStringFileBytesPerSecond(const char* inURL, long inBytesPerSecond, long inBytesDone, long inBytesTotal,
                                    unsigned char* outText) {
    Str255 name;
    if (inURL == nullptr) {
        SetPString(name, " ");
    } else {
        CURL::GetFile(inURL, name);
        if (name[0] == 0) SetPString(name, "/");
    }
    Str255 pattern, empty = {0};
    GetIndString(pattern, kProgressStrings, inURL != nullptr ? 5 : 9);
    PStrReplace(pattern, outText, '@', name, empty);

    std::string sizes;
    if (inBytesDone > 0) {
        // One divisor serves both numbers so that they share a unit: 5000 of 20480 bytes shows as
        // "4/20", while 2000 of 8000 stays "2000/8000". Divisions round down.
        const long divisor = inBytesDone > 10240 || inBytesTotal > 10240 ? 1024 : 1;
        sizes = std::to_string(inBytesDone / divisor);
        if (inBytesTotal > 0) sizes += "/" + std::to_string(inBytesTotal / divisor);
        std::string unit;
        GetIndexedString(kProgressStrings, divisor == 1024 ? 37 : 38, unit);
        sizes += unit;
    }
    std::string word;
    // A rate of exactly 1024 still shows in bytes; 1500 shows as 1 in the larger unit. A rate of 0
    // adds nothing.
    if (inBytesPerSecond > 1024) {
        GetIndexedString(kProgressStrings, 39, word);
        sizes += " (" + std::to_string(inBytesPerSecond / 1024) + word + ")";
    } else if (inBytesPerSecond >= 1) {
        GetIndexedString(kProgressStrings, 40, word);
        sizes += " (" + std::to_string(inBytesPerSecond) + word + ")";
    } else if (inBytesPerSecond < 0) {
        GetIndexedString(kProgressStrings, 41, word);
        sizes += " (" + word + ")";
    }
    // Copied out first because SetPString below writes into the same buffer. With a rate but no
    // sizes, the text already begins with its own space.
    std::string text(PStringView(outText));
    if (!sizes.starts_with(' ')) text += ' ';
    text += sizes;
    SetPString(outText, text);
}

void SetURLasComment(const FSSpec& inFile, const char* inURL) {
    if (inURL == nullptr) return;
    // Where the file system keeps no attributes there is nowhere to keep the origin: not an
    // error worth a message per download.
    (void)SetNamedAttribute(inFile, "user.xdg.origin.url", CURL::WithoutCredentials(inURL));
}
