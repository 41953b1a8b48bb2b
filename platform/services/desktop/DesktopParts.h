/*
 * Declares the D-Bus connection functions, the keyring functions and the notification call that
 * the module supplies. StartBus returns the state pointer that the other three bus functions take,
 * while the keyring functions that return OSStatus keep the text of a reported failure for
 * LastError.
 */
#pragma once

// The pieces of the desktop module (libtolm-desktop.so), which the module's table
// (platform/services/DesktopModule.h) hands to the program.

#include "platform/services/DesktopModule.h"

DBusService::State* StartBus(const std::string& inAddress, const std::string& inBusName,
                             const std::string& inObjectPath, const std::string& inIntrospection,
                             DBusService::Handler& inHandler, std::string& outError);
void DispatchBus(DBusService::State* inBus);
void EmitBusSignal(DBusService::State* inBus, const std::string& inName, const std::vector<DBusValue>& inArguments);
void EndBus(DBusService::State* inBus);

namespace desktopsecrets {
bool Available();
OSStatus Find(std::string_view service, std::string_view account, std::string& data);
OSStatus Store(std::string_view service, std::string_view account, std::string_view data,
               const Keychain::Attributes& attributes);
OSStatus Delete(std::string_view service, std::string_view account);
// A success or errKCItemNotFound leaves the text of an earlier failure in place.
std::string LastError();
}  // namespace desktopsecrets

bool PostNotification(std::string_view inApplication, std::string_view inTitle, std::string_view inBody);
