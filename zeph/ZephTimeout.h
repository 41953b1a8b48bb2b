#pragma once

// One script timer of an engine (setTimeout, setInterval): what to run when the browser says
// it is due. Not a script value: the engine owns its records in a doubly linked list, newest
// first, and marks what they hold for the collector.

#include <cstdint>

class Zeph;
class ZephList;
class ZephTypeObject;

struct ZephTimeout {
    Zeph* engine = nullptr;
    char* code = nullptr;    // text timers: the text to run (ZephMemory), else null
    char* callID = nullptr;  // text timers: the call id current when made (owned copy)
    uint32_t id = 0;
    bool repeat = false;  // setInterval
    int32_t line = 0;
    int32_t column = 0;
    ZephTypeObject* function = nullptr;  // function timers
    ZephList* arguments = nullptr;       // function timers: the extra arguments, owned
    ZephTimeout* previous = nullptr;
    ZephTimeout* next = nullptr;
    // A run of the record is in progress: clearing it then takes it out of the list, and the
    // run deletes it when it ends.
    bool running = false;
    bool cleared = false;

    ~ZephTimeout();
    void gcMark();
};
