#include "platform/views/DisplayEventSource.h"

#include "platform/display/Display.h"
#include "platform/framework/StUnlockBaton.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/LWindow.h"

std::u16string DisplayEventSource::sKeyText;

namespace {

EventModifiers ModifiersOf(uint32_t inDisplayModifiers, bool inButtonDown) {
    EventModifiers m = 0;
    if (inDisplayModifiers & kShiftKeyMask) m |= shiftKey;
    if (inDisplayModifiers & kControlKeyMask) m |= controlKey;
    if (inDisplayModifiers & kOptionKeyMask) m |= optionKey;
    if (inDisplayModifiers & kCmdKeyMask) m |= cmdKey;
    if (inButtonDown) m |= btnState;
    return m;
}

// UTF-8 to UTF-16, invalid bytes dropped.
std::u16string FromUTF8(const std::string& s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        const unsigned char c = static_cast<unsigned char>(s[i]);
        uint32_t cp = 0;
        size_t n = 0;
        if (c < 0x80) { cp = c; n = 1; }
        else if ((c & 0xE0) == 0xC0) { cp = c & 0x1F; n = 2; }
        else if ((c & 0xF0) == 0xE0) { cp = c & 0x0F; n = 3; }
        else if ((c & 0xF8) == 0xF0) { cp = c & 0x07; n = 4; }
        else { ++i; continue; }
        if (i + n > s.size()) break;
        bool ok = true;
        for (size_t k = 1; k < n; ++k) {
            const unsigned char cc = static_cast<unsigned char>(s[i + k]);
            if ((cc & 0xC0) != 0x80) { ok = false; break; }
            cp = (cp << 6) | (cc & 0x3F);
        }
        if (!ok) { ++i; continue; }
        i += n;
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(char16_t(0xD800 + (cp >> 10)));
            out.push_back(char16_t(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(char16_t(cp));
        }
    }
    return out;
}

}  // namespace

DisplayEventSource::DisplayEventSource() : mDisplay(GetDisplay()) {}
DisplayEventSource::DisplayEventSource(Display& inDisplay) : mDisplay(inDisplay) {}
DisplayEventSource::~DisplayEventSource() = default;

void DisplayEventSource::PopPending(EventRecord& outEvent) {
    outEvent = mPending.front().first;
    sKeyText = std::move(mPending.front().second);
    mPending.pop_front();
}

bool DisplayEventSource::WaitNextEvent(UInt32 inSleepTicks, EventRecord& outEvent) {
    if (!mPending.empty()) {
        PopPending(outEvent);
        return true;
    }
    LWindow::UpdateAllWindows();
    DisplayEvent e;
    bool got;
    {
        // Other threads run while the display waits.
        StUnlockBaton unlock;
        got = mDisplay.NextEvent(e, inSleepTicks);
    }
    outEvent = EventRecord{};
    outEvent.when = TickCount();
    outEvent.where = mDisplay.MouseLocation();
    const bool buttonDown = mDisplay.MouseButtonDown();
    outEvent.modifiers = ModifiersOf(0, buttonDown);
    if (!got) return false;
    outEvent.modifiers = ModifiersOf(e.modifiers, buttonDown);
    const Rect bounds = mDisplay.WindowBounds(e.window);
    switch (e.kind) {
        case DisplayEventKind::MouseDown:
        case DisplayEventKind::MouseUp:
            outEvent.what = e.kind == DisplayEventKind::MouseDown ? mouseDown : mouseUp;
            outEvent.where = Point{e.where.v + bounds.top, e.where.h + bounds.left};
            outEvent.message = uintptr_t(e.clicks);
            return true;
        case DisplayEventKind::KeyDown:
            outEvent.what = keyDown;
            outEvent.message = uintptr_t(e.key & 0xFF);
            sKeyText.assign(1, char16_t(e.key & 0xFF));
            return true;
        case DisplayEventKind::KeyUp:
            outEvent.what = keyUp;
            outEvent.message = uintptr_t(e.key & 0xFF);
            return true;
        case DisplayEventKind::TextInput: {
            const std::u16string text = FromUTF8(e.text);
            if (text.empty()) return false;
            for (size_t i = 0; i < text.size(); ++i) {
                EventRecord key = outEvent;
                key.what = keyDown;
                std::u16string one(1, text[i]);
                if (text[i] >= 0xD800 && text[i] <= 0xDBFF && i + 1 < text.size()) one.push_back(text[++i]);
                key.message = one.size() == 1 && one[0] < 0x100 ? uintptr_t(one[0]) : uintptr_t('?');
                mPending.emplace_back(key, std::move(one));
            }
            PopPending(outEvent);
            return true;
        }
        case DisplayEventKind::MouseMoved:
        case DisplayEventKind::MouseWheel:
            return false;  // the null event carries the new mouse location
        default:
            LWindow::HandleDisplayEvent(e);
            return false;
    }
}
