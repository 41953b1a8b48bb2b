#pragma once

// The window of a window engine: its global object (ZephWindow), the holder of the predefined
// names it stands on (ZephWindowPrototype), the window's methods (ZephWindowFunction) and
// those of external (ZephExternalFunction). Nearly every method is one message to the browser
// for the document of the engine that made the function object, whatever this is.
//
// Another window's script reaches this one only where the two documents share their origin:
// every read and write of the window's properties, and every call of its methods, from a
// script of another engine passes the cross-document access check when it happens, except
// the few the cross-origin table offers any page (ZephCrossOrigin.def: its relatives, closed,
// length, its frames by name or index, close, focus, blur, and writing its location, which
// sends the window to the new address).

#include "zeph/ZephFunction.h"
#include "zeph/ZephTypeObject.h"
#include "zeph/host/ZephEvent.h"

#include <cstdint>

class ZephWindow final : public ZephEventTarget {
public:
    ZephWindow(Zeph* engine, ZephTypeObject* prototype);

    ZephValue Get(const char* name) override;
    // A record of the browser's (attribute bit 8) found on the window or its prototype takes
    // the write instead of an own property being made.
    void Put(const char* name, ZephValue value, int32_t attributes = 0, bool checkCanPut = true) override;
    bool HasProperty(const char* name, bool ownOnly) override;

    // True when the running script may reach this window for the name, by the cross-origin
    // table or the same origin (raises runtime error 25 when not).
    bool mayAccess(const char* name, bool write);
};

class ZephWindowPrototype final : public ZephTypeObject {
public:
    explicit ZephWindowPrototype(Zeph* engine);

    // Own names first; then a frame of the document of that name (or index) gives the
    // frame's window; then Object.prototype's names.
    ZephValue Get(const char* name) override;
    // The window of the document's frame of that name or index; null when none.
    static ZephTypeObject* findFrameWindow(Zeph* engine, const char* name);
};

class ZephWindowFunction final : public ZephFunction {
public:
    enum : int32_t {
        kAlert = 0,
        kConfirm = 1,
        kPrompt = 2,
        kSetTimeout = 3,
        kSetInterval = 4,
        kClearTimeout = 5,
        kOpen = 6,
        kClose = 7,
        kFocus = 8,
        kBlur = 9,
        kMoveBy = 10,
        kMoveTo = 11,
        kResizeBy = 12,
        kResizeTo = 13,
        kScrollBy = 14,
        kScrollTo = 15,
        kNavigate = 16,
        kBack = 17,
        kForward = 18,
        kHome = 19,
        kPrint = 20,
        kStop = 21,
        kFind = 22,
    };

    ZephWindowFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

private:
    int32_t mFunctionId;
};

// external.AddFavorite (80120).
class ZephExternalFunction final : public ZephFunction {
public:
    enum : int32_t { kAddFavorite = 0 };

    ZephExternalFunction(Zeph* engine, const char* name, int32_t functionId, int32_t arity);
    ZephValue Call(ZephList* arguments, ZephTypeObject* thisObject, ZephTypeObject* scope) override;

private:
    int32_t mFunctionId;
};
