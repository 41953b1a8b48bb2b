#pragma once

// The site settings' side of the interface: the dialog that shows a configuration archive's
// configuration (view 220, read-only) before it is imported, the save dialog of an export, and
// the dialogs of the site-settings window: a configuration's properties (217), a URL pattern
// with a pick list of the patterns in use (218), and the questions before a protected
// configuration is changed (222 for one protected by its publisher, 219 for the user's own),
// and the object rules of a pattern's image page (223 by address or name, 224 by size).
// The application installs the interface while it runs (SiteSettingsUI::Install).

#include <string>
#include <vector>

#include "prefs/GlobalFilterManager.h"

class LCommander;

inline constexpr SInt16 kSiteSettingsImportDialogID = 220;
inline constexpr SInt16 kFilterConfigDialogID = 217;
inline constexpr SInt16 kFilterURLDialogID = 218;
inline constexpr SInt16 kFilterUnprotectAlertID = 219;
inline constexpr SInt16 kFilterPublisherAlertID = 222;
inline constexpr SInt16 kFilterRuleDialogID = 223;
inline constexpr SInt16 kFilterSizeDialogID = 224;
inline constexpr SInt16 kFilterWindowViewID = 214;
// The command that tells the open site-settings window the store changed under it.
inline constexpr CommandT kFilterWindowUpdate = 11330;

// What the configuration dialog edits.
struct FilterConfigFields {
    std::string name, author, web, comments[4];  // comments by language slot
    UInt16 version = 0x0100;                     // high byte major, low byte minor
    UInt8 priority = 1;
    UInt8 flags = 0;  // bit 0 the user's protection
};

// The editable configuration dialog: OK (900) writes the fields back: the version from the
// major and minor fields, the priority from its pop-up, flags bits 1 to 3 cleared and bit 0
// from the check box. 901 (or a dialog that cannot be made) changes nothing.
MessageT FilterManagerConfigDialog(FilterConfigFields& ioFields, LCommander* inSuper);
// The pattern dialog: a choice in the pick list copies that pattern into the field; OK (900)
// writes the field back.
MessageT FilterManagerURLDialog(std::string& ioPattern, const std::vector<std::string>* inInUse, LCommander* inSuper);
// The pick list's text of a pattern: a leading "-" gets a space before it (a menu would take it
// for a line) and one longer than 50 characters ends in an ellipsis at the 50th.
std::string FilterPickListText(const std::string& inPattern);
// The object rule dialog (an object address or image name pattern) and the size rule dialog:
// OK (900) writes the pattern, or width and height, and whether such objects are shown back.
MessageT FilterManagerRuleDialog(std::string& ioPattern, UInt8& ioAllow, LCommander* inSuper);
MessageT FilterManagerSizeDialog(SInt16& ioWidth, SInt16& ioHeight, UInt8& ioAllow, LCommander* inSuper);
// Asks before a protected configuration is changed: true to go on.
bool FilterConfirmUnprotect(bool inPublisher, LCommander* inSuper);

// The page's context menu shortcuts into the default configuration. The script rule dialog
// (205) shows a copy of the global script switches for the page's address; OK stores them as
// the script settings of the pattern typed (the global ones stay). The image rule dialog (173)
// shows the page's address, the image's address, name and size, the global rule-kind
// switches and whether such images are shown; OK stores the switches and the choice in the
// global settings and adds a rule by address, by name and by size, each where its kinds are on.
inline constexpr SInt16 kNewScriptRuleDialogID = 205;
inline constexpr SInt16 kNewImageRuleDialogID = 173;
MessageT NewScriptRuleDialog(const std::string& inPageURL, LCommander* inSuper);
MessageT NewImageRuleDialog(const std::string& inPageURL, SInt16 inWidth, SInt16 inHeight,
                            const std::string& inImageURL, const std::string& inImageName, LCommander* inSuper);

class SiteSettingsUI : public FilterManagerUI {
public:
    bool ChooseExportFile(FSSpec& outFile) override;
    // 900 imports (in place of an older version of it, when the archive's is newer), 3 adds it
    // switched off beside the one there is, 901 imports nothing.
    SInt16 ConfirmImport(const ImportInfo& inInfo) override;
    // The open site-settings window shows the store again.
    void UpdateWindow() override;

    // Installs one while the program runs (false puts back the silent default).
    static void Install(bool inOn);
};
