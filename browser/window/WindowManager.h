#pragma once

// Remembered window places by window kind: where each kind of window was last closed and how
// large it was, so that it opens there again. Kinds 1-9 and 96-99, 199 have one slot each;
// browser windows (10-95) have 50 slots, one per window number; bookmark list windows
// (100-198) 50 and history list windows (200-255) 17. Kind 0 has no slot.
//
// The places live in the window positions file (store file item 8): 14-byte records of a
// four-character key, a 16-bit length (8) and left, top, width, height, big-endian, no header.
// Loading tolerates any damage (it keeps what it read); saving replaces the file in one step,
// after keeping a file that did not load cleanly under a second name.

#include <string>
#include <string_view>
#include <vector>

#include "platform/toolbox/Types.h"

class LStream;

// A window whose place stacking looks at (the browser windows): one a script moved or sized
// is left out, as it does not remember its place either.
class PlacedWindow {
public:
    virtual bool WasSizedByScript() const = 0;

protected:
    ~PlacedWindow() = default;
};

class WindowManager {
public:
    // A window's content area: its top-left corner in global coordinates and its size.
    struct WindowBounds {
        SInt16 left = 0;
        SInt16 top = 0;
        SInt16 width = 0;
        SInt16 height = 0;
        bool IsEmpty() const { return width == 0 || height == 0; }
        friend bool operator==(const WindowBounds&, const WindowBounds&) = default;
    };

    static constexpr int kBrowserSlots = 50;
    static constexpr int kHotlistSlots = 50;
    static constexpr int kHistorySlots = 17;
    static constexpr SInt16 kBrowserWindowID = 1200;

    // The application makes one at start-up: every slot starts empty.
    WindowManager();

    // The kind's slot (kind 0: the out-values stay). Browser kinds are stacked below the
    // visible browser windows when the settings ask for it.
    static void GetSize(UInt8 inKind, SInt16& ioLeft, SInt16& ioTop, SInt16& ioWidth, SInt16& ioHeight);
    static void SetSize(UInt8 inKind, SInt16 inLeft, SInt16 inTop, SInt16 inWidth, SInt16 inHeight);

    // The file: a missing or damaged one leaves the slots it did not fill as they were.
    static void Load();
    // noErr, or the error (reported) that kept the file as it was.
    [[nodiscard]] static OSErr Save();
    // False when the data ends inside a record.
    static bool LoadFromBytes(std::string_view inBytes);
    static std::string SaveToBytes();

    // One record's value (after its key): false when the stream ends inside it. A value
    // longer than 8 bytes is skipped past its end; only 8 bytes are ever stored.
    static bool Read(LStream& inStream, WindowBounds& outBounds);
    static void Write(LStream& inStream, OSType inKey, const WindowBounds& inBounds);

    // Stacking: the place a new browser window takes so that it does not cover one of the
    // windows given (front to back) exactly at its left or top edge.
    static WindowBounds Stack(const WindowBounds& inSlot, const std::vector<WindowBounds>& inWindows);

    // Empties every slot.
    static void Clear();
};
