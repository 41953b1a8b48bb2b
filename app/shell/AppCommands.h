#pragma once

// The commands the application answers when no window, field or page took them: what each
// does and when its menu item is enabled and check-marked. One row per number or range; the
// application walks the rows (CPPStarterApp::ObeyCommand and FindCommandStatus), and numbers
// without a row go to the framework (a menu item no one answers stays disabled). A row may
// answer disabled where its command has nothing to act on.

#include <vector>

#include "platform/toolbox/Types.h"

class CPPStarterApp;

enum : CommandT {
    cmd_AppNew = 2,
    cmd_AppQuit = 10,
    cmd_AppFocusLocation = 1000,
    cmd_AppViewSource = 1001,
    cmd_AppNewMessage = 1002,
    cmd_AppOffline = 1003,
    cmd_AppDownloadAddress = 1005,
    cmd_AppSendPage = 1008,
    cmd_AppDownloadURLText = 1055,  // the parameter: the URL text
    cmd_AppImport = 1006,
    cmd_AppPageSetup = 8,
    cmd_AppPrintPreview = 1007,
    cmd_AppPrefetch = 1009,
    cmd_AppNewTab = 1010,
    cmd_AppSaveAllWindows = 1020,
    cmd_AppSaveSession = 1021,
    cmd_AppFind = 2000,
    cmd_AppFindAgain = 2001,
    cmd_AppPreferences = 2002,
    cmd_AppShowErrors = 2003,
    cmd_AppHome = 3000,
    cmd_AppSearch = 3001,
    cmd_AppShowHistory = 3002,
    cmd_AppExportHistory = 3007,
    cmd_AppBookmarkPage = 4000,
    cmd_AppShowBookmarks = 4001,
    cmd_AppCheckBookmarks = 4005,
    cmd_AppStopBookmarkChecks = 4008,
    cmd_AppBookmarkPageAsked = 4009,
    cmd_AppBookmarkAllTabs = 4010,
    cmd_AppImportBookmarks = 4011,
    cmd_AppNavigationToolbar = 5000,
    cmd_AppLocationToolbar = 5001,
    cmd_AppShowImages = 5004,
    cmd_AppSiteSettings = 5005,
    cmd_AppLoadImages = 5007,
    cmd_AppScriptConsole = 5008,
    cmd_AppWatchFiles = 5009,
    cmd_AppStartAnimations = 5010,
    cmd_AppStopAnimations = 5011,
    cmd_AppFavoritesToolbar = 5012,
    cmd_AppLinksToolbar = 5013,
    cmd_AppKioskMode = 5014,
    cmd_AppReadAloud = 5015,
    cmd_AppStopReading = 5016,
    cmd_AppRunScripts = 5019,
    cmd_AppScriptDebugger = 5020,
    cmd_AppShowCookies = 5021,
    cmd_AppShowSiteSettings = 5022,
    cmd_AppShowDownloads = 1004,
    cmd_AppShowFormData = 5028,
    cmd_AppShowCertificates = 5034,
    cmd_AppFillInForms = 5029,
    cmd_AppSaveForms = 5030,
    cmd_AppShowPageFiles = 5031,
    cmd_AppLinkList = 5018,
    cmd_AppCacheContents = 5032,
    cmd_AppSessionRecording = 5033,
    cmd_AppStatusBar = 5024,
    cmd_AppArrangeCascade = 6000,
    cmd_AppArrangeSideBySide = 6002,
    cmd_AppArrangeStacked = 6003,
    cmd_AppCycleWindows = 6004,
    cmd_AppMinimizeWindow = 6005,
    cmd_AppMinimizeAllWindows = 6006,
    cmd_AppCycleWindowsBack = 6007,
    cmd_AppDefaultStyleSheetFirst = 5100,
    cmd_AppDefaultStyleSheetLast = 5299,
    cmd_AppAlternateStyleSheetFirst = 5300,
    cmd_AppAlternateStyleSheetLast = 5499,
    cmd_AppTextSizeDialog = 9000,
    cmd_AppSmallerText = 9001,
    cmd_AppLargerText = 9002,
    cmd_AppStandardText = 9003,
    cmd_AppTextSizeFirst = 9004,  // size command - 9000, but for the colours and identities within
    cmd_AppTextSizeLast = 9249,
    cmd_AppToolbarColorFirst = 9101,
    cmd_AppToolbarColorLast = 9109,
    cmd_AppIdentityFirst = 9201,
    cmd_AppIdentityCustom = 9207,
    cmd_AppEncodingFirst = 9300,  // default text encoding command - 9300
    cmd_AppEncodingLast = 9379,
    cmd_AppHelpFirst = 9500,
    cmd_AppHelpPage = 9600,
    cmd_AppHelpStartPage = 9698,
    cmd_AppHelpNews = 9699,
    cmd_AppHelpMailSupport = 9700,
    cmd_AppHelpCheckUpdate = 9701,
    cmd_AppHelpProductPage = 9800,
    cmd_AppHelpLast = 9800,
    cmd_AppScriptsChanged = 9988,
    cmd_AppOpenBlock = 9992,
    cmd_AppOpenBlockText = 9993,
    cmd_AppOpenCURL = 9996,
    cmd_AppOpenText = 9997,
    cmd_AppOpenTextHere = 9998,
    cmd_AppWindowMenuFirst = 30001,
    cmd_AppWindowMenuLast = 39999,
};

// The parameter of 9992 (with a CURL) and 9993 (with URL text).
struct OpenURLBlock {
    const void* url;     // const CURL* for 9992, const char* for 9993
    const char* target;  // frame or window name, may be empty
    const void* file;    // const FSSpec* of a web archive, or null
};

struct AppCommandStatus {
    bool enabled = false;
    bool usesMark = false;
    UInt16 mark = 0;
};

struct AppCommandRow {
    CommandT first, last;
    void (*obey)(CPPStarterApp& inApp, CommandT inCommand, void* ioParam);
    // Null: the framework decides the status (the command is only posted by code).
    AppCommandStatus (*status)(CommandT inCommand);
};

// The row of a command; null when the application leaves it to the framework.
const AppCommandRow* FindAppCommand(CommandT inCommand);
