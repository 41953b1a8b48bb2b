// Another program for the drag-and-drop tests: a small X client that speaks the XDND
// protocol as desktop programs do, without any toolkit.
//
//   xdnd-peer drop X Y TYPE DATA
//       drags DATA, offered as TYPE (e.g. text/uri-list), to the window that takes drops at
//       root point X,Y (following its XdndProxy), drops it there and waits for the answer.
//       Exit 0: the drop was taken; 1: it was refused; 2: no window there takes drops or no
//       answer came; 3: bad arguments or no X display.
//   xdnd-peer field X Y WIDTH HEIGHT FILE
//       shows a window titled "Peer Field" at X,Y that takes dropped text (UTF-8) and writes
//       the text of the first drop to FILE (through FILE.part and a rename, so that FILE holds
//       the whole text once it is there), then keeps running until it is killed.

#include <X11/Xatom.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <poll.h>

#include <algorithm>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

::Display* x = nullptr;
::Window root = 0;

// False lets the server create the atom when no client has used the name yet, so the answer is
// usable whichever program comes first.
Atom A(const char* name) { return XInternAtom(x, name, False); }

// The event goes to the window `to`, while `windowField` names the window the message is about;
// the two differ when a proxy receives messages for its target. With an empty event mask the
// server hands it to the client that created `to`, whatever events that client selected.
void Send(::Window to, ::Window windowField, Atom type, long l0, long l1, long l2, long l3, long l4) {
    XEvent e{};
    e.xclient.type = ClientMessage;
    e.xclient.display = x;
    e.xclient.window = windowField;
    e.xclient.message_type = type;
    e.xclient.format = 32;
    e.xclient.data.l[0] = l0;
    e.xclient.data.l[1] = l1;
    e.xclient.data.l[2] = l2;
    e.xclient.data.l[3] = l3;
    e.xclient.data.l[4] = l4;
    XSendEvent(x, to, False, NoEventMask, &e);
    // Without the flush the event could stay in Xlib's output buffer while the caller waits for an
    // answer to it.
    XFlush(x);
}

// Reads at most 64 items. A missing property, another type or another format all give an empty
// list, so callers need only test for emptiness.
std::vector<unsigned long> LongProperty(::Window w, Atom property, Atom type) {
    Atom actual = 0;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    std::vector<unsigned long> out;
    // Xlib hands back format 32 items as C longs, even where a long has 64 bits, so the cast is to
    // unsigned long and not to a 32-bit type.
    if (XGetWindowProperty(x, w, property, 0, 64, False, type, &actual, &format, &count, &after, &data) == Success &&
        data != nullptr && actual == type && format == 32)
        out.assign(reinterpret_cast<unsigned long*>(data), reinterpret_cast<unsigned long*>(data) + count);
    if (data != nullptr) XFree(data);
    return out;
}

// Waits up to the deadline for an event; false when none came.
bool NextEvent(XEvent& e, std::chrono::steady_clock::time_point until) {
    // The queue is checked before the socket: events Xlib has already read no longer make the
    // connection readable, and poll would sleep over them. An event already there is handed out
    // even after the deadline.
    while (XPending(x) == 0) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        if (left.count() <= 0) return false;
        pollfd readable{ConnectionNumber(x), POLLIN, 0};
        // The result is not needed: after a timeout, a signal or data, the loop looks at the queue
        // and the clock again.
        poll(&readable, 1, int(left.count()));
    }
    XNextEvent(x, &e);
    return true;
}

// Plays the source's side: it owns the selection, sends enter and position, drops once the target
// accepts, and serves the data from its own event loop. It must therefore stay alive until
// XdndFinished, since the target fetches the data by asking this process.
int Drop(int rootX, int rootY, const std::string& typeName, const std::string& data) {
    const Atom aware = A("XdndAware"), proxy = A("XdndProxy"), selection = A("XdndSelection");
    const Atom type = A(typeName.c_str()), targets = A("TARGETS");
    const ::Window source = XCreateSimpleWindow(x, root, 0, 0, 1, 1, 0, 0, 0);
    XSetSelectionOwner(x, selection, source, CurrentTime);
    // The topmost window at the point that takes drops.
    ::Window target = 0, at = root;
    long version = 0;
    // Each round goes from a window to its child under the point, starting at the root, and stops
    // at the first one with XdndAware. The outermost such window wins, which also passes through a
    // window manager's frame. A window without a child there ends the search.
    for (int depth = 0; depth < 32 && target == 0; ++depth) {
        int hx = 0, vy = 0;
        ::Window child = 0;
        if (!XTranslateCoordinates(x, root, at, rootX, rootY, &hx, &vy, &child) || child == 0) break;
        at = child;
        const std::vector<unsigned long> v = LongProperty(at, aware, XA_ATOM);
        if (!v.empty()) {
            target = at;
            // Both sides speak the lower version: a target that announces 3 gets 3, one that
            // announces 6 gets 5.
            version = std::min<long>(long(v[0]), 5);
        }
    }
    if (target == 0) {
        std::fprintf(stderr, "xdnd-peer: no window takes drops at %d,%d\n", rootX, rootY);
        return 2;
    }
    const std::vector<unsigned long> via = LongProperty(target, proxy, XA_WINDOW);
    const ::Window sendTo = via.empty() ? target : ::Window(via[0]);
    // The version sits in the top byte: 5 gives 0x05000000. Bit 0 stays clear, which says that the
    // types are all in the message itself, here just one.
    Send(sendTo, target, A("XdndEnter"), long(source), version << 24, long(type), 0, 0);
    // The point is packed into one value, X in the upper half: 300,200 gives 300 * 65536 + 200 =
    // 19661000.
    Send(sendTo, target, A("XdndPosition"), long(source), 0, long(rootX) << 16 | rootY, CurrentTime,
         long(A("XdndActionCopy")));
    // One deadline covers the whole exchange; events that arrive do not extend it.
    const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    bool statusSeen = false, dropped = false;
    XEvent e;
    while (NextEvent(e, until)) {
        if (e.type == SelectionRequest) {
            const XSelectionRequestEvent& r = e.xselectionrequest;
            // The reply's property starts as 0 (None), which tells the requestor that the
            // conversion was refused. It is filled in only for the offered type and for TARGETS,
            // after the data has been stored, so that the requestor finds it there.
            XEvent reply{};
            reply.xselection.type = SelectionNotify;
            reply.xselection.requestor = r.requestor;
            reply.xselection.selection = r.selection;
            reply.xselection.target = r.target;
            reply.xselection.time = r.time;
            if (r.target == type) {
                XChangeProperty(x, r.requestor, r.property, type, 8, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(data.data()), int(data.size()));
                reply.xselection.property = r.property;
            } else if (r.target == targets) {
                const long list[2] = {long(type), long(targets)};
                XChangeProperty(x, r.requestor, r.property, XA_ATOM, 32, PropModeReplace,
                                reinterpret_cast<const unsigned char*>(list), 2);
                reply.xselection.property = r.property;
            }
            XSendEvent(x, r.requestor, False, NoEventMask, &reply);
            // Only the first status counts: a target may send more, and each would otherwise lead
            // to another drop.
            XFlush(x);
        } else if (e.type == ClientMessage && e.xclient.message_type == A("XdndStatus") && !statusSeen) {
            statusSeen = true;
            if ((e.xclient.data.l[1] & 1) == 0) {
                Send(sendTo, target, A("XdndLeave"), long(source), 0, 0, 0, 0);
                std::fprintf(stderr, "xdnd-peer: the window refuses the drag\n");
                return 1;
            }
            Send(sendTo, target, A("XdndDrop"), long(source), 0, CurrentTime, 0, 0);
            dropped = true;
        } else if (e.type == ClientMessage && e.xclient.message_type == A("XdndFinished") && dropped) {
            const bool taken = (e.xclient.data.l[1] & 1) != 0;
            if (!taken) std::fprintf(stderr, "xdnd-peer: the drop was not taken\n");
            return taken ? 0 : 1;
        }
    }
    std::fprintf(stderr, "xdnd-peer: no answer came\n");
    return 2;
}

// Plays the target's side, one message at a time: enter picks the type, position is answered with
// a status, drop asks for the data, and SelectionNotify brings it. No event mask is selected,
// because client messages and selection answers arrive without one.
int Field(int left, int top, int width, int height, const std::string& file) {
    const Atom aware = A("XdndAware"), enter = A("XdndEnter"), position = A("XdndPosition"), drop = A("XdndDrop");
    const Atom status = A("XdndStatus"), finished = A("XdndFinished"), selection = A("XdndSelection");
    const Atom utf8 = A("UTF8_STRING"), utf8Plain = A("text/plain;charset=utf-8"), typeList = A("XdndTypeList");
    const Atom received = A("PEER_DROPPED");
    const ::Window w = XCreateSimpleWindow(x, root, left, top, unsigned(width), unsigned(height), 1, 0, 0xFFFFFF);
    XStoreName(x, w, "Peer Field");
    XSizeHints hints{};
    // Marks place and size as the user's choice, which window managers usually respect, so that
    // the window appears where the test will drop.
    hints.flags = USPosition | USSize;
    hints.x = left;
    hints.y = top;
    hints.width = width;
    hints.height = height;
    XSetWMNormalHints(x, w, &hints);
    const long version = 5;
    XChangeProperty(x, w, aware, XA_ATOM, 32, PropModeReplace, reinterpret_cast<const unsigned char*>(&version), 1);
    XMapWindow(x, w);
    XFlush(x);
    ::Window source = 0;
    Atom wanted = 0;
    bool written = false;
    XEvent e;
    for (;;) {
        XNextEvent(x, &e);
        if (e.type == ClientMessage && e.xclient.message_type == enter) {
            source = ::Window(e.xclient.data.l[0]);
            std::vector<Atom> types;
            // Bit 0 says that the source has more than three types and lists them in a property on
            // its window; otherwise they are in the last three values, where unused ones are 0 and
            // match nothing.
            if (e.xclient.data.l[1] & 1) {
                for (unsigned long t : LongProperty(source, typeList, XA_ATOM)) types.push_back(Atom(t));
            } else {
                for (int i = 2; i < 5; ++i) types.push_back(Atom(e.xclient.data.l[i]));
            }
            // Forgets the previous drag's choice. The plain text type wins in whatever order the
            // types come; UTF8_STRING is taken only while nothing else is chosen.
            wanted = 0;
            for (Atom t : types)
                if (t == utf8Plain || (t == utf8 && wanted == 0)) wanted = t;
        } else if (e.type == ClientMessage && e.xclient.message_type == position) {
            Send(::Window(e.xclient.data.l[0]), ::Window(e.xclient.data.l[0]), status, long(w), wanted != 0 ? 1 : 0, 0,
                 0, wanted != 0 ? long(A("XdndActionCopy")) : 0);
        } else if (e.type == ClientMessage && e.xclient.message_type == drop) {
            // The text comes later, as a SelectionNotify, so XdndFinished waits until then. With
            // no usable type there is nothing to fetch, and the source is told at once.
            if (wanted != 0)
                XConvertSelection(x, selection, wanted, received, w, CurrentTime);
            else
                Send(source, source, finished, long(w), 0, 0, 0, 0);
            XFlush(x);
        } else if (e.type == SelectionNotify && e.xselection.requestor == w) {
            std::string text;
            if (e.xselection.property != 0) {
                Atom actual = 0;
                int format = 0;
                unsigned long count = 0, after = 0;
                unsigned char* data = nullptr;
                // Asks for the whole property in one read and deletes it afterwards, leaving the
                // name free for the next drop.
                if (XGetWindowProperty(x, w, received, 0, LONG_MAX / 4, True, AnyPropertyType, &actual, &format, &count,
                                       &after, &data) == Success &&
                    data != nullptr)
                    text.assign(reinterpret_cast<const char*>(data), count);
                if (data != nullptr) XFree(data);
            }
            // An empty text, like a refused conversion, is reported as not taken.
            Send(source, source, finished, long(w), text.empty() ? 0 : 1, text.empty() ? 0 : long(A("XdndActionCopy")),
                 0, 0);
            // Later drops are still answered but leave the file alone. If the file cannot be
            // opened, `written` stays false and the next drop tries again.
            if (!written && !text.empty()) {
                const std::string part = file + ".part";
                if (FILE* out = std::fopen(part.c_str(), "wb")) {
                    std::fwrite(text.data(), 1, text.size(), out);
                    std::fclose(out);
                    std::rename(part.c_str(), file.c_str());
                    written = true;
                }
            }
        }
    }
}

}  // namespace

int main(int argc, char** argv) {
    x = XOpenDisplay(nullptr);
    if (x == nullptr) {
        std::fprintf(stderr, "xdnd-peer: no X display\n");
        return 3;
    }
    root = DefaultRootWindow(x);
    const std::string mode = argc > 1 ? argv[1] : "";
    // The count includes the program's name and the mode, so drop needs exactly four arguments
    // after it and field five; anything else ends in the usage line.
    if (mode == "drop" && argc == 6) return Drop(std::atoi(argv[2]), std::atoi(argv[3]), argv[4], argv[5]);
    if (mode == "field" && argc == 7)
        return Field(std::atoi(argv[2]), std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), argv[6]);
    std::fprintf(stderr, "usage: xdnd-peer drop X Y TYPE DATA | field X Y WIDTH HEIGHT FILE\n");
    return 3;
}
