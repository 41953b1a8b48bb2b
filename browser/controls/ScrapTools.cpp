/*
 * Reads ask for the size first and then fetch that many bytes; writes clear the clipboard first,
 * except when appending, and hand back the error that stopped them.
 */
#include "browser/controls/ScrapTools.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "net/url/CURL.h"
#include "platform/services/Scrap.h"
#include "platform/toolbox/PString.h"

Size ScrapTools::IsTextAvailable() {
    Size size = 0;
    if (GetScrapFlavorSize(kScrapFlavorTypeText, &size) != noErr) return 0;
    return size;
}

std::string ScrapTools::GetText() {
    // The size goes in as the room in the buffer and comes back as the size of the data, so the
    // string is resized to it afterwards. A failed read gives an empty string.
    Size size = IsTextAvailable();
    std::string text(size_t(size), '\0');
    if (size > 0 && GetScrapFlavorData(kScrapFlavorTypeText, &size, text.data()) != noErr) return {};
    text.resize(size_t(size));
    return text;
}

void ScrapTools::GetText(Str255 outText) { SetPString(outText, GetText(), 255); }

OSStatus ScrapTools::PutText(const char* inText, SInt32 inLength) {
    OSStatus err = ClearCurrentScrap();
    // With null text the clipboard has already been cleared, and the result is noErr.
    if (err != noErr || inText == nullptr || inLength < 0) return err;
    const Size length = inLength == 0 ? Size(std::strlen(inText)) : Size(inLength);
    return PutScrapFlavor(kScrapFlavorTypeText, inText, length);
}

OSStatus ScrapTools::PutText(const UniChar* inText, SInt32 inCount, bool inAppend) {
    // Appending leaves other flavors in place, so the same text can be offered as plain and as
    // Unicode.
    OSStatus err = inAppend ? noErr : ClearCurrentScrap();
    if (err != noErr || inText == nullptr || inCount < 1) return err;
    return PutScrapFlavor(kScrapFlavorTypeUnicode, inText, Size(inCount) * 2);
}

OSStatus ScrapTools::PutText(const std::string& inText) {
    OSStatus err = ClearCurrentScrap();
    if (err != noErr) return err;
    return PutScrapFlavor(kScrapFlavorTypeText, inText.data(), Size(inText.size()));
}

OSStatus ScrapTools::PutURL(const std::string& inURL) { return PutText(CURL::WithoutCredentials(inURL)); }
