#pragma once

// The one table of what a script may do to a window of another origin (ZephCrossOrigin.def),
// asked by the engine for its window and location members and by the browser for the
// messages it answers for another origin's script. Whether two pages share an origin is the
// browser's answer (message 80446, through ZephSecurity::checkAccess).

#include <cstdint>

class Zeph;
class ZephFunction;

namespace ZephCrossOrigin {

// The objects of a window that scripts reach; the table opens members of the first two only.
enum class Object : uint8_t { Window, Location, History, Document };
enum class Use : uint8_t { Read, Write, Call };

// Whether another origin's script may use the member so (a null name: a frame by its name or
// index).
bool isOpen(Object object, const char* name, Use use);
// Whether the browser answers the message for a script of another origin.
bool isOpenMessage(int32_t message);
// The attribute bits of a member's record: the read and write checks (prReadCheck,
// prWriteCheck) for the uses the table does not open.
int32_t checkBits(Object object, const char* name);

// Whether the running script may use the member of the target engine's window so: its own
// window, a use the table opens, or the same origin. Raises runtime error 25 when not.
bool mayUse(Zeph* target, Object object, const char* name, Use use);
// A host function called: the same for the function's own name on its engine's object.
bool mayCall(ZephFunction* function, Object object);

}  // namespace ZephCrossOrigin
