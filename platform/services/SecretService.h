#pragma once

// The keychain's desktop backend: the Secret Service on the session bus (GNOME Keyring,
// KWallet), reached through libsecret. Items carry the program's schema; the service and
// account names find an item, the other attributes only describe it to the keyring's own
// windows. Nothing secret goes into an attribute.
//
// Internal to the keychain (platform/services/Keychain.cpp); the rest of the program uses
// Keychain.

#include "platform/services/Keychain.h"
#include "platform/toolbox/Types.h"

#include <string>
#include <string_view>

namespace secretservice {

// Whether a Secret Service answers on the session bus now (with a session opened to it).
bool Available();

// The describing attributes of an item (Keychain::Attributes): values follow from the service
// and account names, so storing the same item again replaces it.
using Attributes = Keychain::Attributes;

// noErr, errKCItemNotFound, or the keychain error the service's answer maps to (a locked or
// refused keyring, a service that is gone).
OSStatus Find(std::string_view service, std::string_view account, std::string& data);
OSStatus Store(std::string_view service, std::string_view account, std::string_view data, const Attributes& attributes);
OSStatus Delete(std::string_view service, std::string_view account);

// The text of the last failure (the service's own, or why a lookup found only a locked
// item), for the messages the keychain logs.
std::string LastError();

}  // namespace secretservice
