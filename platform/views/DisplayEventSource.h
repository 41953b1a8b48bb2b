#pragma once

// The event loop's source of events from the display backend (platform/display): mouse and
// key events become event records in global coordinates; window-level events (resize,
// close box, activation, quit) go to the windows directly, and a window's activation or
// deactivation is also an osEvt for the application: the program comes to the front or goes
// to the background (message kSuspendResumeMessage << 24, with kResumeFlag on a resume). Before each wait, every window
// with something marked is drawn, so the screen is current whenever the loop sleeps.

#include <atomic>
#include <deque>
#include <string>
#include <utility>

#include "platform/display/Display.h"
#include "platform/framework/EventSource.h"

inline constexpr uintptr_t kSuspendResumeMessage = 0x01;
inline constexpr uintptr_t kResumeFlag = 0x01;

class DisplayEventSource : public EventSource {
public:
    DisplayEventSource();  // the process's display
    explicit DisplayEventSource(Display& inDisplay);
    ~DisplayEventSource() override;

    bool WaitNextEvent(UInt32 inSleepTicks, EventRecord& outEvent) override;
    void Wake() override;

    // Interrupts: the keys and clicks that ask to stop a running script. The test says whether
    // a display event is one; mainThread false: it is asked without holding the program (by
    // the main thread's wait, while another thread may run a script), so it may only look at
    // the event itself. Null: nothing interrupts.
    using InterruptTest = bool (*)(const DisplayEvent& inEvent, bool inMainThread);
    static void SetInterruptTest(InterruptTest inTest) { sInterruptTest = inTest; }
    // Whether an interrupt came since the last answer (it is forgotten then). With inRead (on
    // the main thread only, while it runs a script and so reads no events) what the display
    // holds now is read first; the events read stay for the loop, in their order. An interrupt
    // the loop itself takes out of the display counts only until the loop has it.
    bool TakeInterrupt(bool inRead);

    // The text typed for the key event being handled (UTF-16): key events carry only an
    // 8-bit character, so a character beyond Latin-1 comes as '?' with its text here.
    static const std::u16string& GetKeyText() { return sKeyText; }
    // The modifier keys held at the last event the display gave (Shift, Control, Option,
    // Command): what "the current modifiers" mean between events.
    static EventModifiers GetKeyModifiers() { return sKeyModifiers; }
    // Where the last button press was, in global coordinates (a menu it opened stays open when
    // the button comes up there); false before any press.
    static bool GetLastPress(Point& outGlobal) {
        outGlobal = sLastPress;
        return sPressSeen;
    }

private:
    // Delivers the first pending key event and makes its text the key text.
    void PopPending(EventRecord& outEvent);

    Display& mDisplay;
    // Display events read while a script ran, still to deliver.
    std::deque<DisplayEvent> mHeld;
    static InterruptTest sInterruptTest;
    static std::atomic<bool> sInterrupt;
    // Key events of one typed text, still to deliver, each with its text.
    std::deque<std::pair<EventRecord, std::u16string>> mPending;
    // The mouse as the last motion over a window put it, and the display's own answer when
    // that was taken: some X servers (a virtual one driven by test tools) keep answering the
    // pointer's first place while motion events come, so a changed answer wins, else the motion.
    Point mMotionWhere{};
    Point mReportedWhere{};
    bool mMotionSeen = false;
    static std::u16string sKeyText;
    static EventModifiers sKeyModifiers;
    static Point sLastPress;
    static bool sPressSeen;
};
