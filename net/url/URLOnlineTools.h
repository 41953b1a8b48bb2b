#pragma once

// The Internet-settings calls that take a URL value or read a URL's parts; the rest of them,
// on plain text, are in foundation/OnlineTools.h.

#include "platform/toolbox/Types.h"

class CURL;
class FSSpec;

// The string list of the progress and status texts of loads.
inline constexpr SInt16 kProgressStrings = 133;

// Hands a URL to the desktop's handler of its scheme (IConfigOpenURLText on its text); the POST
// data of a mailto: URL becomes the mail's body. With inRefuseSelf, false when this program is
// the handler. True when handed over (or in kiosk mode, where nothing happens).
Boolean IConfigOpenURL(CURL& inURL, Boolean inRefuseSelf);

// Records where a file came from, without user name and password (CURL::WithoutCredentials),
// as the desktop's "user.xdg.origin.url" attribute. Nothing for a null URL.
void SetURLasComment(const FSSpec& inFile, const char* inURL);

// The transfer progress text in the wording of string list 133: the URL's file name (inURL
// may be null), bytes done and in all, and the rate (negative: stalled).
void CreateStringFileBytesPerSecond(const char* inURL, long inBytesPerSecond, long inBytesDone, long inBytesTotal,
                                    unsigned char* outText);
