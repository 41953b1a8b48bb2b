/*
 * Gathers the separate list windows behind two calls: one has each kind register its view classes,
 * the other turns a command number into an open window. No state is kept here; the window classes
 * do the work.
 */
#include "userdata/listwindows/ListWindows.h"

#include "userdata/listwindows/CListWindow.h"
#include "userdata/listwindows/CertsManagerWindow.h"
#include "userdata/listwindows/CertsWindow.h"
#include "userdata/listwindows/CookieWindow.h"
#include "userdata/listwindows/DownloadWindow.h"
#include "userdata/listwindows/FormWindow.h"
#include "userdata/listwindows/ErrorWindow.h"
#include "userdata/listwindows/FilesWindow.h"
#include "userdata/listwindows/FilterWindow.h"
#include "userdata/listwindows/HistoryWindow.h"
#include "userdata/listwindows/HotlistWindow.h"

void RegisterListWindows() {
    RegisterListWindowClasses();
    RegisterHotlistWindowClasses();
    RegisterHistoryWindowClasses();
    RegisterCookieWindowClasses();
    RegisterDownloadWindowClasses();
    RegisterFormWindowClasses();
    RegisterErrorWindowClasses();
    RegisterFilesWindowClasses();
    RegisterFilterWindowClasses();
    RegisterCertsWindowClasses();
    RegisterCertsManagerWindowClasses();
}

// True means that a window came back. False covers both a command not listed here and a listed one
// whose Open gave null, so a caller cannot tell the two apart.
bool OpenListWindowForCommand(CommandT inCommand) {
    switch (inCommand) {
        case kShowBookmarks: return CListWindow::Open(kHotlistWindowID) != nullptr;
        case kShowHistory: return CListWindow::Open(kHistoryWindowID) != nullptr;
        case kShowCookies: return CListWindow::Open(kCookieWindowID) != nullptr;
        case kShowDownloads: return CListWindow::Open(kDownloadWindowID) != nullptr;
        // Form data and site settings go through their own class's Open, not the general one by
        // window ID.
        case kShowFormData: return CFormWindow::Open() != nullptr;
        case kShowSiteSettings: return CFilterWindow::Open() != nullptr;
        case kShowCertificates: return CListWindow::Open(kCertsManagerWindowID) != nullptr;
        default: return false;
    }
}
