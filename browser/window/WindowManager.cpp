/*
 * Keeps a table of window rectangles in memory and converts it to and from a flat run of records.
 * A window kind number is mapped to a slot, which GetSize reads and SetSize overwrites. Load fills
 * the slots from the file's bytes and Save writes them back, both through one guard object that
 * remembers whether the file was damaged. The slots are file-level arrays shared by the static
 * methods, so constructing a WindowManager empties them and has to come before Load. For browser
 * kinds, GetSize may replace the remembered place with one computed from the windows now open.
 */
#include "browser/window/WindowManager.h"

#include <algorithm>
#include <array>

#include "foundation/StoreFileGuard.h"
#include "foundation/StoreFiles.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/Files.h"
#include "platform/framework/LException.h"
#include "platform/framework/LHandleStream.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/toolbox/Endian.h"
#include "platform/toolbox/Memory.h"
#include "platform/views/LWindow.h"

namespace {

using Bounds = WindowManager::WindowBounds;

// The tool windows with one place each, by kind, and the key each is stored under.
struct FixedSlot {
    UInt8 kind;
    OSType key;
};
constexpr FixedSlot kFixedSlots[] = {
    {1, FOUR_CHAR_CODE("WPPr")},  {2, FOUR_CHAR_CODE("WPDL")},   {3, FOUR_CHAR_CODE("WPEr")},
    {4, FOUR_CHAR_CODE("WPSr")},  {5, FOUR_CHAR_CODE("WEML")},   {6, FOUR_CHAR_CODE("WPJa")},
    {7, FOUR_CHAR_CODE("WPJS")},  {8, FOUR_CHAR_CODE("WPCo")},   {9, FOUR_CHAR_CODE("WPFi")},
    {96, FOUR_CHAR_CODE("WPCM")}, {97, FOUR_CHAR_CODE("WPCr")},  {98, FOUR_CHAR_CODE("WFIL")},
    {99, FOUR_CHAR_CODE("WFML")}, {199, FOUR_CHAR_CODE("WAHD")},
};
// sFixed is sized by this and runs parallel to kFixedSlots: row i of the table describes
// sFixed[i]. A new row therefore gets its storage by itself, but it is saved only if its key is
// also written in SaveToBytes.
constexpr size_t kFixedCount = std::size(kFixedSlots);

constexpr OSType kBrowserKey = FOUR_CHAR_CODE("WPBr");
constexpr OSType kHotlistKey = FOUR_CHAR_CODE("WPHo");
constexpr OSType kHistoryKey = FOUR_CHAR_CODE("WPHi");

// The fixed keys in the order Save writes them after the script-debugger and error windows
// and the two list arrays.
constexpr OSType kLaterFixedKeys[] = {
    FOUR_CHAR_CODE("WPPr"), FOUR_CHAR_CODE("WPFi"), FOUR_CHAR_CODE("WPCo"), FOUR_CHAR_CODE("WPSr"),
    FOUR_CHAR_CODE("WPJa"), FOUR_CHAR_CODE("WPDL"), FOUR_CHAR_CODE("WEML"), FOUR_CHAR_CODE("WFML"),
    FOUR_CHAR_CODE("WFIL"), FOUR_CHAR_CODE("WPCr"), FOUR_CHAR_CODE("WPCM"), FOUR_CHAR_CODE("WAHD"),
};

constexpr SInt16 kValueLength = 8;
constexpr SInt16 kStackStep = 16;

std::array<Bounds, kFixedCount> sFixed;
std::array<Bounds, WindowManager::kBrowserSlots> sBrowserWind;
std::array<Bounds, WindowManager::kHotlistSlots> sHotlistWind;
std::array<Bounds, WindowManager::kHistorySlots> sHistoryWind;

Bounds* FixedByKind(UInt8 inKind) {
    for (size_t i = 0; i < kFixedCount; ++i)
        if (kFixedSlots[i].kind == inKind) return &sFixed[i];
    return nullptr;
}

Bounds* FixedByKey(OSType inKey) {
    for (size_t i = 0; i < kFixedCount; ++i)
        if (kFixedSlots[i].key == inKey) return &sFixed[i];
    return nullptr;
}

// Kinds 96 to 99 lie just above this range and belong to the fixed table, so widening it would
// take their slots away.
bool IsBrowserKind(UInt8 inKind) { return inKind >= 10 && inKind <= 95; }

// Kinds beyond a group's slot count wrap round and share: with 50 browser slots, kind 10 and kind
// 60 both use slot 0, and with 17 history slots, kind 217 shares slot 0 with kind 200. Null comes
// back for kind 0, and callers test for it.
Bounds* SlotOf(UInt8 inKind) {
    if (inKind == 0) return nullptr;
    if (IsBrowserKind(inKind)) return &sBrowserWind[(inKind - 10) % WindowManager::kBrowserSlots];
    if (inKind >= 100 && inKind <= 198) return &sHotlistWind[(inKind - 100) % WindowManager::kHotlistSlots];
    if (inKind >= 200) return &sHistoryWind[(inKind - 200) % WindowManager::kHistorySlots];
    return FixedByKind(inKind);
}

// Bytes from the stream; false when it ends first.
bool GetExactly(LStream& inStream, void* outBuffer, SInt64 inCount) {
    // GetBytes takes the count by reference, so the wanted number stays in inCount for comparison;
    // a short read fails even if no error is returned.
    SInt64 count = inCount;
    return inStream.GetBytes(outBuffer, count) == noErr && count == inCount;
}

// The record value; outUsable is false for one whose length is not 8 (skipped, not stored).
bool ReadValue(LStream& inStream, Bounds& outBounds, bool& outUsable) {
    UInt8 length[2];
    if (!GetExactly(inStream, length, 2)) return false;
    const UInt16 size = ReadBigEndian16(length);
    outUsable = size == kValueLength;
    if (!outUsable) {
        // The length comes from the file, so it is checked against the end before the marker
        // moves. A 10-byte value with only 6 bytes left fails; with 10 left it is stepped over and
        // the next key follows.
        if (inStream.GetMarker() + size > inStream.GetLength()) return false;
        inStream.SetMarker(size, streamFrom_Marker);
        return true;
    }
    UInt8 value[kValueLength];
    if (!GetExactly(inStream, value, kValueLength)) return false;
    outBounds.left = SInt16(ReadBigEndian16(value));
    outBounds.top = SInt16(ReadBigEndian16(value + 2));
    outBounds.width = SInt16(ReadBigEndian16(value + 4));
    outBounds.height = SInt16(ReadBigEndian16(value + 6));
    return true;
}

// The visible browser windows, front to back, as stacking sees them.
std::vector<Bounds> BrowserWindowPlaces() {
    std::vector<Bounds> places;
    for (LWindow* window : LWindow::GetWindowList()) {
        if (!window->IsVisible() || window->GetPaneID() != WindowManager::kBrowserWindowID) continue;
        // Stacking counts only windows that also implement PlacedWindow; the cast gives null for
        // any other, and that window is skipped.
        const auto* placed = dynamic_cast<const PlacedWindow*>(window);
        if (!placed || placed->WasSizedByScript()) continue;
        const Rect bounds = window->GetGlobalBounds();
        places.push_back(Bounds{SInt16(bounds.left), SInt16(bounds.top), SInt16(bounds.right - bounds.left),
                                SInt16(bounds.bottom - bounds.top)});
    }
    return places;
}

// A file that did not load cleanly is kept aside before the first save replaces it.
StoreFileGuard sPositionsGuard(kStoreNameWindowPositions);

}  // namespace

WindowManager::WindowManager() { Clear(); }

void WindowManager::Clear() {
    sFixed.fill({});
    sBrowserWind.fill({});
    sHotlistWind.fill({});
    sHistoryWind.fill({});
}

// When the kind has no slot the caller's values stay as its defaults. An empty slot does overwrite
// them, with zeros, unless stacking supplies another place.
void WindowManager::GetSize(UInt8 inKind, SInt16& ioLeft, SInt16& ioTop, SInt16& ioWidth, SInt16& ioHeight) {
    const Bounds* slot = SlotOf(inKind);
    if (!slot) return;
    Bounds place = *slot;
    if (IsBrowserKind(inKind) && Preferences::sWindowStack) place = Stack(place, BrowserWindowPlaces());
    ioLeft = place.left;
    ioTop = place.top;
    ioWidth = place.width;
    ioHeight = place.height;
}

void WindowManager::SetSize(UInt8 inKind, SInt16 inLeft, SInt16 inTop, SInt16 inWidth, SInt16 inHeight) {
    if (Bounds* slot = SlotOf(inKind)) *slot = Bounds{inLeft, inTop, inWidth, inHeight};
}

// The remembered slot counts only when no window is open; otherwise the start is 16 right of and
// below the front window, with that window's size. Example: with the front at 100, 60 and another
// at 116, 200, the first try of 116, 76 shares the left edge 116, so the result is 132, 92 with
// the second window's size.
Bounds WindowManager::Stack(const Bounds& inSlot, const std::vector<Bounds>& inWindows) {
    if (inWindows.empty()) return inSlot;
    const Bounds& front = inWindows.front();
    SInt32 left = front.left + kStackStep, top = front.top + kStackStep;
    Bounds size = front;
    // Every move goes 16 down and right, so at most one move per window and edge value ends it.
    for (size_t i = 1, moves = 0; i < inWindows.size() && moves <= 2 * inWindows.size();) {
        const Bounds& other = inWindows[i];
        if (other.left == left || other.top == top) {
            left += kStackStep;
            top += kStackStep;
            size = other;
            ++moves;
            // After a move the new edges may meet a window already passed, so the scan starts
            // again from the first.
            i = 0;
        } else {
            ++i;
        }
    }
    // The sums are held in 32 bits because repeated steps can pass the 16-bit limit. Only the
    // upper end needs clamping, as the steps never go down.
    auto clamp = [](SInt32 v) { return SInt16(std::min<SInt32>(v, 32767)); };
    return Bounds{clamp(left), clamp(top), size.width, size.height};
}

// An unusable length still gives true but leaves outBounds untouched, since the stream stands at
// the next record and reading can go on.
bool WindowManager::Read(LStream& inStream, Bounds& outBounds) {
    bool usable = false;
    Bounds value;
    if (!ReadValue(inStream, value, usable)) return false;
    if (usable) outBounds = value;
    return true;
}

// Negative coordinates survive the unsigned cast: -20 is stored as 0xFFEC and turns back into -20
// when ReadValue casts to SInt16.
void WindowManager::Write(LStream& inStream, OSType inKey, const Bounds& inBounds) {
    UInt8 record[14];
    WriteBigEndian32(record, inKey);
    WriteBigEndian16(record + 4, UInt16(kValueLength));
    WriteBigEndian16(record + 6, UInt16(inBounds.left));
    WriteBigEndian16(record + 8, UInt16(inBounds.top));
    WriteBigEndian16(record + 10, UInt16(inBounds.width));
    WriteBigEndian16(record + 12, UInt16(inBounds.height));
    inStream.WriteData(record, sizeof record);
}

// Slots are not cleared first, so records read before a failure stay in place. Empty input counts
// as success.
bool WindowManager::LoadFromBytes(std::string_view inBytes) {
    if (inBytes.empty()) return true;
    Handle data = nullptr;
    if (PtrToHand(inBytes.data(), &data, Size(inBytes.size())) != noErr) return false;
    LHandleStream stream(data);  // takes the block
    // List records carry no slot number: the first record with a list key goes to slot 0, the next
    // to slot 1. Those beyond the array are read and dropped, and a record of unusable length does
    // not use up a position.
    size_t browser = 0, hotlist = 0, history = 0;
    while (stream.GetMarker() < stream.GetLength()) {
        UInt8 key[4];
        // One to three bytes left after the last full record end up here and make the load fail.
        if (!GetExactly(stream, key, 4)) return false;
        const OSType code = ReadBigEndian32(key);
        Bounds value;
        bool usable = false;
        if (!ReadValue(stream, value, usable)) return false;
        if (!usable) continue;
        if (code == kBrowserKey) {
            if (browser < sBrowserWind.size()) sBrowserWind[browser++] = value;
        } else if (code == kHotlistKey) {
            if (hotlist < sHotlistWind.size()) sHotlistWind[hotlist++] = value;
        } else if (code == kHistoryKey) {
            if (history < sHistoryWind.size()) sHistoryWind[history++] = value;
        } else if (Bounds* slot = FixedByKey(code)) {
            *slot = value;
        }
    }
    return true;
}

std::string WindowManager::SaveToBytes() {
    LHandleStream stream;
    auto writeArray = [&stream](OSType inKey, const auto& inSlots) {
        for (const Bounds& slot : inSlots) {
            // Position in the file is the slot number on loading, so writing stops at the first
            // empty slot; skipping it would shift every later place down by one.
            if (slot.IsEmpty()) break;
            Write(stream, inKey, slot);
        }
    };
    Write(stream, FOUR_CHAR_CODE("WPJS"), *FixedByKey(FOUR_CHAR_CODE("WPJS")));
    Write(stream, FOUR_CHAR_CODE("WPEr"), *FixedByKey(FOUR_CHAR_CODE("WPEr")));
    writeArray(kHistoryKey, sHistoryWind);
    writeArray(kHotlistKey, sHotlistWind);
    // Fixed slots are written even when empty, unlike the lists. The lookup result is dereferenced
    // at once, so each key listed here must have a row in kFixedSlots.
    for (OSType key : kLaterFixedKeys) Write(stream, key, *FixedByKey(key));
    writeArray(kBrowserKey, sBrowserWind);
    std::string bytes;
    if (Handle data = stream.GetDataHandle(); data && *data) bytes.assign(*data, size_t(stream.GetLength()));
    return bytes;
}

void WindowManager::Load() {
    FSSpec file;
    if (GetPrefsFile(&file, kWindowPositionsItem, false) != noErr) return;
    std::string bytes;
    if (sPositionsGuard.Read(file, bytes) != noErr) return;
    // The slots filled before the damage stay in use; the guard is told so that the next save can
    // keep the old file aside.
    if (!LoadFromBytes(bytes)) sPositionsGuard.NoteDamaged(file);
}

OSErr WindowManager::Save() {
    FSSpec file;
    OSErr err = GetPrefsFile(&file, kWindowPositionsItem, false);
    // A missing file is no failure here, since the first save has to create it. Any other lookup
    // error is reported and nothing is written.
    if (err != noErr && err != fnfErr) return sPositionsGuard.ReportFailure(file, err);
    return sPositionsGuard.Write(file, SaveToBytes(), kStoreFileType);
}
