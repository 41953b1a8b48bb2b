#pragma once

// The desktop's session-bus services (the program's own bus interface, the keyring and the
// notifications) live in a module of their own, libtolm-desktop.so beside the program, loaded
// the first time one of them is needed with a session bus there to talk to. GLib's GIO and
// libsecret, and the dozen libraries they bring, are then not mapped and relocated at every
// start. DBusService, secretservice and DesktopNotifications forward to the module's table.

#include "platform/services/DBusService.h"
#include "platform/services/Keychain.h"
#include "platform/toolbox/Types.h"

#include <string>
#include <string_view>
#include <vector>

struct DesktopEntries {
    int version;
    // The program's interface on the bus at inAddress; null with the reason in outError.
    DBusService::State* (*startBus)(const std::string& inAddress, const std::string& inBusName,
                                    const std::string& inObjectPath, const std::string& inIntrospection,
                                    DBusService::Handler& inHandler, std::string& outError);
    void (*dispatchBus)(DBusService::State* inBus);
    void (*emitBusSignal)(DBusService::State* inBus, const std::string& inName,
                          const std::vector<DBusValue>& inArguments);
    void (*endBus)(DBusService::State* inBus);

    bool (*secretsAvailable)();
    OSStatus (*findSecret)(std::string_view inService, std::string_view inAccount, std::string& outData);
    OSStatus (*storeSecret)(std::string_view inService, std::string_view inAccount, std::string_view inData,
                            const Keychain::Attributes& inAttributes);
    OSStatus (*deleteSecret)(std::string_view inService, std::string_view inAccount);
    std::string (*lastSecretError)();

    bool (*postNotification)(std::string_view inApplication, std::string_view inTitle, std::string_view inBody);
};

// Raised whenever the table changes, so that a module left from another build is refused.
inline constexpr int kDesktopEntriesVersion = 1;

// The module's one entry point.
extern "C" const DesktopEntries* TolmDesktopEntries();

// The module's table, loading the module the first time; null when it cannot be loaded (the
// loader's reason in outError when given).
const DesktopEntries* DesktopModule(std::string* outError = nullptr);

// The session bus's address: the environment's, else the user's bus socket; empty when there
// is none (GLib would otherwise start a bus of its own, which none of these is worth).
std::string SessionBusAddress();
