#include "app/shell/AppFiles.h"

#include "app/shell/CPPStarterApp.h"
#include "browser/window/BrowserWindow.h"
#include "foundation/settings/Preferences.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/url/CURL.h"
#include "platform/files/Files.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/DisplayEventSource.h"
#include "prefs/GlobalFilterManager.h"
#include "userdata/bookmarks/GlobalHotlist.h"

FSSpec CPPStarterApp::sIgnoreFile;

AppFileKind ClassifyAppFile(const FSSpec& inFile, bool inImporting) {
    FInfo info{};
    if (FSpGetFInfo(&inFile, &info) == noErr && info.fdCreator == FOUR_CHAR_CODE("TOLM")) {
        const OSType type = info.fdType;
        if (type == FOUR_CHAR_CODE("Wind")) return AppFileKind::kSession;
        if (type == FOUR_CHAR_CODE("CICM")) return AppFileKind::kIconSet;
        if (type == FOUR_CHAR_CODE("abrt") || (type >= FOUR_CHAR_CODE("bzy0") && type <= FOUR_CHAR_CODE("bzy5")))
            return AppFileKind::kDownload;
    }
    if (inImporting) {
        if (Preferences::IsCertFile(inFile)) return AppFileKind::kCertificate;
        if (GlobalFilterManager::IsFilterFile(inFile)) return AppFileKind::kSiteSettings;
        if (GlobalHotlist::IsHotlist(inFile)) return AppFileKind::kBookmarks;
    }
    return AppFileKind::kPage;
}

void CPPStarterApp::IgnoreFile(const FSSpec& inFile) { sIgnoreFile = inFile; }

bool CPPStarterApp::OpenDocument(const FSSpec& inFile) {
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
        case AppFileKind::kIconSet:
            // Toolbar icon sets are not part of the program yet.
            DebugMessage(("Tolm cannot open " + inFile.GetPath() + " yet: icon sets are not built.\n").c_str());
            done = false;
            break;
        default:
            done = BrowserWindow::Open(CURL(inFile), nullptr, nullptr, true, false, false, nullptr, nullptr) != nullptr;
            break;
    }
    sIgnoreFile = FSSpec();
    return done;
}

bool CPPStarterApp::OpenConfigFile(const FSSpec& inFile) {
    switch (ClassifyAppFile(inFile, false)) {
        case AppFileKind::kSession:
        case AppFileKind::kIconSet:
        case AppFileKind::kDownload: OpenDocument(inFile); return true;
        default: return false;
    }
}

bool CPPStarterApp::ImportDocument(const FSSpec& inFile) {
    switch (ClassifyAppFile(inFile, true)) {
        case AppFileKind::kCertificate: return Preferences::ImportCertFile(inFile);
        case AppFileKind::kSiteSettings: return GlobalFilterManager::Import(inFile) == noErr;
        case AppFileKind::kBookmarks: return GlobalHotlist::Import(inFile);
        default: return OpenDocument(inFile);
    }
}
