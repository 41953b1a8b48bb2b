/*
 * Keeps the clipboard as a map from flavour to bytes and ties its text to the desktop's clipboard.
 * Putting text sends it out through the display and remembers what was sent. Each size or data
 * query first compares the desktop's text with that memory and, when they differ, replaces the
 * whole map.
 */
#include "platform/services/Scrap.h"

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/display/Display.h"
#include "platform/text/UTF.h"

namespace {

struct ScrapState {
    std::map<OSType, std::string> flavors;
    std::string shared;  // the text last put on the desktop's clipboard by us
};

ScrapState& State() {
    static ScrapState state;
    return state;
}

// Takes in what another program copied since our last put.
void SyncFromDesktop() {
    ScrapState& s = State();
    std::string text;
    const bool has = GetDisplay().GetClipboardText(text);
    // Equal text means the desktop still holds our own put, so the other flavours stay valid.
    if (!has || text == s.shared) return;
    s.flavors.clear();
    s.shared = text;
    s.flavors[kScrapFlavorTypeText] = text;
    const std::u16string wide = UTF8ToUTF16(text);
    s.flavors[kScrapFlavorTypeUnicode].assign(reinterpret_cast<const char*>(wide.data()), wide.size() * 2);
}

// The program's text uses carriage returns between lines (pages copy rows and blocks so); other
// programs on this desktop expect line feeds.
std::string DesktopLineEnds(const std::string& text) {
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\r') {
            out += text[i];
        } else if (i + 1 >= text.size() || text[i + 1] != '\n') {
            // A return before a line feed is dropped, as the feed itself follows: "a\rb\r\nc"
            // becomes "a\nb\nc".
            out += '\n';
        }
    }
    return out;
}

}  // namespace

OSStatus ClearCurrentScrap() {
    // The shared text stays, so the next query does not take our own old text back in from the
    // desktop.
    State().flavors.clear();
    return noErr;
}

OSStatus PutScrapFlavor(OSType inType, const void* inData, Size inSize) {
    if (inSize < 0 || (inSize > 0 && !inData)) return paramErr;
    ScrapState& s = State();
    s.flavors[inType].assign(static_cast<const char*>(inData), size_t(inSize));
    std::string text;
    if (inType == kScrapFlavorTypeText) {
        text = s.flavors[inType];
    } else if (inType == kScrapFlavorTypeUnicode) {
        // Counts whole UTF-16 units: 5 bytes give 2 units and the odd byte is left out of the
        // desktop's text.
        std::u16string wide(size_t(inSize / 2), u'\0');
        if (inSize >= 2) std::memcpy(wide.data(), inData, wide.size() * 2);
        text = UTF16ToUTF8(wide);
    } else {
        return noErr;
    }
    // Remembers the converted text, not the original: the desktop gives back this form, and a
    // mismatch in SyncFromDesktop would wipe the program's flavours.
    s.shared = DesktopLineEnds(text);
    GetDisplay().SetClipboardText(s.shared);
    return noErr;
}

OSStatus GetScrapFlavorSize(OSType inType, Size* outSize) {
    SyncFromDesktop();
    const auto& flavors = State().flavors;
    auto it = flavors.find(inType);
    if (it == flavors.end()) {
        if (outSize) *outSize = 0;
        return noTypeErr;
    }
    if (outSize) *outSize = Size(it->second.size());
    return noErr;
}

OSStatus GetScrapFlavorData(OSType inType, Size* ioSize, void* outData) {
    if (!ioSize) return paramErr;
    SyncFromDesktop();
    const auto& flavors = State().flavors;
    auto it = flavors.find(inType);
    if (it == flavors.end()) {
        *ioSize = 0;
        return noTypeErr;
    }
    const Size n = std::min(*ioSize, Size(it->second.size()));
    if (n > 0) std::memcpy(outData, it->second.data(), size_t(n));
    *ioSize = n;
    return noErr;
}
