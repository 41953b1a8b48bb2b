#include "platform/views/DisplayEventSource.h"

#include <algorithm>

#include "platform/display/Display.h"
#include "platform/framework/LCommander.h"
#include "platform/framework/StUnlockBaton.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/LDragAndDrop.h"
#include "platform/views/LWindow.h"

std::u16string DisplayEventSource::sKeyText;
EventModifiers DisplayEventSource::sKeyModifiers = 0;
Point DisplayEventSource::sLastPress{};
bool DisplayEventSource::sPressSeen = false;
DisplayEventSource::InterruptTest DisplayEventSource::sInterruptTest = nullptr;
std::atomic<bool> DisplayEventSource::sInterrupt{false};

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

}  // namespace

DisplayEventSource::DisplayEventSource() : mDisplay(GetDisplay()) {}
DisplayEventSource::DisplayEventSource(Display& inDisplay) : mDisplay(inDisplay) {}
DisplayEventSource::~DisplayEventSource() = default;

void DisplayEventSource::PopPending(EventRecord& outEvent) {
    outEvent = mPending.front().first;
    sKeyText = std::move(mPending.front().second);
    mPending.pop_front();
}

void DisplayEventSource::Wake() { mDisplay.Wake(); }

bool DisplayEventSource::TakeInterrupt(bool inRead) {
    if (inRead && sInterruptTest != nullptr) {
        // Bounded: a display that never runs dry still lets the script go on.
        DisplayEvent e;
        for (size_t read = 0; read < 256 && mDisplay.NextEvent(e, 0); ++read) {
            if (sInterruptTest(e, true)) sInterrupt = true;
            mHeld.push_back(std::move(e));
        }
    }
    return sInterrupt.exchange(false);
}

bool DisplayEventSource::WaitNextEvent(UInt32 inSleepTicks, EventRecord& outEvent) {
    if (!mPending.empty()) {
        PopPending(outEvent);
        return true;
    }
    LWindow::UpdateAllWindows();
    DisplayEvent e;
    bool got;
    if (!mHeld.empty()) {
        e = std::move(mHeld.front());
        mHeld.pop_front();
        got = true;
    } else {
        {
            // Other threads run while the display waits, and may wake it. A stop key noted
            // here reaches a script another thread runs meanwhile.
            sWaiting = this;
            StUnlockBaton unlock;
            got = mDisplay.NextEvent(e, inSleepTicks);
            if (got && sInterruptTest != nullptr && sInterruptTest(e, false)) sInterrupt = true;
        }
        sWaiting = nullptr;
        // The program is the loop's again: a script that could hear the key has had it.
        sInterrupt = false;
    }
    outEvent = EventRecord{};
    outEvent.when = TickCount();
    const Point reported = mDisplay.MouseLocation();
    if (!mMotionSeen || reported != mReportedWhere) {
        mMotionWhere = reported;
        mMotionSeen = false;
    }
    mReportedWhere = reported;
    outEvent.where = mMotionWhere;
    const bool buttonDown = mDisplay.MouseButtonDown();
    outEvent.modifiers = ModifiersOf(0, buttonDown);
    if (!got) return false;
    outEvent.modifiers = ModifiersOf(e.modifiers, buttonDown);
    sKeyModifiers = outEvent.modifiers & (shiftKey | controlKey | optionKey | cmdKey);
    const Rect bounds = mDisplay.WindowBounds(e.window);
    switch (e.kind) {
        case DisplayEventKind::MouseDown:
        case DisplayEventKind::MouseUp:
            outEvent.what = e.kind == DisplayEventKind::MouseDown ? mouseDown : mouseUp;
            outEvent.where = Point{e.where.v + bounds.top, e.where.h + bounds.left};
            outEvent.message = uintptr_t(e.clicks);
            if (e.kind == DisplayEventKind::MouseDown) {
                sLastPress = outEvent.where;
                sPressSeen = true;
            }
            // The secondary button is the contextual-menu click, which the toolbox knew as a
            // Control-click.
            if (e.button == 3) outEvent.modifiers |= controlKey;
            // The middle button opens a link in a new tab or window: a Command-Option-click,
            // the gesture the preferences list as the middle click (Option turns a new window
            // into a tab, or back when tabs replace windows).
            if (e.button == 2) outEvent.modifiers |= cmdKey | optionKey;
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
            const std::u16string text = UTF8ToUTF16(e.text);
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
        case DisplayEventKind::TextEditing: {
            // To the target, as the text-input events of an input method went: no key event.
            // The caret comes in characters; the engines count UTF-16 code units.
            const std::u16string text = UTF8ToUTF16(e.text);
            SInt32 caret = 0;
            for (int32_t chars = 0; size_t(caret) < text.size() && chars < e.key; ++chars)
                caret += (text[size_t(caret)] >= 0xD800 && text[size_t(caret)] <= 0xDBFF) ? 2 : 1;
            if (LCommander* target = LCommander::GetTarget())
                target->HandleInputArea(text, std::min(caret, SInt32(text.size())));
            return false;
        }
        case DisplayEventKind::MouseWheel: LWindow::HandleDisplayEvent(e); return false;
        case DisplayEventKind::DragOver:
        case DisplayEventKind::DragLeft:
        case DisplayEventKind::DragDropped:
            // A drag from another program: the drop areas answer it now, as the other program
            // waits for the answer.
            LDragTask::HandleDisplayDrag(e, Point{e.where.v + bounds.top, e.where.h + bounds.left});
            return false;
        case DisplayEventKind::MouseMoved:
            // The null event carries the new mouse location.
            mMotionWhere = Point{e.where.v + bounds.top, e.where.h + bounds.left};
            mMotionSeen = true;
            outEvent.where = mMotionWhere;
            return false;
        case DisplayEventKind::Activated:
        case DisplayEventKind::Deactivated:
            // Going from one of the program's windows to another gives a suspend and a resume
            // at once; the application keeps only whether it is in front.
            LWindow::HandleDisplayEvent(e);
            outEvent.what = osEvt;
            outEvent.message = kSuspendResumeMessage << 24 | (e.kind == DisplayEventKind::Activated ? kResumeFlag : 0);
            return true;
        default: LWindow::HandleDisplayEvent(e); return false;
    }
}
