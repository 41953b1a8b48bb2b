#include "browser/dialogs/SiteSettingsDialogs.h"

#include <memory>
#include <string>

#include "browser/window/WindowTools.h"
#include "foundation/FileTools.h"
#include "platform/views/LControl.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LWindow.h"

namespace {

constexpr PaneIDT kNewerNote = 5, kNewNote = 4, kAddSwitchedOff = 3, kNameCaption = 10, kAuthorCaption = 11,
                  kWebCaption = 15, kMajorCaption = 13, kMinorCaption = 14;
// The comments by slot, as the archive tags them.
constexpr PaneIDT kCommentCaptions[4] = {18, 12, 19, 20};
constexpr MessageT msg_AddSwitchedOff = 3;

std::unique_ptr<SiteSettingsUI> sInstalled;

}  // namespace

bool SiteSettingsUI::ChooseExportFile(FSSpec& outFile) {
    const unsigned char prompt[] = "\x1C" "Export the configuration as:";
    const unsigned char name[] = "\x0D" "Settings.zip";
    return PutFile(prompt, name, &outFile, false);
}

SInt16 SiteSettingsUI::ConfirmImport(const ImportInfo& inInfo) {
    LWindow* window = WindowTools::Open(kSiteSettingsImportDialogID, nullptr);
    if (!window) return kCancel;
    WindowTools::SetVisible(window, kNewerNote, inInfo.newer);
    WindowTools::SetVisible(window, kAddSwitchedOff, inInfo.newer);
    WindowTools::SetVisible(window, kNewNote, !inInfo.newer);
    WindowTools::SetText(window, kNameCaption, inInfo.name);
    WindowTools::SetText(window, kAuthorCaption, inInfo.author);
    WindowTools::SetText(window, kWebCaption, inInfo.web);
    for (int slot = 0; slot < 4; ++slot) WindowTools::SetText(window, kCommentCaptions[slot], inInfo.comments[slot]);
    WindowTools::SetText(window, kMajorCaption, std::to_string(SInt8(inInfo.version >> 8)));
    WindowTools::SetText(window, kMinorCaption, std::to_string(inInfo.version & 0xFF));
    auto handler = WindowTools::StartDialog(window, nullptr);
    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel && message != msg_AddSwitchedOff)
        message = WindowTools::DoDialog(*handler);
    WindowTools::EndDialog(std::move(handler));
    if (message == msg_OK) return kImportEnabled;
    return message == msg_AddSwitchedOff ? kImportDisabled : kCancel;
}

void SiteSettingsUI::Install(bool inOn) {
    if (inOn) {
        if (!sInstalled) sInstalled = std::make_unique<SiteSettingsUI>();
        GlobalFilterManager::SetUI(sInstalled.get());
    } else {
        GlobalFilterManager::SetUI(nullptr);
        sInstalled.reset();
    }
}
