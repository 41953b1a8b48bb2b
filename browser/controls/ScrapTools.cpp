#include "browser/controls/ScrapTools.h"

#include <cctype>
#include <cstring>
#include <string_view>

#include "platform/services/Scrap.h"
#include "platform/toolbox/PString.h"

Size ScrapTools::IsTextAvailable() {
    Size size = 0;
    if (GetScrapFlavorSize(kScrapFlavorTypeText, &size) != noErr) return 0;
    return size;
}

std::string ScrapTools::GetText() {
    Size size = IsTextAvailable();
    std::string text(size_t(size), '\0');
    if (size > 0 && GetScrapFlavorData(kScrapFlavorTypeText, &size, text.data()) != noErr) return {};
    text.resize(size_t(size));
    return text;
}

void ScrapTools::GetText(Str255 outText) {
    SetPString(outText, GetText(), 255);
}

OSStatus ScrapTools::PutText(const char* inText, SInt32 inLength) {
    OSStatus err = ClearCurrentScrap();
    if (err != noErr || inText == nullptr || inLength < 0) return err;
    const Size length = inLength == 0 ? Size(std::strlen(inText)) : Size(inLength);
    return PutScrapFlavor(kScrapFlavorTypeText, inText, length);
}

OSStatus ScrapTools::PutText(const UniChar* inText, SInt32 inCount, bool inAppend) {
    OSStatus err = inAppend ? noErr : ClearCurrentScrap();
    if (err != noErr || inText == nullptr || inCount < 1) return err;
    return PutScrapFlavor(kScrapFlavorTypeUnicode, inText, Size(inCount) * 2);
}

OSStatus ScrapTools::PutText(const std::string& inText) {
    OSStatus err = ClearCurrentScrap();
    if (err != noErr) return err;
    return PutScrapFlavor(kScrapFlavorTypeText, inText.data(), Size(inText.size()));
}

namespace {

bool StartsWithNoCase(std::string_view inText, std::string_view inPrefix) {
    if (inText.size() < inPrefix.size()) return false;
    for (size_t i = 0; i < inPrefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(inText[i])) != inPrefix[i]) return false;
    }
    return true;
}

}  // namespace

std::string ScrapTools::StripCredentials(const std::string& inURL) {
    for (std::string_view scheme : {"mailto:", "javascript:", "data:", "zeph:"}) {
        if (StartsWithNoCase(inURL, scheme)) return inURL;
    }
    const size_t slashes = inURL.find("://");
    if (slashes == std::string::npos) return inURL;
    const size_t hostStart = slashes + 3;
    // The host part ends at the path, the query or the fragment; only an "@" before that end
    // marks credentials, and the last one ends them.
    const size_t hostEnd = inURL.find_first_of("/?#", hostStart);
    if (hostEnd == hostStart) return inURL;
    const size_t at = inURL.rfind('@', hostEnd == std::string::npos ? std::string::npos : hostEnd - 1);
    if (at == std::string::npos || at < hostStart) return inURL;
    return inURL.substr(0, hostStart) + inURL.substr(at + 1);
}

OSStatus ScrapTools::PutURL(const std::string& inURL) {
    return PutText(StripCredentials(inURL));
}
