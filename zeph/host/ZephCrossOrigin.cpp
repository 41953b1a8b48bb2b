/*
 * Decides what a script may do to another document's window, from one table built at compile time.
 * A lookup by object and name gives the permitted uses, and a member without a row is closed.
 * mayUse consults the table before it falls back on the same-origin check.
 */
#include "zeph/host/ZephCrossOrigin.h"

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephFunction.h"
#include "zeph/ZephProperty.h"
#include "zeph/host/ZephHostMessages.h"

#include <cstring>

namespace {

struct Row {
    ZephCrossOrigin::Object object;
    const char* name;
    bool read, write, call;
    int32_t message;
};

using enum ZephCrossOrigin::Object;

constexpr Row kRows[] = {
#define TOLM_CROSS_ORIGIN(object, name, read, write, call, message) {object, name, read, write, call, message},
#include "zeph/host/ZephCrossOrigin.def"
#undef TOLM_CROSS_ORIGIN
};

// A null name matches a null row alone, so strcmp is not given null.
const Row* Find(ZephCrossOrigin::Object object, const char* name) {
    for (const Row& row : kRows) {
        if (row.object != object) continue;
        if (row.name == nullptr ? name == nullptr : name != nullptr && std::strcmp(row.name, name) == 0) return &row;
    }
    return nullptr;
}

}  // namespace

bool ZephCrossOrigin::isOpen(Object object, const char* name, Use use) {
    const Row* row = Find(object, name);
    if (row == nullptr) return false;
    switch (use) {
        case Use::Read: return row->read;
        case Use::Write: return row->write;
        case Use::Call: return row->call;
    }
    return false;
}

// Rows with message 0 are passed over, so 0 itself is never open.
bool ZephCrossOrigin::isOpenMessage(int32_t message) {
    for (const Row& row : kRows)
        if (row.message != 0 && row.message == message) return true;
    return false;
}

int32_t ZephCrossOrigin::checkBits(Object object, const char* name) {
    return (isOpen(object, name, Use::Read) ? 0 : prReadCheck) | (isOpen(object, name, Use::Write) ? 0 : prWriteCheck);
}

// checkAccess answers through the error state, so an error already pending also refuses. With no
// running document the use is allowed.
bool ZephCrossOrigin::mayUse(Zeph* target, Object object, const char* name, Use use) {
    Zeph* caller = ZephControl::activeDocument;
    if (caller == nullptr || target == nullptr || caller == target || isOpen(object, name, use)) return true;
    ZephSecurity::checkAccess(caller, target);
    return !ZephErrors::isError();
}

// A null function is refused without raising an error.
bool ZephCrossOrigin::mayCall(ZephFunction* function, Object object) {
    return function != nullptr && mayUse(function->getEngine(), object, function->getName(), Use::Call);
}
