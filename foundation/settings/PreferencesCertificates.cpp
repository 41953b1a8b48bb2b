// The user's root certificates: files in the certificates folder, handed to the TLS layer,
// and the trust the settings file keeps for them and for the system's roots.

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "foundation/FSSpecList.h"
#include "foundation/FileTools.h"
#include "foundation/StringTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/files/Files.h"
#include "platform/files/ProfileFolders.h"
#include "platform/net/LTLSSession.h"
#include "platform/toolbox/Clock.h"

namespace {

constexpr char kBeginMarker[] = "-----BEGIN CERTIFICATE-----";
constexpr char kEndMarker[] = "-----END CERTIFICATE-----";
constexpr size_t kSniffSize = 250;
constexpr size_t kMaxFolderItems = 249;

// The loaded certificate files, in loading order: file n is the TLS layer's user root n.
FSSpecList sCertFiles;
bool sCertFolderLoaded = false;

bool StartsAsDER(const std::string& inBytes) {
    return inBytes.size() >= 2 && static_cast<unsigned char>(inBytes[0]) == 0x30 &&
           static_cast<unsigned char>(inBytes[1]) == 0x82;
}

}  // namespace

OSErr Preferences::GetCertFolder(FSSpec& outFolder) {
    FSSpec support;
    if (const OSErr err = FindProfileFolder(ProfileFolder::ApplicationSupport, true, &support); err != noErr)
        return err;
    outFolder = support.MakeChild("Tolm").MakeChild("Certificates");
    return CreateFolderPath(outFolder);
}

void Preferences::SetOpenSSLCiphers() {
    // The cipher switches are kept for the settings file only: they name broken families
    // (triple DES, RC4, RC2, DES, IDEA) that the TLS layer never offers, whatever they say; it
    // offers what the library's secure defaults allow.
    if (sCertFolderLoaded) return;
    sCertFolderLoaded = true;
    LoadCertFolder();
}

void Preferences::LoadCertFolder() {
    FSSpec folder;
    std::vector<std::string> names;
    if (GetCertFolder(folder) != noErr || FSpGetFolderItems(folder, names) != noErr) return;
    if (names.size() > kMaxFolderItems) names.resize(kMaxFolderItems);
    for (const std::string& name : names) {
        const FSSpec file = folder.MakeChild(name);
        if (!FSpIsFolder(file)) (void)LoadCertFile(file);
    }
}

bool Preferences::IsCertFile(const FSSpec& inFile) {
    std::string bytes;
    if (FSpIsFolder(inFile) || ReadWholeFile(inFile, bytes) != noErr) return false;
    bytes.resize(std::min(bytes.size(), kSniffSize));
    return StartsAsDER(bytes) || bytes.find(kBeginMarker) != std::string::npos;
}

bool Preferences::LoadCertFile(const FSSpec& inFile) {
    std::string bytes;
    if (FSpIsFolder(inFile) || ReadWholeFile(inFile, bytes) != noErr) return false;
    const size_t begin = bytes.find(kBeginMarker);
    const size_t end = begin == std::string::npos ? std::string::npos : bytes.find(kEndMarker, begin);
    std::string text;
    if (begin != std::string::npos && end != std::string::npos) {
        // From the begin marker through the end marker and the one character after it.
        const size_t stop = std::min(bytes.size(), end + std::strlen(kEndMarker) + 1);
        text = bytes.substr(begin, stop - begin);
    } else if (StartsAsDER(bytes)) {
        long count = long(bytes.size());
        char* encoded = Base64Encode(bytes.data(), count);
        if (encoded == nullptr) return false;
        text = std::string(kBeginMarker) + "\n" + encoded + kEndMarker + "\n";
        std::free(encoded);
    } else {
        return false;
    }
    const int before = LTLSSession::CountUserRootCerts();
    LTLSSession::AddCertificate(text.c_str(), long(text.size()));
    if (LTLSSession::CountUserRootCerts() != before + 1) return false;
    sCertFiles.Add(&inFile);
    return true;
}

bool Preferences::ImportCertFile(const FSSpec& inFile) {
    SetOpenSSLCiphers();  // the folder first, so the new file is not loaded a second time later
    FSSpec folder;
    if (GetCertFolder(folder) != noErr) return false;
    UInt32 now = 0;
    GetDateTime(&now);
    // The folder loads in the byte order of the names and the settings file keeps the trust
    // by loading order, so names keep the order of import: the time, in ten digits, or the
    // next free number after it when an import in the same second took it.
    FSSpec copy;
    bool named = false;
    for (UInt32 stamp = now & 0x7FFFFFFF, tries = 0; tries < 1000 && !named; ++stamp, ++tries) {
        char name[32];
        std::snprintf(name, sizeof name, "%010u.cert", unsigned(stamp));
        copy = folder.MakeChild(name);
        named = !FSpExists(copy);
    }
    if (!named || CopyFile(inFile, copy) != noErr) return false;
    if (!LoadCertFile(copy)) {
        // A file that holds no certificate is not kept: it would fail again at every start.
        (void)FSpDelete(&copy);
        return false;
    }
    LTLSSession::SetRootUserCertEnabled(LTLSSession::CountUserRootCerts() - 1, true);
    return true;
}

bool Preferences::DeleteCertFile(long inIndex) {
    if (inIndex < 0 || inIndex >= long(sCertFiles.Count())) return false;
    const FSSpec file = *sCertFiles.Get(UInt16(inIndex + 1));
    sCertFiles.Remove(UInt16(inIndex + 1));
    (void)FSpDelete(&file);
    LTLSSession::DeleteRootUserCert(int(inIndex));
    return true;
}

UInt16 Preferences::CountCertFiles() { return sCertFiles.Count(); }

const FSSpec* Preferences::GetCertFile(long inIndex) {
    return inIndex >= 0 && inIndex < long(sCertFiles.Count()) ? sCertFiles.Get(UInt16(inIndex + 1)) : nullptr;
}

bool Preferences::CertFilesLoaded() { return sCertFolderLoaded || sCertFiles.Count() > 0; }

void Preferences::ForgetCertFiles() {
    sCertFiles.RemoveAll();
    sCertFolderLoaded = false;
    LTLSSession::DeleteAllUserRootCerts();
}
