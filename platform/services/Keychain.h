#pragma once

// The keychain: a protected store of secrets (stored passwords, the saved form contents, the
// kiosk password's hash). Items are generic: a service name and an account name find one
// item, whose data is any bytes.
//
// Backends: the desktop's Secret Service when the session offers one (not built into this
// program yet), else the file "keychain" in the store folder (beside the settings), created with mode 0600 and
// replaced atomically on every change. The file is only as safe as the account: it is the
// fallback for sessions without a Secret Service (servers, CI), not an encrypted vault.
//
// All functions run on the main thread. Results are platform error codes: noErr, or
// errKCItemNotFound when no item matches, or the file error that stopped a change (the old
// file is then kept as it was).

#include "platform/toolbox/Types.h"

#include <string>
#include <string_view>

enum : OSStatus {
    errKCItemNotFound = -25300,
    errKCDataTooLarge = -25302,
};

class Keychain {
public:
    enum class Backend : uint8_t { SecretService, File };

    // Which backend serves the calls; the file when no Secret Service answers.
    static Backend GetBackend();
    // The fallback file: "keychain" in the store folder unless SetFilePath chose another.
    static std::string GetFilePath();
    // Tests and other profiles point the store elsewhere; an empty path restores the default.
    static void SetFilePath(std::string_view path);

    // Whether a keychain can be used at all (always true: the file is always there).
    static bool KeychainManagerAvailable() { return true; }

    [[nodiscard]] static OSStatus FindGenericPassword(std::string_view service, std::string_view account,
                                                      std::string& data);
    // Stores the item, replacing the data of an item with the same service and account.
    [[nodiscard]] static OSStatus AddGenericPassword(std::string_view service, std::string_view account,
                                                     std::string_view data);
    [[nodiscard]] static OSStatus DeleteGenericPassword(std::string_view service, std::string_view account);
};
