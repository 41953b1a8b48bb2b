/*
 * Gives nested loops their events and builds mouse tracking and the modal pass on top of that.
 * NextEvent is the common source: it draws marked windows, then asks the application for an event,
 * so changes made in one pass appear before the next wait. The loops read the mouse state from
 * null events and treat a button found up there as a release. WaitMouseMoved can hand the release
 * back, while TrackMouse consumes it.
 */
#include "platform/views/UEventLoop.h"

#include <cstdlib>

#include "platform/framework/EventSource.h"
#include "platform/framework/LApplication.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LWindow.h"

bool UEventLoop::NextEvent(EventRecord& outEvent, UInt32 inSleepTicks) {
    LApplication* app = LApplication::GetApplication();
    if (!app) {
        outEvent = EventRecord{};
        outEvent.when = TickCount();
        return false;
    }
    // Drawing comes before the wait, or a change made by the caller would stay unseen until the
    // next event.
    LWindow::UpdateAllWindows();
    return app->GetNextEvent(inSleepTicks, outEvent);
}

Point UEventLoop::TrackMouse(LWindow& inWindow, Point inStartPort, const std::function<void(Point)>& inMoved) {
    Point last = inStartPort;
    if (!LApplication::GetApplication()) return last;
    // A source that never reports the release would hold the loop for ever; ten minutes of
    // nothing is taken as a release where the mouse is.
    constexpr int kMaxQuietPasses = 36000;
    int quiet = 0;
    while (true) {
        EventRecord e;
        const bool got = NextEvent(e, 1);
        Point where = e.where;
        inWindow.GlobalToPortPoint(where);
        if (got && e.what == mouseUp) {
            // Reports the final position only if it is new, so inMoved isn't called twice for one
            // point.
            if (!(where == last)) inMoved(where);
            return where;
        }
        if (!got) {
            if ((e.modifiers & btnState) == 0) return last;
            // Counts null passes in a row, whether or not the mouse moved; a real event sets the
            // count back to 0.
            if (++quiet > kMaxQuietPasses) return last;
            if (!(where == last)) {
                last = where;
                inMoved(where);
            }
            continue;
        }
        quiet = 0;
    }
}

bool UEventLoop::WaitMouseMoved(Point inGlobal) {
    LApplication* app = LApplication::GetApplication();
    if (!app) return false;
    for (int quiet = 0; quiet < 36000;) {
        EventRecord e;
        const bool got = NextEvent(e, 1);
        if (got && e.what == mouseUp) {
            app->PushBackEvent(e);  // the click's own tracking still sees its release
            // Released away from the press: it moved on the way.
            return std::abs(e.where.h - inGlobal.h) >= 3 || std::abs(e.where.v - inGlobal.v) >= 3;
        }
        if (got) continue;
        if ((e.modifiers & btnState) == 0) return false;
        // The distance is taken per axis: 2 across and 2 down is still a click, 3 on either axis
        // is a move.
        if (std::abs(e.where.h - inGlobal.h) >= 3 || std::abs(e.where.v - inGlobal.v) >= 3) return true;
        ++quiet;
    }
    return false;
}

void UEventLoop::PushBack(const EventRecord& inEvent) {
    if (LApplication* app = LApplication::GetApplication()) app->PushBackEvent(inEvent);
}

// A count rather than a flag, so a dialog opened from within another's pass doesn't end the outer
// one's state.
int UEventLoop::sModalDepth = 0;

void UEventLoop::ModalPass(LWindow* inModal) {
    // The destructor lowers the depth on every way out, exceptions included.
    struct InPass {
        InPass() { ++sModalDepth; }
        ~InPass() { --sModalDepth; }
    } inPass;
    LApplication* app = LApplication::GetApplication();
    EventRecord e;
    const bool got = NextEvent(e, 1);
    if (got) {
        switch (e.what) {
            case mouseDown: {
                LWindow* hit = LWindow::FindWindowAt(e.where);
                // A click outside all windows gives null, which also differs from inModal and
                // beeps. With a null inModal every click is dispatched.
                if (inModal && hit != inModal) {
                    SysBeep(1);
                } else {
                    LWindow::DispatchEvent(e);
                }
                break;
            }
            case keyDown:
            case autoKey:
                if (app) app->DispatchEvent(e);
                break;
            default: LWindow::DispatchEvent(e); break;
        }
    } else {
        // Null events are dispatched too, since they carry the mouse position; idlers get time
        // only on these passes, repeaters on every pass.
        LWindow::DispatchEvent(e);
        LPeriodical::DevoteTimeToIdlers(e);
    }
    LPeriodical::DevoteTimeToRepeaters(e);
}
