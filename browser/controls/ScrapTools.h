#pragma once

// The clipboard as the program uses it: plain text ('TEXT', UTF-8 here), Unicode text
// ('utxt', UTF-16) and URLs, which are put without the user name and password they carry.

#include <string>

#include "platform/toolbox/Types.h"

class ScrapTools {
public:
    // The byte size of the clipboard's plain text; 0 when there is none.
    static Size IsTextAvailable();
    // The clipboard's plain text (empty when none).
    static std::string GetText();
    // Its first 255 bytes, cut on a character boundary.
    static void GetText(Str255 outText);
    // Clears the clipboard, then puts the text unless it is null or the length is negative
    // (0: up to its terminator).
    static OSStatus PutText(const char* inText, SInt32 inLength);
    // Puts inCount UTF-16 units; the clipboard is cleared first unless inAppend.
    static OSStatus PutText(const UniChar* inText, SInt32 inCount, bool inAppend);
    static OSStatus PutText(const std::string& inText);
    // Puts the URL without its user name and password.
    static OSStatus PutURL(const std::string& inURL);
};
