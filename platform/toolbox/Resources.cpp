/*
 * Looks up resources by type and number among the files built into the program, and decodes the
 * escapes in their text. FindEmbedded is the common search; string lists go through FindList,
 * which keeps the parsed result, while other lookups search each time. GetResourceBytes alone
 * consults the overlay first, a replaceable set of items for one type at a time. String lists,
 * single strings and texts therefore come from the embedded files even while an overlay is set.
 */
#include "platform/toolbox/Resources.h"

#include <map>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/EmbeddedFiles.h"
#include "platform/toolbox/PString.h"

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

const char* FolderOf(ResType inType) {
    switch (inType) {
        case kStringListType: return "strings/";
        case kStringType: return "string/";
        case kTextType: return "texts/";
        case kViewType: return "views/";
        case kMenuType: return "menus/";
        case kColorIconType: return "cicns/";
        case kPictureType: return "pictures/";
        case kHexDataType: return "hexa/";
        case kJavaDataType: return "jdat/";
        default: return nullptr;
    }
}

// "strings/131.txt" holds list 131: the number runs up to the first dot.
bool FindEmbedded(ResType inType, SInt16 inID, std::string_view& outBytes) {
    // A type without a folder has no embedded files, so the lookup simply fails.
    const char* folder = FolderOf(inType);
    if (folder == nullptr) return false;
    const std::string_view prefix(folder);
    const std::string number = std::to_string(inID);
    for (size_t i = 0; i < kEmbeddedFileCount; ++i) {
        const std::string_view path(kEmbeddedFiles[i].path);
        // The slash that ends each folder name matters: without it "string" would also match
        // "strings/131.txt".
        if (!path.starts_with(prefix)) continue;
        std::string_view name = path.substr(prefix.size());
        name = name.substr(0, name.find('.'));
        // The comparison is of text, not of value: a file named "0131.txt" is not found as 131.
        // The first match in table order wins.
        if (name == number) {
            outBytes = std::string_view(reinterpret_cast<const char*>(kEmbeddedFiles[i].data), kEmbeddedFiles[i].size);
            return true;
        }
    }
    return false;
}

std::vector<std::string> ParseStringList(std::string_view inText) {
    std::vector<std::string> items;
    while (!inText.empty()) {
        const size_t end = inText.find('\n');
        std::string_view line = inText.substr(0, end);
        // A line feed at the very end leaves nothing behind it, so "a\nb\n" gives two items, not
        // three.
        inText = end == std::string_view::npos ? std::string_view() : inText.substr(end + 1);
        if (line.ends_with('\r')) line.remove_suffix(1);
        // A line of just a backslash and a zero stands for an empty item. It is tested before
        // decoding, which would leave those two characters as they are.
        items.push_back(line == "\\0" ? std::string() : DecodeResourceEscapes(line));
    }
    return items;
}

// Lists are parsed once and kept; the table is shared by every thread.
const std::vector<std::string>* FindList(SInt16 inListID) {
    static std::mutex lock;
    // A list the program lacks is remembered as missing too: some are asked for on every
    // request (the user's extra header lines), and each search walks every embedded file.
    static auto* lists = new std::map<SInt16, std::optional<std::vector<std::string>>>;
    std::lock_guard<std::mutex> guard(lock);
    auto it = lists->find(inListID);
    if (it == lists->end()) {
        std::string_view bytes;
        std::optional<std::vector<std::string>> list;
        if (FindEmbedded(kStringListType, inListID, bytes)) list = ParseStringList(bytes);
        it = lists->emplace(inListID, std::move(list)).first;
    }
    return it->second ? &*it->second : nullptr;
}

}  // namespace

std::string DecodeResourceEscapes(std::string_view inText) {
    std::string out;
    out.reserve(inText.size());
    for (size_t i = 0; i < inText.size(); ++i) {
        const char c = inText[i];
        // A backslash that ends the text has nothing to escape and is kept.
        if (c != '\\' || i + 1 >= inText.size()) {
            out += c;
            continue;
        }
        const char next = inText[i + 1];
        switch (next) {
            case 'n':
                out += '\n';
                ++i;
                break;
            case 'r':
                out += '\r';
                ++i;
                break;
            case 't':
                out += '\t';
                ++i;
                break;
            case '\\':
                out += '\\';
                ++i;
                break;
            case 'x':
                // Both digits must be there: "\x41" gives the byte 65, "A", while "\x4" falls
                // through and stays as written.
                if (i + 3 < inText.size() && HexDigit(inText[i + 2]) >= 0 && HexDigit(inText[i + 3]) >= 0) {
                    out += char(HexDigit(inText[i + 2]) * 16 + HexDigit(inText[i + 3]));
                    i += 3;
                    break;
                }
                [[fallthrough]];
            // Only the backslash is copied and i is not moved further, so the next turn copies the
            // character after it: an unknown "\q" comes out unchanged.
            default: out += c; break;
        }
    }
    return out;
}

namespace {

struct ResourceOverlayState {
    ResType type = 0;
    std::map<SInt16, std::string> items;
    UInt32 generation = 0;
};

ResourceOverlayState& TheResourceOverlay() {
    static ResourceOverlayState overlay;
    return overlay;
}

}  // namespace

// The view is not a copy. One that comes from the overlay points into its stored string and must
// not be used after the next SetResourceOverlay.
bool GetResourceBytes(ResType inType, SInt16 inID, std::string_view& outBytes) {
    const ResourceOverlayState& overlay = TheResourceOverlay();
    if (overlay.type == inType) {
        if (auto it = overlay.items.find(inID); it != overlay.items.end()) {
            outBytes = it->second;
            return true;
        }
    }
    return FindEmbedded(inType, inID, outBytes);
}

void SetResourceOverlay(ResType inType, std::map<SInt16, std::string> inItems) {
    ResourceOverlayState& overlay = TheResourceOverlay();
    // This must come before the move below, which takes the items away. An empty map switches the
    // overlay off.
    overlay.type = inItems.empty() ? 0 : inType;
    overlay.items = std::move(inItems);
    // Counts clearing as well as setting, so a caller that remembers the number can tell that the
    // overlay was set again.
    ++overlay.generation;
}

UInt32 GetResourceGeneration() { return TheResourceOverlay().generation; }

bool GetIndexedString(SInt16 inListID, SInt16 inIndex, std::string& outText) {
    const std::vector<std::string>* list = FindList(inListID);
    // Indexes start at 1: a list of three items answers 1 to 3. On failure outText is left alone.
    if (list == nullptr || inIndex < 1 || size_t(inIndex) > list->size()) return false;
    outText = (*list)[size_t(inIndex) - 1];
    return true;
}

void GetIndString(StringPtr outString, SInt16 inListID, SInt16 inIndex) {
    std::string text;
    if (!GetIndexedString(inListID, inIndex, text)) text.clear();
    // A missing string becomes an empty one, and a text over 255 bytes is cut at a character
    // boundary.
    SetPString(outString, text);
}

SInt16 CountIndStrings(SInt16 inListID) {
    const std::vector<std::string>* list = FindList(inListID);
    return list != nullptr ? SInt16(list->size()) : 0;
}

bool GetStringResource(SInt16 inID, std::string& outText) {
    std::string_view bytes;
    if (!FindEmbedded(kStringType, inID, bytes)) return false;
    // One line end, LF or CR LF, belongs to the file and not to the string. It goes before
    // decoding, so that a final "\n" written as an escape survives.
    if (bytes.ends_with('\n')) bytes.remove_suffix(1);
    if (bytes.ends_with('\r')) bytes.remove_suffix(1);
    outText = DecodeResourceEscapes(bytes);
    return true;
}

bool GetTextResource(SInt16 inID, std::string_view& outText) { return FindEmbedded(kTextType, inID, outText); }
