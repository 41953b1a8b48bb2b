/*
 * Flattens a list of windows, with their tabs and nested pages, into one string of tagged records,
 * rebuilds the list from it, and saves or loads that string as a file. Pages are written depth
 * first, and each page record carries its number of children, which is all the reader has to
 * recover the nesting. Writer and reader therefore depend on the same record order. A null file
 * means the store's own session file, which goes through the shared guard; a file given by the
 * caller is read and written without it.
 */
#include "foundation/settings/WindowSession.h"

#include "foundation/StoreFileGuard.h"
#include "foundation/StoreFiles.h"
#include "foundation/settings/PreferencesInternal.h"
#include "platform/files/Files.h"
#include "platform/toolbox/Endian.h"

namespace {

constexpr OSType kTabKey = FOUR_CHAR_CODE("cTab"), kWindowKey = FOUR_CHAR_CODE("newW"),
                 kPageKey = FOUR_CHAR_CODE("newD"), kURLKey = FOUR_CHAR_CODE("url "),
                 kScrollXKey = FOUR_CHAR_CODE("hscr"), kScrollYKey = FOUR_CHAR_CODE("vscr"),
                 kReferrerKey = FOUR_CHAR_CODE("refr"), kArchiveKey = FOUR_CHAR_CODE("arch"),
                 kFormKey = FOUR_CHAR_CODE("form");
constexpr size_t kMaxValue = 0xFFFF;

// The length field has 16 bits, so callers must keep values within kMaxValue. A value of 65536
// bytes would be announced as 0 and its bytes then read as records.
void PutSessionRecord(std::string& ioOut, OSType inKey, std::string_view inValue) {
    unsigned char header[6];
    WriteBigEndian32(header, inKey);
    WriteBigEndian16(header + 4, UInt16(inValue.size()));
    ioOut.append(reinterpret_cast<const char*>(header), sizeof header);
    ioOut.append(inValue);
}

void PutSessionNumber(std::string& ioOut, OSType inKey, UInt32 inValue) {
    unsigned char bytes[4];
    WriteBigEndian32(bytes, inValue);
    PutSessionRecord(ioOut, inKey, std::string_view(reinterpret_cast<const char*>(bytes), 4));
}

// A page that fails this test is left out together with everything below it, since its children
// are written only through it.
bool PageFits(const SessionPage& inPage) {
    return inPage.url.size() <= kMaxValue && (!inPage.referrer || inPage.referrer->size() <= kMaxValue);
}

void PutPage(std::string& ioOut, const SessionPage& inPage) {
    // Children are filtered before they are counted. If the count included one that is then
    // skipped, the reader would take the page's next sibling as a child instead.
    std::vector<const SessionPage*> children;
    for (const SessionPage& child : inPage.children)
        if (PageFits(child)) children.push_back(&child);
    PutSessionNumber(ioOut, kPageKey, UInt32(children.size()));
    PutSessionRecord(ioOut, kURLKey, inPage.url);
    PutSessionNumber(ioOut, kScrollXKey, UInt32(inPage.scrollX));
    PutSessionNumber(ioOut, kScrollYKey, UInt32(inPage.scrollY));
    if (inPage.referrer && !inPage.referrer->empty()) PutSessionRecord(ioOut, kReferrerKey, *inPage.referrer);
    // An archive without a usable alias costs only its own record; the page is still written.
    std::string alias;
    if (inPage.webArchive && NewPrefsAlias(*inPage.webArchive, alias) && alias.size() <= kMaxValue)
        PutSessionRecord(ioOut, kArchiveKey, alias);
    for (const std::string& form : inPage.forms)
        if (!form.empty() && form.size() <= kMaxValue) PutSessionRecord(ioOut, kFormKey, form);
    // Children come last because the reader gives every field after a page record to that page: a
    // scroll record behind a child would land in the child.
    for (const SessionPage* child : children) PutPage(ioOut, *child);
}

// A cursor over the records; a record cut off by the end of the data ends the reading.
class SessionRecords {
public:
    explicit SessionRecords(std::string_view inData) : mData(inData) {}

    // On a cut-off record the position stays at its start, so AtEnd() then tells a clean end from
    // a damaged one. The position never passes the size, so the subtractions cannot wrap.
    bool Next() {
        if (mData.size() - mAt < 6) return false;
        const auto* header = reinterpret_cast<const unsigned char*>(mData.data() + mAt);
        const size_t length = ReadBigEndian16(header + 4);
        if (mData.size() - mAt - 6 < length) return false;
        key = ReadBigEndian32(header);
        value = mData.substr(mAt + 6, length);
        mLast = mAt;
        mAt += 6 + length;
        return true;
    }
    // The record just read belongs to the next reader.
    void PutBack() { mAt = mLast; }
    bool AtEnd() const { return mAt == mData.size(); }

    UInt32 Number() const { return value.size() == 4 ? ReadBigEndian32(value.data()) : 0; }

    OSType key = 0;
    // Points into the caller's data, which must outlive the cursor.
    std::string_view value;

private:
    std::string_view mData;
    // Only one step is remembered, so PutBack() can undo just the latest Next().
    size_t mAt = 0, mLast = 0;
};

// Reads the fields behind a page record and, recursively, up to inChildren pages. With A
// announcing 2 children, then B, C and D announcing 0, B meets C's record and puts it back, A
// takes C as its second child, and D goes back through C and A to the caller.
SessionPage ReadPage(SessionRecords& ioRecords, UInt32 inChildren) {
    SessionPage page;
    page.url = "about:blank";  // until a URL record says otherwise
    UInt32 remaining = inChildren;
    while (ioRecords.Next()) {
        switch (ioRecords.key) {
            case kURLKey: page.url = ioRecords.value.empty() ? "about:blank" : std::string(ioRecords.value); break;
            case kReferrerKey: page.referrer = std::string(ioRecords.value); break;
            case kScrollXKey: page.scrollX = SInt32(ioRecords.Number()); break;
            case kScrollYKey: page.scrollY = SInt32(ioRecords.Number()); break;
            case kArchiveKey: {
                // An archive that is no longer where it was is handed over cleared.
                FSSpec file;
                if (ResolvePrefsAlias(ioRecords.value, file)) page.webArchive = file;
                break;
            }
            case kFormKey:
                if (!ioRecords.value.empty()) page.forms.emplace_back(ioRecords.value);
                break;
            case kPageKey:
                if (remaining > 0) {
                    --remaining;
                    page.children.push_back(ReadPage(ioRecords, ioRecords.Number()));
                    break;
                }
                [[fallthrough]];
            // A new window ends the page even when announced children are still outstanding.
            case kTabKey:
            case kWindowKey: ioRecords.PutBack(); return page;
            default: break;
        }
    }
    return page;
}

// The store's session file that did not load cleanly is kept aside before the first save.
StoreFileGuard sSessionGuard(kStoreNameWindowSession);

OSErr SessionFile(const FSSpec* inFile, bool inCreate, FSSpec& outFile) {
    if (!inFile) return GetPrefsFile(&outFile, kWindowSessionItem, inCreate);
    outFile = *inFile;
    return noErr;
}

}  // namespace

std::string WriteWindowSession(const std::vector<SessionWindow>& inWindows) {
    std::string out;
    for (const SessionWindow& window : inWindows) {
        // The tab number goes ahead of its window record, because the reader holds it until that
        // record creates the window.
        PutSessionNumber(out, kTabKey, window.currentTab);
        const WindowBounds bounds = window.bounds.value_or(WindowBounds{});
        unsigned char bytes[8];
        WriteBigEndian16(bytes, UInt16(bounds.top));
        WriteBigEndian16(bytes + 2, UInt16(bounds.left));
        WriteBigEndian16(bytes + 4, UInt16(bounds.bottom));
        WriteBigEndian16(bytes + 6, UInt16(bounds.right));
        PutSessionRecord(out, kWindowKey, std::string_view(reinterpret_cast<const char*>(bytes), 8));
        for (const SessionPage& page : window.pages)
            if (PageFits(page)) PutPage(out, page);
    }
    return out;
}

std::vector<SessionWindow> ReadWindowSession(std::string_view inRecords, bool* outWhole) {
    std::vector<SessionWindow> windows;
    SessionRecords records(inRecords);
    UInt32 tab = 0;
    while (records.Next()) {
        switch (records.key) {
            case kTabKey: tab = records.Number(); break;
            case kWindowKey: {
                SessionWindow window;
                window.currentTab = tab;
                // Cleared so that a following window without a tab record of its own starts at 0.
                tab = 0;
                // A value of another length leaves the window without bounds.
                if (records.value.size() == 8) {
                    const char* v = records.value.data();
                    window.bounds = WindowBounds{SInt16(ReadBigEndian16(v)), SInt16(ReadBigEndian16(v + 2)),
                                                 SInt16(ReadBigEndian16(v + 4)), SInt16(ReadBigEndian16(v + 6))};
                }
                windows.push_back(std::move(window));
                break;
            }
            case kPageKey: {
                // Pages before any window record go to a window without a place.
                if (windows.empty()) windows.emplace_back();
                const UInt32 children = records.Number();
                windows.back().pages.push_back(ReadPage(records, children));
                break;
            }
            default: break;
        }
    }
    // False when bytes remain behind the last complete record; the windows read so far are
    // returned either way.
    if (outWhole) *outWhole = records.AtEnd();
    return windows;
}

OSErr SaveWindowSession(const std::vector<SessionWindow>& inWindows, const FSSpec* inFile) {
    FSSpec file;
    OSErr err = SessionFile(inFile, true, file);
    if (inFile) {
        if (err != noErr) return err;
        return WriteFileAtomically(file, WriteWindowSession(inWindows), kWindowSessionFileType);
    }
    if (err != noErr) return sSessionGuard.ReportFailure(file, err);
    return sSessionGuard.Write(file, WriteWindowSession(inWindows), kStoreFileType);
}

// Adds the windows behind those already in ioWindows. A missing file counts as an empty session
// and returns noErr.
OSErr LoadWindowSession(std::vector<SessionWindow>& ioWindows, const FSSpec* inFile) {
    FSSpec file;
    OSErr err = SessionFile(inFile, false, file);
    // SessionFile never checks a file given by the caller, so its existence is tested here.
    if (err == fnfErr || (err == noErr && !FSpExists(file))) return noErr;
    if (err != noErr) return err;
    std::string bytes;
    err = inFile ? ReadWholeFile(file, bytes) : sSessionGuard.Read(file, bytes);
    if (err != noErr) return err;
    bool whole = true;
    for (SessionWindow& window : ReadWindowSession(bytes, &whole)) ioWindows.push_back(std::move(window));
    // Damage still returns noErr with the windows that could be read; only the store's own file is
    // reported to the guard.
    if (!whole && !inFile) sSessionGuard.NoteDamaged(file);
    return noErr;
}
