/*
 * Exports one function with C linkage that hands out a static table of the module's functions, led
 * by a version number.
 */
#include "platform/services/desktop/DesktopParts.h"

extern "C" __attribute__((visibility("default"))) const DesktopEntries* TolmDesktopEntries() {
    // Filled by position, so the order must match the fields of DesktopEntries.
    static const DesktopEntries sEntries = {
        kDesktopEntriesVersion,
        StartBus,
        DispatchBus,
        EmitBusSignal,
        EndBus,
        desktopsecrets::Available,
        desktopsecrets::Find,
        desktopsecrets::Store,
        desktopsecrets::Delete,
        desktopsecrets::LastError,
        PostNotification,
    };
    return &sEntries;
}
