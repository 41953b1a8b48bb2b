/*
 * Carries drags between this program and others in both directions, over one X connection and one
 * unseen window that both share. Process, MoveTo and End drain that connection through Handle,
 * which passes each message to the incoming side, the outgoing side or the server of the dragged
 * data. Events for the program that turn up during an outgoing drag wait in a held list and come
 * out first at the next Process. An outgoing drag runs Begin, MoveTo, End; an incoming one needs
 * AnswerDrag after each Over and FinishDrop after Dropped. A watcher thread only polls the socket
 * and calls the wake callback, once per arming.
 */
#include "platform/display/X11DragDrop.h"

#include <SDL.h>
#include <SDL_syswm.h>
#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <condition_variable>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>

namespace {

// Both the version written on the program's windows and the ceiling for outgoing drags: FindTarget
// speaks the lower of this and the target's, so 4 stays 4, 6 becomes 5, and 2 is turned down.
constexpr long kXdndVersion = 5;
// How long another program may take to hand over dragged data or to say it took a drop.
constexpr int kDataWaitMs = 2000;
// End can wait for a status (2000 ms) and then for this, so the two waits together may hold its
// caller for about 7 seconds.
constexpr int kFinishWaitMs = 5000;

// Errors on this connection come from windows of other programs that went away meanwhile:
// they fail the one call, nothing more. Errors of other connections go to the handler that
// was there before.
::Display* sOurConnection = nullptr;
XErrorHandler sPreviousHandler = nullptr;
// Xlib has one error handler for the whole process, so errors are sorted here by connection. Its
// default handler ends the program, which a window closed by its owner during a drag would
// otherwise bring about.
int OnXError(::Display* inDisplay, XErrorEvent* inError) {
    if (inDisplay == sOurConnection) return 0;
    return sPreviousHandler ? sPreviousHandler(inDisplay, inError) : 0;
}

}  // namespace

// The watcher makes no Xlib calls: it polls the two descriptors and shares armed, stopping and
// wake under the lock. The drag state and the held list belong to the callers of the public
// methods and have no lock.
struct X11DragDrop::State {
    ::Display* x = nullptr;
    ::Window root = 0;
    // The program's own window on this connection: proxy of its windows for incoming drags and
    // source window of outgoing ones.
    ::Window own = 0;
    // The connection's socket, for poll. Poll can't see events Xlib has already read into its own
    // queue, so waits must look in that queue as well.
    int fd = -1;

    Atom aware = 0, proxy = 0, enter = 0, position = 0, status = 0, leave = 0, drop = 0, finished = 0;
    Atom selection = 0, typeList = 0, actionCopy = 0, uriList = 0, utf8Plain = 0, utf8String = 0, plain = 0;
    Atom string = 0, targets = 0, incr = 0, dataProperty = 0;

    // Also how FindTarget tells the program's windows from those of others.
    std::map<::Window, uint32_t> windows;  // the program's windows and the backend's ids

    // One drag from enter to leave or finish. A source of 0 means no drag is going on, and a
    // windowID of 0 means it is over none of the program's windows, so backend ids must not be 0.
    // It is reset by assigning a fresh one.
    struct Incoming {
        ::Window source = 0;
        ::Window target = 0;  // the program's window it is over
        uint32_t windowID = 0;
        std::vector<Atom> types;
        // Set before the reading starts, so a source that fails to answer costs the wait once and
        // not at each position.
        bool fetched = false;
        std::string text;
        std::vector<std::string> uris;
        int32_t rootX = 0, rootY = 0;
        bool accepted = false;
    } in;

    // One drag from Begin to End. The target may have one position unanswered at a time; rootX and
    // rootY hold the newest point, so moves made meanwhile collapse into one later message.
    struct Outgoing {
        bool active = false;
        std::vector<Offer> offers;
        // Index i here belongs to offers[i]; ServeSelection relies on the two staying in step.
        std::vector<Atom> types;  // of the offers, in order
        ::Window target = 0;      // the window that takes drops under the pointer
        ::Window sendTo = 0;      // it, or its proxy
        long version = 0;
        bool accepted = false;
        bool waitingStatus = false;
        bool positionPending = false;
        int32_t rootX = 0, rootY = 0;
        // Says that the target's closing message came; taken says what it answered.
        bool finished = false;
        bool taken = false;
    } out;

    // Events that came while a wait looked for something else, for the next Process.
    std::vector<Event> held;

    // The thread that watches the connection while the main thread waits elsewhere.
    std::thread watcher;
    // Ends the watcher's poll at shutdown, which the condition variable can't reach.
    int stopFD = -1;
    std::mutex lock;
    std::condition_variable armedChanged;
    // One arming allows one wake. Without it, unread data would keep the socket readable and the
    // watcher would spin.
    bool armed = false;
    bool stopping = false;
    std::function<void()> wake;

    // False makes the server create a name it doesn't know yet, so it works even if no other
    // program has used it.
    Atom Intern(const char* inName) { return XInternAtom(x, inName, False); }

    // inTo receives the message while inWindowField is the window it speaks about; they differ
    // when a target has a proxy. The flush matters because the caller may not touch the connection
    // again for a while.
    void SendMessage(::Window inTo, ::Window inWindowField, Atom inType, long l0, long l1, long l2, long l3, long l4) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.display = x;
        e.xclient.window = inWindowField;
        e.xclient.message_type = inType;
        e.xclient.format = 32;
        e.xclient.data.l[0] = l0;
        e.xclient.data.l[1] = l1;
        e.xclient.data.l[2] = l2;
        e.xclient.data.l[3] = l3;
        e.xclient.data.l[4] = l4;
        XSendEvent(x, inTo, False, NoEventMask, &e);
        XFlush(x);
    }

    // A property of a window as 32-bit items (atoms, windows); empty when it has none.
    std::vector<unsigned long> LongProperty(::Window inWindow, Atom inProperty, Atom inType) {
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        std::vector<unsigned long> values;
        // Reads at most 1024 items; a longer list is cut there. A property of another type or
        // format gives an empty result, just like a missing one.
        if (XGetWindowProperty(x, inWindow, inProperty, 0, 1024, False, inType, &actual, &format, &count, &after,
                               &data) == Success &&
            data != nullptr && actual == inType && format == 32) {
            const auto* items = reinterpret_cast<const unsigned long*>(data);  // Xlib hands 32-bit items as longs
            values.assign(items, items + count);
        }
        if (data != nullptr) XFree(data);
        return values;
    }

    // Waits up to the time for the connection to have something to read; false on time out.
    bool WaitReadable(std::chrono::steady_clock::time_point inUntil) {
        // Asked first because events already in Xlib's queue would leave poll waiting on a quiet
        // socket.
        if (XPending(x) > 0) return true;
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(inUntil - std::chrono::steady_clock::now());
        // The limit is a moment and not a length of time, so a loop that calls this repeatedly
        // still ends on time.
        if (left.count() <= 0) return false;
        pollfd readable{fd, POLLIN, 0};
        return poll(&readable, 1, int(left.count())) > 0 && XPending(x) > 0;
    }

    // The dragged data in one type, read from the source; false when it gave none in time.
    bool Fetch(Atom inType, std::string& outData) {
        // Clears what an earlier fetch may have left, so it can't be read as the new answer.
        XDeleteProperty(x, own, dataProperty);
        XConvertSelection(x, selection, inType, dataProperty, own, CurrentTime);
        XFlush(x);
        const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDataWaitMs);
        XEvent e;
        // Other events that come meanwhile stay queued for later: only the answer is taken.
        while (!XCheckTypedWindowEvent(x, own, SelectionNotify, &e)) {
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
            if (left.count() <= 0) return false;
            pollfd readable{fd, POLLIN, 0};
            // Waits at most 50 ms at a stretch, as the answer may already lie in Xlib's queue,
            // where poll doesn't notice it. With 30 ms left it waits 30.
            poll(&readable, 1, int(std::min<long long>(left.count(), 50)));
        }
        // The source answers with no property when it can't give this type.
        if (e.xselection.property == 0) return false;
        Atom actual = 0;
        int format = 0;
        unsigned long count = 0, after = 0;
        unsigned char* data = nullptr;
        // Takes the whole property and deletes it in one call. Any type is accepted here because
        // the answer's type may differ from the one asked for, and INCR has to be recognised.
        const bool read = XGetWindowProperty(x, own, dataProperty, 0, LONG_MAX / 4, True, AnyPropertyType, &actual,
                                             &format, &count, &after, &data) == Success;
        // Data handed over in pieces (INCR) is more than a drag into a page carries: refused.
        const bool ok = read && data != nullptr && format == 8 && actual != incr;
        if (ok) outData.assign(reinterpret_cast<const char*>(data), count);
        if (data != nullptr) XFree(data);
        return ok;
    }

    bool Offered(Atom inType) const { return std::find(in.types.begin(), in.types.end(), inType) != in.types.end(); }

    // Fills both the URIs and the text when the source offers both. Only types named at enter are
    // asked for, as each unanswered request costs the full wait.
    void FetchIncoming() {
        in.fetched = true;
        std::string data;
        if (Offered(uriList) && Fetch(uriList, data)) {
            size_t start = 0;
            while (start < data.size()) {
                // Splits at either character, so "a\r\nb" gives "a", an empty piece between the
                // two characters, then "b". Empty pieces are dropped, as are lines starting with
                // #, which are comments in a URI list.
                size_t end = data.find_first_of("\r\n", start);
                if (end == std::string::npos) end = data.size();
                std::string line = data.substr(start, end - start);
                if (!line.empty() && line[0] != '#') in.uris.push_back(line);
                start = end + 1;
            }
        }
        // In order of preference, with the types that name UTF-8 first. A type that is offered but
        // fails to arrive lets the next one try.
        for (Atom type : {utf8Plain, utf8String, plain, string}) {
            if (!Offered(type)) continue;
            if (Fetch(type, data)) {
                // The text ends where a terminator some programs add begins.
                in.text = data.substr(0, data.find('\0'));
                break;
            }
        }
    }

    // The program's window under a root point; 0 when none.
    ::Window OwnWindowAt(int32_t inRootX, int32_t inRootY) {
        ::Window at = root;
        // Goes down from the root one child at a time, since window managers wrap windows in
        // frames of their own. The bound of 32 levels keeps the walk finite.
        for (int depth = 0; depth < 32; ++depth) {
            int hx = 0, vy = 0;
            ::Window child = 0;
            if (!XTranslateCoordinates(x, root, at, inRootX, inRootY, &hx, &vy, &child) || child == 0) break;
            at = child;
            if (windows.count(at) != 0) return at;
        }
        return 0;
    }

    // Copies everything out of the current drag, so the event stays whole after the drag is reset.
    // It must therefore be made before the reset.
    Event MakeEvent(Event::Kind inKind) const {
        Event event;
        event.kind = inKind;
        event.window = in.windowID;
        event.rootX = in.rootX;
        event.rootY = in.rootY;
        event.text = in.text;
        event.uris = in.uris;
        return event;
    }

    // Works through enter, position, then leave or drop. The first data item names the source
    // window in each of these messages.
    void HandleIncoming(const XClientMessageEvent& m, std::vector<Event>& outEvents) {
        const ::Window source = ::Window(m.data.l[0]);
        if (m.message_type == enter) {
            // A drag whose end never came (its program went away) leaves the window first.
            if (in.windowID != 0) outEvents.push_back(MakeEvent(Event::Kind::Left));
            in = Incoming{};
            in.source = source;
            in.target = m.window;
            // Bit 0 says there are more than three types, listed in a property on the source
            // window. Otherwise they are in the message itself, with 0 in unused places.
            if (m.data.l[1] & 1) {
                for (unsigned long type : LongProperty(source, typeList, XA_ATOM)) in.types.push_back(Atom(type));
            } else {
                for (int i = 2; i < 5; ++i)
                    if (m.data.l[i] != 0) in.types.push_back(Atom(m.data.l[i]));
            }
            return;
        }
        // Drops messages from any source but the one that entered last, and those that come when
        // no drag is open.
        if (source != in.source || in.source == 0) return;
        if (m.message_type == position) {
            // One item packs both coordinates, x in the upper 16 bits: 0x006400C8 is x 100, y 200.
            in.rootX = int32_t((m.data.l[2] >> 16) & 0xFFFF);
            in.rootY = int32_t(m.data.l[2] & 0xFFFF);
            // The enter message may have named a window that isn't in the map. Once a known window
            // is found it stays the target, and the search runs again only if that window is
            // forgotten.
            if (windows.count(in.target) == 0) in.target = OwnWindowAt(in.rootX, in.rootY);
            const auto known = windows.find(in.target);
            in.windowID = known != windows.end() ? known->second : 0;
            if (!in.fetched) FetchIncoming();
            if (in.windowID == 0) {
                in.accepted = false;
                // Refuses (bit 0 clear) without asking the program, but with bit 1 set so
                // positions keep coming and a later one may find a window.
                SendMessage(in.source, in.source, status, long(in.target), 2, 0, 0, 0);
                return;
            }
            outEvents.push_back(MakeEvent(Event::Kind::Over));
        } else if (m.message_type == leave) {
            if (in.windowID != 0) outEvents.push_back(MakeEvent(Event::Kind::Left));
            in = Incoming{};
        } else if (m.message_type == drop) {
            if (!in.fetched) FetchIncoming();
            // The program's last AnswerDrag decides. The source still gets a finished message,
            // with 0 for not taken, so it needn't wait for one.
            if (in.windowID == 0 || !in.accepted) {
                SendMessage(in.source, in.source, finished, long(in.target), 0, 0, 0, 0);
                if (in.windowID != 0) outEvents.push_back(MakeEvent(Event::Kind::Left));
                in = Incoming{};
                return;
            }
            // The drag stays open here: FinishDrop needs its source and target to send the closing
            // message.
            outEvents.push_back(MakeEvent(Event::Kind::Dropped));
        }
    }

    void SendPosition() {
        out.waitingStatus = true;
        out.positionPending = false;
        // Packs the point as x * 65536 + y, so 100, 200 becomes 6553800. The mask keeps a negative
        // y from spilling into x.
        SendMessage(out.sendTo, out.target, position, long(own), 0, long(out.rootX) << 16 | (out.rootY & 0xFFFF),
                    CurrentTime, long(actionCopy));
    }

    void HandleOutgoing(const XClientMessageEvent& m) {
        // Ignores late answers from a window the pointer has already left. The target names itself
        // in the first item, even when messages go to its proxy.
        if (!out.active || ::Window(m.data.l[0]) != out.target) return;
        if (m.message_type == status) {
            out.waitingStatus = false;
            out.accepted = (m.data.l[1] & 1) != 0;
            // Sends the newest point now that the target is free to take it.
            if (out.positionPending) SendPosition();
        } else if (m.message_type == finished) {
            out.finished = true;
            // Before version 5 the message carried no result, so its arrival alone counts as
            // taken.
            out.taken = out.version < 5 || (m.data.l[1] & 1) != 0;
        }
    }

    // Hands the offered bytes to whoever asks for the drag selection, by writing them on the
    // asker's window and then notifying it. A property of 0 in the reply means refusal, and is
    // kept unless a branch below writes data.
    void ServeSelection(const XSelectionRequestEvent& r) {
        XEvent reply{};
        reply.xselection.type = SelectionNotify;
        reply.xselection.display = x;
        reply.xselection.requestor = r.requestor;
        reply.xselection.selection = r.selection;
        reply.xselection.target = r.target;
        reply.xselection.time = r.time;
        reply.xselection.property = 0;
        const Atom property = r.property != 0 ? r.property : r.target;  // old clients name no property
        if (r.selection == selection && !out.offers.empty()) {
            if (r.target == targets) {
                // Xlib takes 32-bit items as longs, so the atoms are copied into a list of longs
                // first.
                std::vector<long> list(out.types.begin(), out.types.end());
                list.push_back(long(targets));
                XChangeProperty(x, r.requestor, property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
                reply.xselection.property = property;
            } else {
                for (size_t i = 0; i < out.offers.size(); ++i) {
                    if (out.types[i] != r.target) continue;
                    const std::string& data = out.offers[i].data;
                    XChangeProperty(x, r.requestor, property, r.target, 8, PropModeReplace,
                                    reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
                    reply.xselection.property = property;
                    break;
                }
            }
        }
        // Sent on refusal too, so the asker isn't left waiting.
        XSendEvent(x, r.requestor, False, NoEventMask, &reply);
        XFlush(x);
    }

    void Handle(XEvent& e, std::vector<Event>& outEvents) {
        // Other formats don't fill the long items that the handlers read.
        if (e.type == ClientMessage && e.xclient.format == 32) {
            const Atom type = e.xclient.message_type;
            if (type == enter || type == position || type == leave || type == drop)
                HandleIncoming(e.xclient, outEvents);
            else if (type == status || type == finished)
                HandleOutgoing(e.xclient);
        } else if (e.type == SelectionRequest) {
            ServeSelection(e.xselectionrequest);
        }
    }

    void DrainInto(std::vector<Event>& outEvents) {
        // The check keeps XNextEvent from blocking, as it does on an empty queue.
        while (XPending(x) > 0) {
            XEvent e;
            XNextEvent(x, &e);
            Handle(e, outEvents);
        }
    }

    // The window of another program that takes drops at a root point, with where to send to
    // and its protocol version; false when there is none (or it is one of the program's own).
    bool FindTarget(int32_t inRootX, int32_t inRootY, ::Window& outTarget, ::Window& outSendTo, long& outVersion) {
        ::Window at = root;
        // Goes from the outside in, and the first window marked as aware decides. Unmarked ones,
        // such as window manager frames, are passed through.
        for (int depth = 0; depth < 32; ++depth) {
            int hx = 0, vy = 0;
            ::Window child = 0;
            if (!XTranslateCoordinates(x, root, at, inRootX, inRootY, &hx, &vy, &child) || child == 0) return false;
            at = child;
            if (windows.count(at) != 0 || at == own) return false;
            const std::vector<unsigned long> version = LongProperty(at, aware, XA_ATOM);
            if (version.empty()) continue;
            const std::vector<unsigned long> viaProxy = LongProperty(at, proxy, XA_WINDOW);
            // A window that forwards to this connection is the program's own, even if it isn't in
            // the map.
            if (!viaProxy.empty() && ::Window(viaProxy[0]) == own) return false;
            outTarget = at;
            outSendTo = viaProxy.empty() ? at : ::Window(viaProxy[0]);
            outVersion = std::min<long>(long(version[0]), kXdndVersion);
            return outVersion >= 3;
        }
        return false;
    }

    // Does nothing visible without a target, so callers needn't check. The offers stay, and the
    // drag can enter another window.
    void LeaveTarget() {
        if (out.target != 0) SendMessage(out.sendTo, out.target, leave, long(own), 0, 0, 0, 0);
        out.target = out.sendTo = 0;
        out.accepted = out.waitingStatus = out.positionPending = false;
    }

    void Arm() {
        std::lock_guard<std::mutex> hold(lock);
        armed = true;
        armedChanged.notify_one();
    }
};

X11DragDrop::X11DragDrop() : mState(std::make_unique<State>()) {}

// Returns with the watcher running but unarmed: nothing polls the connection until SetWake or
// Process arms it.
std::unique_ptr<X11DragDrop> X11DragDrop::Open() {
    ::Display* x = XOpenDisplay(nullptr);
    if (x == nullptr) return nullptr;
    std::unique_ptr<X11DragDrop> dnd(new X11DragDrop());
    State& s = *dnd->mState;
    s.x = x;
    s.fd = ConnectionNumber(x);
    s.root = DefaultRootWindow(x);
    sOurConnection = x;
    sPreviousHandler = XSetErrorHandler(OnXError);
    s.aware = s.Intern("XdndAware");
    s.proxy = s.Intern("XdndProxy");
    s.enter = s.Intern("XdndEnter");
    s.position = s.Intern("XdndPosition");
    s.status = s.Intern("XdndStatus");
    s.leave = s.Intern("XdndLeave");
    s.drop = s.Intern("XdndDrop");
    s.finished = s.Intern("XdndFinished");
    s.selection = s.Intern("XdndSelection");
    s.typeList = s.Intern("XdndTypeList");
    s.actionCopy = s.Intern("XdndActionCopy");
    s.uriList = s.Intern("text/uri-list");
    s.utf8Plain = s.Intern("text/plain;charset=utf-8");
    s.utf8String = s.Intern("UTF8_STRING");
    s.plain = s.Intern("text/plain");
    s.string = XA_STRING;
    s.targets = s.Intern("TARGETS");
    s.incr = s.Intern("INCR");
    s.dataProperty = s.Intern("TOLM_DRAG_DATA");
    XSetWindowAttributes attributes{};
    // Tiny, off screen and never mapped: it only serves as an address for messages, properties and
    // the selection.
    s.own = XCreateWindow(x, s.root, -10, -10, 1, 1, 0, 0, InputOnly, CopyFromParent, 0, &attributes);
    const long version = kXdndVersion;
    XChangeProperty(x, s.own, s.aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&version),
                    1);
    const long self = long(s.own);
    // The window names itself as proxy because XDND sources check this before they trust a proxy,
    // in case the property is a leftover from a window that is gone.
    XChangeProperty(x, s.own, s.proxy, XA_WINDOW, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&self),
                    1);
    XFlush(x);
    s.stopFD = eventfd(0, EFD_CLOEXEC);
    // Started last, when the fields it reads are set. The reference stays good when the owner
    // moves, as the state lives on the heap, and the destructor joins the thread before freeing
    // it.
    s.watcher = std::thread([&s] {
        std::unique_lock<std::mutex> hold(s.lock);
        for (;;) {
            s.armedChanged.wait(hold, [&s] { return s.armed || s.stopping; });
            if (s.stopping) return;
            // Released during the poll, which may last indefinitely, so Arm and the destructor can
            // take the lock.
            hold.unlock();
            pollfd fds[2] = {{s.fd, POLLIN, 0}, {s.stopFD, POLLIN, 0}};
            const int ready = poll(fds, 2, -1);
            hold.lock();
            if (s.stopping) return;
            if (ready > 0 && (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) != 0) {
                s.armed = false;
                // Copied and called without the lock, so a callback that calls back into SetWake
                // or Process doesn't deadlock.
                const std::function<void()> wake = s.wake;
                hold.unlock();
                if (wake) wake();
                hold.lock();
            }
        }
    });
    return dnd;
}

// The watcher may be asleep in either of two places, so it is both notified and sent a write on
// stopFD. It must be joined before the descriptors it polls are closed.
X11DragDrop::~X11DragDrop() {
    State& s = *mState;
    {
        std::lock_guard<std::mutex> hold(s.lock);
        s.stopping = true;
        s.armedChanged.notify_one();
    }
    if (s.stopFD >= 0) {
        const uint64_t one = 1;
        (void)!write(s.stopFD, &one, sizeof one);
    }
    if (s.watcher.joinable()) s.watcher.join();
    if (s.stopFD >= 0) close(s.stopFD);
    if (s.own != 0) XDestroyWindow(s.x, s.own);
    XCloseDisplay(s.x);
    if (sOurConnection == s.x) {
        // Put back only after closing, since the last requests can still bring errors.
        XSetErrorHandler(sPreviousHandler);
        sOurConnection = nullptr;
    }
}

void X11DragDrop::SetWake(std::function<void()> inWake) {
    {
        std::lock_guard<std::mutex> hold(mState->lock);
        mState->wake = std::move(inWake);
    }
    // Lets the watcher report data that arrives before the first Process.
    mState->Arm();
}

void X11DragDrop::AcceptDropsOn(SDL_Window* inWindow, uint32_t inWindowID) {
    State& s = *mState;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(inWindow, &info) || info.subsystem != SDL_SYSWM_X11) return;
    const ::Window window = info.info.x11.window;
    const long version = kXdndVersion;
    // X lets one client set properties on another's window, so this works although SDL created it
    // on a different connection.
    XChangeProperty(s.x, window, s.aware, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&version), 1);
    const long proxy = long(s.own);
    XChangeProperty(s.x, window, s.proxy, XA_WINDOW, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(&proxy), 1);
    XFlush(s.x);
    s.windows[window] = inWindowID;
}

// Leaves the X properties in place. If a drag is over the window, clearing its id stops further
// events for it, and a drop that follows is answered as not taken.
void X11DragDrop::Forget(uint32_t inWindowID) {
    State& s = *mState;
    for (auto it = s.windows.begin(); it != s.windows.end();) {
        if (it->second == inWindowID)
            it = s.windows.erase(it);
        else
            ++it;
    }
    if (s.in.windowID == inWindowID) s.in.windowID = 0;
}

void X11DragDrop::Process(std::vector<Event>& outEvents) {
    State& s = *mState;
    // Held events are older than anything still on the connection, so they go first.
    outEvents.insert(outEvents.end(), s.held.begin(), s.held.end());
    s.held.clear();
    s.DrainInto(outEvents);
    // Armed after draining, so the watcher doesn't wake the program for data this call has just
    // read.
    s.Arm();
}

void X11DragDrop::AnswerDrag(bool inAccept) {
    State& s = *mState;
    if (s.in.source == 0) return;
    // Remembered because a later drop message is judged by it.
    s.in.accepted = inAccept;
    // Bit 1: positions inside the window are wanted, each may land elsewhere.
    s.SendMessage(s.in.source, s.in.source, s.status, long(s.in.target), (inAccept ? 1 : 0) | 2, 0, 0,
                  inAccept ? long(s.actionCopy) : 0);
}

void X11DragDrop::FinishDrop(bool inTaken) {
    State& s = *mState;
    if (s.in.source == 0) return;
    s.SendMessage(s.in.source, s.in.source, s.finished, long(s.in.target), inTaken ? 1 : 0,
                  inTaken ? long(s.actionCopy) : 0, 0, 0);
    // Closes the drag, so a second call finds no source and sends nothing.
    s.in = State::Incoming{};
}

// Owning the selection is what brings the target's data requests to this connection. The type list
// is put on the window up front, because a target reads it there when more than three types are
// offered.
void X11DragDrop::Begin(std::vector<Offer> inOffers) {
    State& s = *mState;
    s.out = State::Outgoing{};
    s.out.active = true;
    s.out.offers = std::move(inOffers);
    for (const Offer& offer : s.out.offers) s.out.types.push_back(s.Intern(offer.type.c_str()));
    std::vector<long> list(s.out.types.begin(), s.out.types.end());
    XChangeProperty(s.x, s.own, s.typeList, XA_ATOM, 32, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(list.data()), int(list.size()));
    XSetSelectionOwner(s.x, s.selection, s.own, CurrentTime);
    XFlush(s.x);
}

// The result is the target's latest known answer, not one to this very point. Just after entering
// a new window it is false until a status has been handled.
bool X11DragDrop::MoveTo(int32_t inRootX, int32_t inRootY) {
    State& s = *mState;
    if (!s.out.active) return false;
    // Takes in a status that has already come, so the steps below work with the current answer.
    s.DrainInto(s.held);
    ::Window target = 0, sendTo = 0;
    long version = 0;
    if (!s.FindTarget(inRootX, inRootY, target, sendTo, version)) target = 0;
    if (target != s.out.target) {
        s.LeaveTarget();
        if (target != 0) {
            s.out.target = target;
            s.out.sendTo = sendTo;
            s.out.version = version;
            long types[3] = {0, 0, 0};
            for (size_t i = 0; i < 3 && i < s.out.types.size(); ++i) types[i] = long(s.out.types[i]);
            // The version sits in the top byte and bit 0 says more than three types exist: version
            // 5 with four types gives 83886081. Only the first three travel in the message.
            s.SendMessage(sendTo, target, s.enter, long(s.own), version << 24 | (s.out.types.size() > 3 ? 1 : 0),
                          types[0], types[1], types[2]);
        }
    }
    if (s.out.target == 0) return false;
    s.out.rootX = inRootX;
    s.out.rootY = inRootY;
    // One position at a time: the next goes when the answer to the last has come.
    if (s.out.waitingStatus)
        s.out.positionPending = true;
    else
        s.SendPosition();
    // Calls above that wait for a server reply may have pulled other events into Xlib's queue,
    // where the watcher's poll can't see them, so the program is woken directly.
    if (XEventsQueued(s.x, QueuedAlready) > 0 && s.wake) s.wake();
    return s.out.accepted;
}

bool X11DragDrop::End(bool inDrop) {
    State& s = *mState;
    if (!s.out.active) return false;
    bool taken = false;
    if (inDrop && s.out.target != 0) {
        // The answer to the last position decides.
        const auto statusUntil = std::chrono::steady_clock::now() + std::chrono::milliseconds(kDataWaitMs);
        while ((s.out.waitingStatus || s.out.positionPending) && s.WaitReadable(statusUntil)) s.DrainInto(s.held);
        if (s.out.accepted) {
            s.SendMessage(s.out.sendTo, s.out.target, s.drop, long(s.own), 0, CurrentTime, 0, 0);
            // The target asks for the data during this wait, and draining is what serves it, so
            // the offers must stay until the loop ends.
            const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kFinishWaitMs);
            while (!s.out.finished && s.WaitReadable(until)) s.DrainInto(s.held);
            // A target that never reports back counts as not having taken the data.
            taken = s.out.finished && s.out.taken;
            // After a drop the target must not get a leave as well; with no target, LeaveTarget
            // sends none. It can't be cleared sooner, as HandleOutgoing matches answers against
            // it.
            s.out.target = 0;
        }
    }
    s.LeaveTarget();
    // Drops the offers too, so later requests for the data are refused.
    s.out = State::Outgoing{};
    // Held events are no longer on the socket, so the watcher wouldn't report them.
    if (!s.held.empty() && s.wake) s.wake();
    return taken;
}
