#pragma once

// Kiosk mode for a test. The program has one answer to "in kiosk mode?", the online tools
// host's, which the kiosk mode window installs; a test installs one that says yes instead.

#include "foundation/OnlineTools.h"

class KioskHost : public OnlineToolsHost {
public:
    bool IsKioskMode() override { return true; }
};

// In kiosk mode while it lives; the default host (never in kiosk mode) again afterwards.
class ScopedKioskMode {
public:
    ScopedKioskMode() { SetOnlineToolsHost(&mHost); }
    ~ScopedKioskMode() { SetOnlineToolsHost(nullptr); }
    ScopedKioskMode(const ScopedKioskMode&) = delete;
    ScopedKioskMode& operator=(const ScopedKioskMode&) = delete;

private:
    KioskHost mHost;
};
