#pragma once

// Helpers shared by the settings store's own files; not for other subsystems.

#include "platform/toolbox/Types.h"

#include <string>
#include <string_view>

class FSSpec;
class LStream;

// The record framing (PreferencesRecordIO.cpp): a 32-bit key, a 16-bit length and that many
// value bytes, all numbers big-endian.
// Reads a record's key; missing bytes at the end of the data read as 0.
OSType ReadRecordKey(LStream& stream);
// Reads a record's value: the whole record, or what is left of the data. The buffer is
// reused by the next call.
const std::string& GetValue(LStream* stream);

// An alias record is the file's absolute path (UTF-8): the file is found again as long as it
// stays where it is, and a moved file reads as unresolved, which every reader handles.
// False for an empty file reference.
bool NewPrefsAlias(const FSSpec& file, std::string& alias);
// True when the record names a file or folder that exists; the file is set then.
bool ResolvePrefsAlias(std::string_view alias, FSSpec& file);

// The keychain items of the settings store. Service names stay fixed: items written by one
// version must be found by the next.
inline constexpr std::string_view kFormDataService = "Tolm Form Data";
inline constexpr std::string_view kFormDataAccount = "Tolm";
inline constexpr std::string_view kKioskPasswordService = "Tolm Kiosk Password";
inline constexpr std::string_view kKioskPasswordAccount = "Tolm";
inline constexpr std::string_view kCredentialService = "Tolm Internet Password";

// The keychain account of a stored credential: host, port, realm and user together find it.
std::string CredentialAccount(std::string_view host, SInt16 port, std::string_view realm, std::string_view user);

// The kiosk password's hash record: "pbkdf2-sha256$iterations$salt$hash" (hex); empty when
// the password is empty or hashing fails.
std::string HashKioskPassword(std::string_view password);
bool KioskPasswordMatches(std::string_view record, std::string_view password);

// The first keychain failure since the last call (noErr when none): Save reports it.
OSStatus TakeKeychainError();
