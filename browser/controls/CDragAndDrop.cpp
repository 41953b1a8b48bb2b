/*
 * Outgoing drags and drop feedback meet the reading of incoming drags here. On the way out, both
 * AddURL overloads end in AddItem and AddFlavor, and each item's rectangle is turned into global
 * coordinates before the drag gets it. On the way in, the Accept functions test only which flavors
 * are present, while the Get functions fetch the data and fall back from one flavor to another.
 * GetDragString is GetDragURLTitle with the title dropped, so the rules for splitting and
 * completing text live in one place. DragDropTools keeps no state between calls.
 */
#include "browser/controls/CDragAndDrop.h"

#include <algorithm>
#include <cctype>

#include "foundation/AppearanceThemes.h"
#include "net/url/CURL.h"
#include "platform/display/Display.h"
#include "platform/files/FSSpec.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/PString.h"
#include "platform/views/LPane.h"
#include "platform/views/LWindow.h"

namespace {

const RGBColor kDropGrey{0x6666, 0x6666, 0x6666};

// Points hold v before h, so each corner is built as top, left or bottom, right. The corners go
// from local to port to global coordinates; a pane without a window stops at port coordinates.
Rect LocalToGlobal(LPane& inPane, const Rect& inLocal) {
    Point topLeft{inLocal.top, inLocal.left};
    Point bottomRight{inLocal.bottom, inLocal.right};
    inPane.LocalToPortPoint(topLeft);
    inPane.LocalToPortPoint(bottomRight);
    if (LWindow* window = inPane.GetWindow()) {
        window->PortToGlobalPoint(topLeft);
        window->PortToGlobalPoint(bottomRight);
    }
    return Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

// Gives a length to keep, not a position to test: "ab\rcd" gives 2, and text without a line break
// gives its whole size.
size_t FirstLineEnd(std::string_view inText) {
    const size_t end = inText.find_first_of("\r\n");
    return end == std::string_view::npos ? inText.size() : end;
}

}  // namespace

CDragAndDrop::CDragAndDrop(LWindow* inWindow, LPane* inPane) : LDragAndDrop(inWindow, inPane) {}

void CDragAndDrop::HiliteDropArea(DragReference, bool inInset) {
    AppearanceThemes::PlayThemeSound(FOUR_CHAR_CODE("dthi"));
    Rect frame;
    if (!mPane || !mPane->CalcLocalFrameRect(frame) || !mPane->FocusDraw()) return;
    if (inInset) InsetRect(&frame, 1, 1);
    PenNormal();
    PenSize(2, 2);
    RGBForeColor(&kDropGrey);
    FrameRect(&frame);
    PenNormal();
    if (LWindow* window = mPane->GetWindow()) {
        Rect port;
        mPane->CalcPortFrameRect(port);
        // The ring is drawn directly and not as part of an update, so the pane's area is handed to
        // the display here to make it visible during the drag.
        GetDisplay().Present(window->GetDisplayWindow(), Region(port));
    }
}

void CDragAndDrop::UnhiliteDropArea(DragReference, bool inInset) {
    AppearanceThemes::PlayThemeSound(FOUR_CHAR_CODE("dtuh"));
    if (!mPane) return;
    // The ring is not painted over. The whole pane is marked for redrawing and updated at once,
    // which is why the inset makes no difference here.
    mPane->Refresh();
    (void)inInset;
    if (LWindow* window = mPane->GetWindow()) window->UpdatePort();
}

CDragTask::CDragTask(const EventRecord& inMouseDown) : LDragTask(inMouseDown) {}

void CDragTask::AddItemRect(LPane& inPane, const Rect& inLocalRect, ItemReference inItem) {
    AddRectDragItem(inItem, LocalToGlobal(inPane, inLocalRect));
}

void CDragTask::AddItem(LPane& inPane, const Rect& inLocalRect, ItemReference inItem, FlavorType inFlavor,
                        const void* inData, Size inSize, FlavorFlags inFlags) {
    AddFlavor(inItem, inFlavor, inData, inSize, inFlags);
    AddItemRect(inPane, inLocalRect, inItem);
}

void CDragTask::AddURL(LPane& inPane, const Rect& inLocalRect, ItemReference inItem, const std::string& inURL,
                       const std::string& inTitle) {
    AddItem(inPane, inLocalRect, inItem, kFlavorTypeURL, inURL.data(), Size(inURL.size()));
    // The carriage return is what GetDragURLTitle splits at: URL "U" with title "T" becomes
    // "U\rT\r" and is read back as "U" and "T". Without a title the URL stands alone, with no line
    // break.
    const std::string text = inTitle.empty() ? inURL : inURL + "\r" + inTitle + "\r";
    AddFlavor(inItem, kFlavorTypeText, text.data(), Size(text.size()));
}

void CDragTask::AddURL(LPane& inPane, const Rect& inLocalRect, ItemReference inItem, const std::string& inURL,
                       const std::u16string& inTitle) {
    const std::string title = UTF16ToUTF8(inTitle);
    // The plain text title is limited to 255 bytes, while the UTF-16 flavor added below carries
    // the full title.
    AddURL(inPane, inLocalRect, inItem, inURL, title.substr(0, FitUTF8(title, 255)));
    if (inTitle.empty()) return;
    const std::u16string text = UTF8ToUTF16(inURL) + u"\r" + inTitle + u"\r";
    // Flavor sizes are in bytes, two for each UTF-16 unit.
    AddFlavor(inItem, kFlavorTypeUnicode, text.data(), Size(text.size() * 2));
}

// Copies the pane's pixels out of the window's port one by one, so it must run while the port
// still shows what the drag should picture. Without a window, a port or a frame the drag simply
// gets no image.
void CDragTask::AddImage(LPane& inPane) {
    Rect frame;
    LWindow* window = inPane.GetWindow();
    GrafPort* port = window ? window->GetWindowPort() : nullptr;
    if (!port || !inPane.CalcPortFrameRect(frame)) return;
    auto image = std::make_unique<GrafPort>(frame.right - frame.left, frame.bottom - frame.top);
    // The pane as the window shows it now.
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(image->Width()) * size_t(image->Height()) * 4);
    for (SInt32 v = frame.top; v < frame.bottom; ++v) {
        for (SInt32 h = frame.left; h < frame.right; ++h) {
            const uint32_t pixel = port->GetPixel(h, v);
            // The highest byte goes first whatever the machine's byte order: 0x11223344 is stored
            // as 11 22 33 44. Rows follow each other without padding, which matches the row size
            // of width times 4 passed below.
            bytes.insert(bytes.end(),
                         {uint8_t(pixel >> 24), uint8_t(pixel >> 16), uint8_t(pixel >> 8), uint8_t(pixel)});
        }
    }
    image->SetPixelsFromARGB(bytes.data(), image->Width() * 4, image->Width(), image->Height());
    Point offset{frame.top, frame.left};
    // The image starts at the pane's own top left corner on the screen, so it first appears
    // exactly over the pane.
    window->PortToGlobalPoint(offset);
    SetDragImage(std::move(image), offset);
}

// Looks only at the flavors on offer, so a true result does not promise that the data can be read
// or is not empty. A null drag is refused.
bool DragDropTools::AcceptTextFSSpec(DragReference inDrag, ItemReference inItem) {
    return inDrag && (inDrag->HasFlavor(inItem, kFlavorTypeText) || inDrag->HasFlavor(inItem, kFlavorTypeHFS));
}

bool DragDropTools::AcceptTextURLFSSpec(DragReference inDrag, ItemReference inItem) {
    return AcceptTextFSSpec(inDrag, inItem) || (inDrag && inDrag->HasFlavor(inItem, kFlavorTypeURL));
}

bool DragDropTools::AcceptUnicodeText(DragReference inDrag, ItemReference inItem) {
    return inDrag && (inDrag->HasFlavor(inItem, kFlavorTypeText) || inDrag->HasFlavor(inItem, kFlavorTypeUnicode));
}

bool DragDropTools::GetDragUnicharString(DragReference inDrag, ItemReference inItem, bool inMultiLine,
                                         std::u16string& outText) {
    outText.clear();
    if (!inDrag) return false;
    std::string data;
    // Less than one whole unit of 'utxt' counts as none, and the plain text is tried instead.
    if (inDrag->GetFlavorData(inItem, kFlavorTypeUnicode, data) == noErr && data.size() >= 2) {
        // An odd last byte is dropped: 5 bytes give 2 units. The copy goes byte by byte because
        // the string's buffer need not be aligned for 16-bit units.
        outText.assign(data.size() / 2, u'\0');
        std::copy(data.data(), data.data() + outText.size() * 2, reinterpret_cast<char*>(outText.data()));
    } else if (inDrag->GetFlavorData(inItem, kFlavorTypeText, data) == noErr && !data.empty()) {
        outText = UTF8ToUTF16(data);
    } else {
        return false;
    }
    if (!inMultiLine) {
        const size_t end = outText.find_first_of(u"\r\n");
        if (end != std::u16string::npos) outText.resize(end);
    }
    // Text that starts with a line break has an empty first line, so in single-line mode "\rabc"
    // gives false.
    return !outText.empty();
}

std::string DragDropTools::GetDragURLTitle(DragReference inDrag, ItemReference inItem, std::string& outTitle,
                                           bool inMultiLine, bool inAsURL) {
    outTitle.clear();
    if (!inDrag) return {};
    std::string text;
    if (!inDrag->HasFlavor(inItem, kFlavorTypeText)) {
        // A file: its URL.
        std::string path;
        if (inDrag->GetFlavorData(inItem, kFlavorTypeHFS, path) != noErr || path.empty()) return {};
        CURL url{FSSpec(path)};
        const char* full = url.GetURL();
        return full ? std::string(full) : std::string();
    }
    if (inDrag->GetFlavorData(inItem, kFlavorTypeText, text) != noErr || text.empty()) return {};
    // 18 is the length of "[internetshortcut]". Only the lowered copy is compared, so the text
    // itself keeps its case.
    if (inAsURL && text.size() >= 18) {
        std::string head = text.substr(0, 18);
        std::transform(head.begin(), head.end(), head.begin(), [](unsigned char c) { return char(std::tolower(c)); });
        if (head == "[internetshortcut]") {
            // The address is what follows the first equals sign after the header:
            // "[InternetShortcut]\r\nURL=U\r\n" becomes "U\r\n", and the split below then leaves
            // "U" with an empty title. With no equals sign, or nothing after it, the text stays as
            // it is.
            const size_t eq = text.find('=', 18);
            if (eq != std::string::npos && eq + 1 < text.size()) text = text.substr(eq + 1);
            while (!text.empty() && (text[0] == '\r' || text[0] == '\n')) text.erase(0, 1);
        }
    }
    const size_t separator = text.find_first_of("\r\t");
    if (separator != std::string::npos) {
        std::string title = text.substr(separator + 1);
        title.resize(FirstLineEnd(title));
        // The title ends at its own first line break, then is limited to 255 bytes. It is taken
        // before the text is cut, since both come from the same string.
        outTitle = title.substr(0, FitUTF8(title, 255));
        text.resize(separator);
    }
    if (!inMultiLine) {
        // Only a line feed can still break the text here; a carriage return was already cut off
        // above.
        const size_t lf = text.find('\n');
        if (lf != std::string::npos) text.resize(lf);
    }
    // Turns "<U>" into "U". The size test keeps a single bracket from being taken for both ends.
    if (text.size() >= 2 && text.front() == '<' && text.back() == '>') text = text.substr(1, text.size() - 2);
    if (!inAsURL) return text;
    // An address is read without the blanks around it, as a URL parser reads it (completed
    // with them, " javascript:x" became a host name and hid its scheme).
    const size_t first = text.find_first_not_of(" \t\f\v");
    text = first == std::string::npos ? std::string() : text.substr(first, text.find_last_not_of(" \t\f\v") - first + 1);
    // Complete addresses, and texts too short or too long to complete, are returned as they are.
    if (CURL::IsComplete(text.c_str()) || text.size() < 3 || text.size() > 254) return text;
    std::u16string typed = UTF8ToUTF16(text);
    CURL::AutoComplete(typed);
    return UTF16ToUTF8(typed);
}

bool DragDropTools::IsScriptURL(const std::string& inURL) {
    // The scheme as a URL parser reads it: leading blanks and controls skipped, tabs and line
    // breaks inside it dropped, any case.
    std::string scheme;
    size_t at = 0;
    while (at < inURL.size() && static_cast<unsigned char>(inURL[at]) <= ' ') ++at;
    // Stops soon after 16 characters, more than the longest name compared below needs, so long
    // text is not copied. " Java\tScript:x" yields "javascript".
    for (; at < inURL.size() && inURL[at] != ':' && scheme.size() <= 16; ++at) {
        const char c = inURL[at];
        if (c == '\t' || c == '\r' || c == '\n') continue;
        scheme.push_back(char(std::tolower(static_cast<unsigned char>(c))));
    }
    if (scheme == "javascript" || scheme == "livescript" || scheme == "vbscript") return true;
    // What the comparison lets through is still judged by CURL's own reading of the scheme; either
    // test is enough for true.
    CURL url(inURL.c_str());
    return url.GetSchemeType() == kURLJavaScript;
}

std::string DragDropTools::GetDragString(DragReference inDrag, ItemReference inItem, bool inMultiLine, bool inAsURL) {
    std::string title;
    std::string text = GetDragURLTitle(inDrag, inItem, title, inMultiLine, inAsURL);
    // The cut comes last, so it also limits an address that completion made longer.
    return text.substr(0, FitUTF8(text, 255));
}
