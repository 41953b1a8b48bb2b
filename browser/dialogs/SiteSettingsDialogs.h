#pragma once

// The site settings' side of the interface: the dialog that shows a configuration archive's
// configuration (view 220, read-only) before it is imported, and the save dialog of an export.
// The application installs it while it runs (SiteSettingsUI::Install).

#include "prefs/GlobalFilterManager.h"

inline constexpr SInt16 kSiteSettingsImportDialogID = 220;

class SiteSettingsUI : public FilterManagerUI {
public:
    bool ChooseExportFile(FSSpec& outFile) override;
    // 900 imports (in place of an older version of it, when the archive's is newer), 3 adds it
    // switched off beside the one there is, 901 imports nothing.
    SInt16 ConfirmImport(const ImportInfo& inInfo) override;

    // Installs one while the program runs (false puts back the silent default).
    static void Install(bool inOn);
};
