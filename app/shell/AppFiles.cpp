/*
 * Sorts a file into a kind and sends it to the code that takes that kind. ClassifyAppFile decides,
 * and OpenDocument, OpenConfigFile and ImportDocument each switch on its answer. Only
 * ImportDocument asks for the importing kinds; what is left over goes to OpenDocument unless it
 * looks like an archive. ReadIconSet gathers a whole set in a map before OpenIconSet puts it in
 * use. The opening calls share sIgnoreFile, the one path OpenDocument passes over.
 */
#include "app/shell/AppFiles.h"

#include <cstring>
#include <filesystem>
#include <optional>
#include <fstream>
#include <string>

#include "app/shell/CPPStarterApp.h"
#include "app/shell/IEWebArchiveImporter.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowTools.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LControl.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LWindow.h"
#include "foundation/settings/Preferences.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/store/WebArchive.h"
#include "foundation/ZipArchive.h"
#include "browser/window/WindowCommands.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/DisplayEventSource.h"
#include "prefs/GlobalFilterManager.h"
#include "userdata/bookmarks/GlobalHotlist.h"

FSSpec CPPStarterApp::sIgnoreFile;

namespace AppFileSteps {

constexpr char kIconSetSuffix[] = ".tolmicons";
constexpr size_t kMostIconBytes = 1 << 20;  // a toolbar picture is a few kilobytes
// Counts the icon numbers kept, not the entries looked at: a second picture for the same number
// replaces the first and adds nothing.
constexpr size_t kMostIcons = 4096;

// The icon number a picture's name gives ("2000.png", in any folder of the archive); 0 for
// none.
SInt16 IconNumber(std::string_view inName) {
    const size_t slash = inName.find_last_of('/');
    if (slash != std::string_view::npos) inName.remove_prefix(slash + 1);
    // Five to nine characters leave one to five digits before ".png", so the number is at most
    // 99999 and cannot overflow below.
    if (inName.size() < 5 || inName.size() > 9 || !inName.ends_with(".png")) return 0;
    long number = 0;
    for (const char c : inName.substr(0, inName.size() - 4)) {
        if (c < '0' || c > '9') return 0;
        number = number * 10 + (c - '0');
    }
    // Icon numbers are positive SInt16 values: "2000.png" gives 2000, while "40000.png" and
    // "0.png" give 0 and are left out.
    return number >= 1 && number <= 32767 ? SInt16(number) : 0;
}

bool IsPNG(const std::string& inBytes) { return inBytes.size() > 8 && inBytes.compare(0, 8, "\x89PNG\r\n\x1a\n") == 0; }

}  // namespace AppFileSteps

namespace {

constexpr SInt16 kImportRefusedAlert = 272;
constexpr SInt16 kImportRefusedText = 73;  // of string list 129

// An archive (a ZIP file by its first bytes) that is none of the kinds above, nor a web archive
// (which opens as the page it keeps), is damaged or not one of the program's: it is not opened
// as a page.
bool LooksLikeArchive(const FSSpec& inFile) {
    if (WebArchive::IsWebArchive(inFile)) return false;
    std::ifstream in(inFile.GetPath(), std::ios::binary);
    char magic[4] = {0};
    // A file shorter than four bytes fails the read and so does not count as an archive.
    return in.read(magic, sizeof magic) && std::memcmp(magic, "PK\x03\x04", 4) == 0;
}

// Says that the file was not imported, and that nothing was changed.
void TellImportRefused(const FSSpec& inFile) {
    std::string text;
    GetIndexedString(kInterfaceStrings, kImportRefusedText, text);
    const size_t at = text.find("^0");
    if (at != std::string::npos) text.replace(at, 2, inFile.GetName());
    LWindow* alert = WindowTools::Open(kImportRefusedAlert, nullptr);
    if (!alert) {
        DebugMessage((text + "\n").c_str());
        return;
    }
    WindowTools::SetText(alert, 3, text);
    auto handler = WindowTools::StartDialog(alert, nullptr);
    MessageT message = msg_Nothing;
    while (!WindowTools::IsEndingMessage(message)) message = WindowTools::DoDialog(*handler);
    WindowTools::EndDialog(std::move(handler));
}

}  // namespace

OSErr ReadIconSet(const FSSpec& inFile, std::map<SInt16, std::string>& outIcons) {
    using namespace AppFileSteps;
    outIcons.clear();
    const std::string path = inFile.GetPath();
    std::error_code failed;
    if (std::filesystem::is_directory(path, failed)) {
        // Only the folder's own entries are visited, not its subfolders, while an archive's
        // pictures may lie at any depth. A folder that cannot be opened yields no entries and ends
        // as paramErr.
        for (const auto& entry : std::filesystem::directory_iterator(path, failed)) {
            if (outIcons.size() >= kMostIcons) break;
            const SInt16 number = IconNumber(entry.path().filename().string());
            // When the size cannot be read, file_size returns the largest possible value, so that
            // file is skipped like one that is too big.
            if (number == 0 || !entry.is_regular_file(failed) || entry.file_size(failed) > kMostIconBytes) continue;
            std::ifstream in(entry.path(), std::ios::binary);
            std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            if (IsPNG(bytes)) outIcons[number] = std::move(bytes);
        }
    } else {
        const std::optional<std::vector<std::string>> names = ZipArchive::List(path);
        if (!names) return std::filesystem::exists(path, failed) ? paramErr : fnfErr;
        for (size_t i = 0; i < names->size() && outIcons.size() < kMostIcons; ++i) {
            const SInt16 number = IconNumber((*names)[i]);
            if (number == 0) continue;
            // The entry is asked for by its position in the list, not by name, so i must keep
            // counting the entries that were skipped. If "a/2000.png" and "b/2000.png" are both
            // valid, the later one wins.
            std::optional<std::string> bytes = ZipArchive::ReadAt(path, i, kMostIconBytes);
            if (bytes && IsPNG(*bytes)) outIcons[number] = std::move(*bytes);
        }
    }
    return outIcons.empty() ? paramErr : noErr;
}

AppFileKind ClassifyAppFile(const FSSpec& inFile, bool inImporting) {
    // The name is tested before the file's type and creator, so a plain folder or ZIP file needs
    // neither. The match is case-sensitive.
    if (inFile.GetName().ends_with(AppFileSteps::kIconSetSuffix)) return AppFileKind::kIconSet;
    FInfo info{};
    if (FSpGetFInfo(&inFile, &info) == noErr && info.fdCreator == FOUR_CHAR_CODE("TOLM")) {
        const OSType type = info.fdType;
        if (type == FOUR_CHAR_CODE("Wind")) return AppFileKind::kSession;
        if (type == FOUR_CHAR_CODE("CICM")) return AppFileKind::kIconSet;
        // The codes compare as numbers with the last character in the lowest byte, so 'bzy0' to
        // 'bzy5' are six consecutive values and the range takes in nothing else.
        if (type == FOUR_CHAR_CODE("abrt") || (type >= FOUR_CHAR_CODE("bzy0") && type <= FOUR_CHAR_CODE("bzy5")))
            return AppFileKind::kDownload;
    }
    // The first test that accepts the file decides, so the order matters. Without inImporting
    // these kinds are not looked for, and a certificate, for example, is classified as a page.
    if (inImporting) {
        if (Preferences::IsCertFile(inFile)) return AppFileKind::kCertificate;
        if (GlobalFilterManager::IsFilterFile(inFile)) return AppFileKind::kSiteSettings;
        if (IEWebArchiveImporter::IsWebArchive(inFile)) return AppFileKind::kOtherWebArchive;
        if (GlobalHotlist::IsHotlist(inFile)) return AppFileKind::kBookmarks;
    }
    return AppFileKind::kPage;
}

void CPPStarterApp::IgnoreFile(const FSSpec& inFile) { sIgnoreFile = inFile; }

bool CPPStarterApp::OpenDocument(const FSSpec& inFile) {
    // An empty path means that no file is ignored. A match returns without clearing sIgnoreFile,
    // so the same file is passed over again and again until a different one has been opened, which
    // resets it below.
    if (!sIgnoreFile.GetPath().empty() && sIgnoreFile.GetPath() == inFile.GetPath()) return false;
    bool done = true;
    switch (ClassifyAppFile(inFile, false)) {
        case AppFileKind::kSession:
            // Alt held replaces the browser windows; otherwise the file's windows are added.
            RestoreAllWindows(&inFile, (DisplayEventSource::GetKeyModifiers() & optionKey) != 0);
            break;
        case AppFileKind::kDownload:
            // An unfinished download goes on where its partial file ends.
            done = GlobalDownloadManager::Resume(inFile);
            break;
        case AppFileKind::kIconSet: done = OpenIconSet(inFile); break;
        default:
            done = BrowserWindow::Open(CURL(inFile), nullptr, nullptr, true, false, false, nullptr, nullptr) != nullptr;
            break;
    }
    sIgnoreFile = FSSpec();
    return done;
}

bool CPPStarterApp::OpenIconSet(const FSSpec& inFile) {
    std::map<SInt16, std::string> icons;
    if (ReadIconSet(inFile, icons) != noErr) {
        // The icons in use stay: a set that cannot be read replaces nothing.
        TellImportRefused(inFile);
        return false;
    }
    // The overlay is set before the message goes out, so that icons fetched in answer to
    // cmd_RefreshIcons come from the new set.
    SetResourceOverlay(kColorIconType, std::move(icons));
    SendMessage(cmd_RefreshIcons);
    return true;
}

bool CPPStarterApp::OpenConfigFile(const FSSpec& inFile) {
    switch (ClassifyAppFile(inFile, false)) {
        case AppFileKind::kSession:
        case AppFileKind::kIconSet:
        // True says that the file is of one of these kinds, not that it opened: the result of
        // OpenDocument is not passed on.
        case AppFileKind::kDownload: OpenDocument(inFile); return true;
        default: return false;
    }
}

bool CPPStarterApp::ImportDocument(const FSSpec& inFile) {
    bool imported = false;
    switch (ClassifyAppFile(inFile, true)) {
        case AppFileKind::kCertificate: imported = Preferences::ImportCertFile(inFile); break;
        case AppFileKind::kSiteSettings: {
            const OSErr err = GlobalFilterManager::Import(inFile);
            if (err == userCanceledErr) return false;  // the user said no: nothing to tell
            imported = err == noErr;
            break;
        }
        // Copied into the cache in the background; its window tells how it goes.
        case AppFileKind::kOtherWebArchive: return IEWebArchiveImporter::Import(inFile);
        case AppFileKind::kBookmarks:
            imported = GlobalHotlist::Import(inFile);
            if (imported) GlobalHotlist::RefreshWindow();
            break;
        default:
            // OpenDocument's own answer is returned at once, past the alert below; OpenIconSet,
            // for one, has already told the user when it fails.
            if (!LooksLikeArchive(inFile)) return OpenDocument(inFile);
            break;
    }
    if (!imported) TellImportRefused(inFile);
    return imported;
}
