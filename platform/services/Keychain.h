#pragma once

// The keychain: a protected store of secrets (stored passwords, the saved form contents, the
// kiosk password's hash). Items are generic: a service name and an account name find one
// item, whose data is any bytes.
//
// Backends: the desktop's Secret Service (GNOME Keyring, KWallet) when it answers on the
// session bus, else the file "keychain" in the store folder (beside the settings), created
// with mode 0600 and replaced atomically on every change. The file is only as safe as the
// account: it is the fallback for sessions without a Secret Service (servers, CI), not an
// encrypted vault. TOLM_KEYCHAIN=file in the environment forces the file. The choice is
// made once per run, at the first call, and logged; when it is the Secret Service, items
// found in the file then move into the keyring and leave the file once the keyring has them.
// A keyring that is locked, refuses or goes away makes the call fail: nothing falls back to
// the file, where the secret would lie in the clear. The failure is logged with the keyring's
// reason, once until a call goes through again or the reason changes.
//
// All functions run on the main thread. Results are platform error codes: noErr, or
// errKCItemNotFound when no item matches, or the error that stopped a change (the old
// item is then kept as it was).

#include "platform/toolbox/Types.h"

#include <string>
#include <string_view>
#include <utility>
#include <vector>

enum : OSStatus {
    errKCNotAvailable = -25291,           // no keychain answers (a keyring that went away)
    errKCInteractionNotAllowed = -25308,  // the keyring is locked, or its unlock was refused
    errKCItemNotFound = -25300,
    errKCDataTooLarge = -25302,
};

class Keychain {
public:
    enum class Backend : uint8_t { SecretService, File };

    // Which backend serves the calls; the file when no Secret Service answers.
    static Backend GetBackend();
    // Forgets the choice, so that the next call chooses again (tests, a new session bus).
    static void ResetBackend();
    // The fallback file: "keychain" in the store folder unless SetFilePath chose another.
    static std::string GetFilePath();
    // Tests and other profiles point the store elsewhere; an empty path restores the default.
    static void SetFilePath(std::string_view path);

    // Whether a keychain can be used at all (always true: the file is always there).
    static bool KeychainManagerAvailable() { return true; }

    [[nodiscard]] static OSStatus FindGenericPassword(std::string_view service, std::string_view account,
                                                      std::string& data);
    // Describing attributes of an item in the desktop keyring, name and value ("host", "port",
    // "realm", "user", "scheme"): they must follow from the service and account names and hold
    // nothing secret. The file keeps only the names.
    using Attributes = std::vector<std::pair<std::string, std::string>>;

    // Stores the item, replacing the data of an item with the same service and account.
    [[nodiscard]] static OSStatus AddGenericPassword(std::string_view service, std::string_view account,
                                                     std::string_view data, const Attributes& attributes = {});
    [[nodiscard]] static OSStatus DeleteGenericPassword(std::string_view service, std::string_view account);
};
