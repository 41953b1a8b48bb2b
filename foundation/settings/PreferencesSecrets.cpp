// The settings that are secrets: stored credentials, the kiosk password and the saved form
// contents. None of them is written to the settings file. Their records stay (with empty
// values) so the file keeps its shape for older readers; the secrets live in the keychain.
// Files of older versions held them scrambled: those values are read, moved to the
// keychain, and the next Save writes the records empty.

#include "foundation/settings/Preferences.h"
#include "foundation/settings/PreferencesInternal.h"

#include "foundation/FSSpecList.h"
#include "foundation/StringList.h"
#include "foundation/UnicodeList.h"
#include "foundation/StringTools.h"
#include "platform/framework/LStream.h"
#include "platform/services/Crypto.h"
#include "platform/services/Keychain.h"
#include "platform/toolbox/PString.h"

#include <charconv>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr OSType kSecretsAuthKey = FOUR_CHAR_CODE("Auth");

// The first keychain failure of the current Save; Save reports it.
OSStatus sKeychainError = noErr;

void NoteKeychainError(OSStatus err) {
    if (err != noErr && sKeychainError == noErr) sKeychainError = err;
}

// A credential of the list: three strings, "host" or "host:port"; user, LF, password and a
// further LF when it is to be remembered; realm.
struct Credential {
    std::string host;
    UInt16 port = 0;
    std::string user;
    std::string password;
    std::string realm;
    bool remember = false;
};

bool GetCredential(UInt16 entry, Credential& credential) {
    const StringList& list = Preferences::sInternetAuth;
    const char* host = list.Get(UInt16(3 * entry - 2));
    const char* login = list.Get(UInt16(3 * entry - 1));
    const char* realm = list.Get(UInt16(3 * entry));
    if (!host || !login) return false;
    credential = Credential();
    credential.host = host;
    if (const size_t colon = credential.host.rfind(':'); colon != std::string::npos) {
        unsigned port = 0;
        const char* digits = credential.host.c_str() + colon + 1;
        const auto [end, ec] = std::from_chars(digits, credential.host.c_str() + credential.host.size(), port);
        if (ec == std::errc() && *end == 0 && port <= 0xFFFF) {
            credential.port = UInt16(port);
            credential.host.resize(colon);
        }
    }
    std::string rest = login;
    const size_t lf = rest.find('\n');
    credential.user = rest.substr(0, lf);
    if (lf != std::string::npos) {
        rest.erase(0, lf + 1);
        const size_t end = rest.find_first_of("\n\r");
        credential.password = rest.substr(0, end);
        credential.remember = end != std::string::npos && rest[end] == '\n';
    }
    credential.realm = realm ? realm : "";
    return true;
}

void AddCredential(const Credential& credential) {
    std::string host = credential.host;
    if (credential.port) host += ':' + std::to_string(credential.port);
    std::string login = credential.user + '\n' + credential.password;
    if (credential.remember) login += '\n';
    StringList& list = Preferences::sInternetAuth;
    // A credential read again (the same file loaded over itself) replaces its entry: one host,
    // user and realm is one entry.
    const UInt16 entries = list.Count() / 3;
    for (UInt16 i = 1; i <= entries; ++i) {
        Credential known;
        if (!GetCredential(i, known)) continue;
        std::string knownHost = known.host;
        if (known.port) knownHost += ':' + std::to_string(known.port);
        if (knownHost == host && known.user == credential.user && known.realm == credential.realm) {
            list.Set(UInt16(3 * i - 1), login.c_str());
            return;
        }
    }
    list.Add(host.c_str());
    list.Add(login.c_str());
    list.Add(credential.realm.c_str());
}

}  // namespace

std::string CredentialAccount(std::string_view host, SInt16 port, std::string_view realm, std::string_view user) {
    std::string account(host);
    account += ':';
    account += std::to_string(UInt16(port));
    account += '\n';
    account += realm;
    account += '\n';
    account += user;
    return account;
}

namespace {

// What the desktop keyring shows of a credential beside its account name.
Keychain::Attributes CredentialAttributes(const Credential& credential) {
    return {{"host", credential.host},
            {"port", std::to_string(credential.port)},
            {"realm", credential.realm},
            {"user", credential.user}};
}

}  // namespace

OSStatus TakeKeychainError() {
    const OSStatus err = sKeychainError;
    sKeychainError = noErr;
    return err;
}

// ---- Stored credentials ----

// Called behind the first 'Auth' key of a group: host, user, password and, under the port
// as its key, the realm.
void ReadCredentials(LStream* stream) {
    unsigned char host[256], user[256] = {0}, password[256] = {0}, realm[256] = {0};
    OSType key = 0;
    Preferences::Read(stream, host);
    key = ReadRecordKey(*stream);
    Preferences::Read(stream, user);
    key = ReadRecordKey(*stream);
    Preferences::Read(stream, password);
    key = ReadRecordKey(*stream);
    Preferences::Read(stream, realm);

    Credential credential;
    credential.host = PStringView(host);
    // Older files keyed the realm 'Auth' too: port 0.
    credential.port = key == kSecretsAuthKey || key > 0xFFFF ? 0 : UInt16(key);
    credential.user = PStringView(user);
    credential.realm = PStringView(realm);
    credential.remember = true;
    const std::string account =
        CredentialAccount(credential.host, SInt16(credential.port), credential.realm, credential.user);
    if (password[0]) {
        // A scrambled password of an older file: moved to the keychain.
        DeCrypt(password);
        credential.password = PStringView(password);
        NoteKeychainError(Keychain::AddGenericPassword(kCredentialService, account, credential.password,
                                                       CredentialAttributes(credential)));
    } else if (Keychain::FindGenericPassword(kCredentialService, account, credential.password) != noErr) {
        credential.password.clear();
    }
    AddCredential(credential);
}

void WriteCredentials(LStream* stream, OSType key) {
    const UInt16 entries = Preferences::sInternetAuth.Count() / 3;
    for (UInt16 i = 1; i <= entries; ++i) {
        Credential credential;
        if (!GetCredential(i, credential) || !credential.remember) continue;
        const std::string account =
            CredentialAccount(credential.host, SInt16(credential.port), credential.realm, credential.user);
        NoteKeychainError(Keychain::AddGenericPassword(kCredentialService, account, credential.password,
                                                       CredentialAttributes(credential)));
        Preferences::Write(stream, key, credential.host.c_str());
        Preferences::Write(stream, key, credential.user.c_str());
        Preferences::Write(stream, key, static_cast<const unsigned char*>(nullptr));  // kept in the keychain
        Preferences::Write(stream, OSType(credential.port), credential.realm.c_str());
    }
}

// ---- The kiosk password ----

namespace {

constexpr int kPBKDF2Iterations = 100000;
constexpr size_t kSaltBytes = 16;
constexpr size_t kHashBytes = 32;

std::string Hex(const unsigned char* bytes, size_t n) {
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (size_t i = 0; i < n; ++i) {
        text += digits[bytes[i] >> 4];
        text += digits[bytes[i] & 15];
    }
    return text;
}

bool Unhex(std::string_view text, std::string& bytes) {
    if (text.size() % 2) return false;
    bytes.clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        unsigned value = 0;
        const auto [end, ec] = std::from_chars(text.data() + i, text.data() + i + 2, value, 16);
        if (ec != std::errc() || end != text.data() + i + 2) return false;
        bytes += char(value);
    }
    return true;
}

bool Derive(std::string_view password, std::string_view salt, int iterations, unsigned char* hash) {
    return CryptoPBKDF2SHA256(password, salt, iterations, hash, kHashBytes);
}

void SetKioskRecord(const std::string& record) {
    std::free(Preferences::sKioskPasswd);
    Preferences::sKioskPasswd = record.empty() ? nullptr : strdup(record.c_str());
}

}  // namespace

std::string HashKioskPassword(std::string_view password) {
    unsigned char salt[kSaltBytes], hash[kHashBytes];
    if (password.empty() || !CryptoRandomBytes(salt, sizeof salt)) return {};
    const std::string saltBytes(reinterpret_cast<const char*>(salt), sizeof salt);
    if (!Derive(password, saltBytes, kPBKDF2Iterations, hash)) return {};
    return "pbkdf2-sha256$" + std::to_string(kPBKDF2Iterations) + '$' + Hex(salt, sizeof salt) + '$' +
           Hex(hash, sizeof hash);
}

bool KioskPasswordMatches(std::string_view record, std::string_view password) {
    constexpr std::string_view prefix = "pbkdf2-sha256$";
    if (!record.starts_with(prefix)) return false;
    record.remove_prefix(prefix.size());
    const size_t first = record.find('$');
    const size_t second = first == std::string_view::npos ? first : record.find('$', first + 1);
    if (second == std::string_view::npos) return false;
    int iterations = 0;
    const auto [end, ec] = std::from_chars(record.data(), record.data() + first, iterations);
    std::string salt, expected;
    // The iteration count is bounded so that a damaged record cannot stall the kiosk.
    if (ec != std::errc() || end != record.data() + first || iterations < 1 || iterations > 10000000 ||
        !Unhex(record.substr(first + 1, second - first - 1), salt) || !Unhex(record.substr(second + 1), expected) ||
        expected.size() != kHashBytes)
        return false;
    unsigned char hash[kHashBytes];
    return Derive(password, salt, iterations, hash) && CryptoEqual(hash, expected.data(), kHashBytes);
}

OSStatus Preferences::SetKioskPassword(const char* password) {
    if (!password || !*password) {
        SetKioskRecord({});
        const OSStatus err = Keychain::DeleteGenericPassword(kKioskPasswordService, kKioskPasswordAccount);
        return err == errKCItemNotFound ? noErr : err;
    }
    const std::string record = HashKioskPassword(password);
    if (record.empty()) return paramErr;
    SetKioskRecord(record);
    return Keychain::AddGenericPassword(kKioskPasswordService, kKioskPasswordAccount, record);
}

bool Preferences::CheckKioskPassword(const char* password) {
    return sKioskPasswd && password && KioskPasswordMatches(sKioskPasswd, password);
}

void ReadKioskPassword(LStream* stream) {
    unsigned char scrambled[256];
    Preferences::Read(stream, scrambled);
    if (scrambled[0]) {
        // The scrambled password of an older file becomes a hash in the keychain.
        DeCrypt(scrambled);
        NoteKeychainError(Preferences::SetKioskPassword(std::string(PStringView(scrambled)).c_str()));
        std::memset(scrambled, 0, sizeof scrambled);
        return;
    }
    std::string record;
    if (Keychain::FindGenericPassword(kKioskPasswordService, kKioskPasswordAccount, record) == noErr)
        SetKioskRecord(record);
    else
        SetKioskRecord({});
}

void WriteKioskPassword(LStream* stream, OSType key) {
    // The record stays, empty: the hash is in the keychain.
    Preferences::Write(stream, key, static_cast<const unsigned char*>(nullptr));
    if (Preferences::sKioskPasswd)
        NoteKeychainError(
            Keychain::AddGenericPassword(kKioskPasswordService, kKioskPasswordAccount, Preferences::sKioskPasswd));
}

// ---- The saved form contents ----

bool Preferences::FormSpecialDataLoad() {
    if (sFormSpecialDataLoaded) return true;
    sFormSpecialDataLoaded = 1;
    sFormSpecialDataDirty = 0;
    std::string data;
    if (Keychain::FindGenericPassword(kFormDataService, kFormDataAccount, data) == noErr && !data.empty())
        sFormSpecialData = std::move(data);
    return true;
}

bool Preferences::FormSpecialDataSave() {
    // Contents never loaded in this run are still in the keychain as they were.
    if (!sFormSpecialDataLoaded || !sFormSpecialDataDirty) return true;
    const OSStatus err = sFormSpecialData.empty()
                             ? Keychain::DeleteGenericPassword(kFormDataService, kFormDataAccount)
                             : Keychain::AddGenericPassword(kFormDataService, kFormDataAccount, sFormSpecialData);
    if (err != noErr && err != errKCItemNotFound) {
        NoteKeychainError(err);  // stays dirty: the next Save tries again
        return true;
    }
    sFormSpecialDataDirty = 0;
    return true;
}
