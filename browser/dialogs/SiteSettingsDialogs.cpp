/*
 * Fills the site-settings dialogs from the caller's values, runs them modally and takes the panes'
 * contents back on OK. The editing dialogs share one path: open the window, set its panes, focus a
 * field and hand a callback to RunDialog, which passes it control messages while the loop runs and
 * OK at the end. Cancel does not reach the callback, so a cancelled dialog stores nothing. The two
 * page-rule dialogs write to the default configuration, and the image one to the global
 * preferences too, instead of handing values back. Install connects the object that answers the
 * filter manager's own questions.
 */
#include "browser/dialogs/SiteSettingsDialogs.h"

#include <algorithm>
#include <memory>
#include <string>

#include "browser/window/WindowTools.h"
#include "foundation/FileTools.h"
#include "foundation/settings/Preferences.h"
#include "foundation/settings/PrefsRecords.h"
#include "platform/views/LControl.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LMenu.h"
#include "platform/views/LStdPopupMenu.h"
#include "platform/views/LWindow.h"

namespace {

constexpr PaneIDT kNewerNote = 5, kNewNote = 4, kAddSwitchedOff = 3, kNameCaption = 10, kAuthorCaption = 11,
                  kWebCaption = 15, kMajorCaption = 13, kMinorCaption = 14;
// The comments by slot, as the archive tags them.
constexpr PaneIDT kCommentCaptions[4] = {18, 12, 19, 20};
constexpr MessageT msg_AddSwitchedOff = 3;

// Owns the installed interface; the filter manager is handed the bare pointer, so this must
// outlive its use there.
std::unique_ptr<SiteSettingsUI> sInstalled;

}  // namespace

bool SiteSettingsUI::ChooseExportFile(FSSpec& outFile) {
    // A Pascal string: 0x1C is 28, the number of characters in the prompt. The length byte needs a
    // literal of its own, because the E of "Export" is a hex digit and would be read as part of
    // the escape.
    const unsigned char prompt[] =
        "\x1C"
        "Export the configuration as:";
    const unsigned char name[] =
        "\x0D"
        "Settings.zip";
    return PutFile(prompt, name, &outFile, false);
}

SInt16 SiteSettingsUI::ConfirmImport(const ImportInfo& inInfo) {
    LWindow* window = WindowTools::Open(kSiteSettingsImportDialogID, nullptr);
    if (!window) return kCancel;
    // A newer archive shows its note and the button that adds it switched off; otherwise the other
    // note stands there and that button is hidden.
    WindowTools::SetVisible(window, kNewerNote, inInfo.newer);
    WindowTools::SetVisible(window, kAddSwitchedOff, inInfo.newer);
    WindowTools::SetVisible(window, kNewNote, !inInfo.newer);
    WindowTools::SetText(window, kNameCaption, inInfo.name);
    WindowTools::SetText(window, kAuthorCaption, inInfo.author);
    WindowTools::SetText(window, kWebCaption, inInfo.web);
    for (int slot = 0; slot < 4; ++slot) WindowTools::SetText(window, kCommentCaptions[slot], inInfo.comments[slot]);
    // The high byte is the major number and is shown signed, the low byte the minor one: 0x0203
    // shows 2 and 3, 0xFF05 shows -1 and 5.
    WindowTools::SetText(window, kMajorCaption, std::to_string(SInt8(inInfo.version >> 8)));
    WindowTools::SetText(window, kMinorCaption, std::to_string(inInfo.version & 0xFF));
    auto handler = WindowTools::StartDialog(window, nullptr);
    MessageT message = msg_Nothing;
    // This dialog has three endings, so it runs its own loop; RunDialog would treat message 3 as
    // an ordinary control and stay open.
    while (message != msg_OK && message != msg_Cancel && message != msg_AddSwitchedOff)
        message = WindowTools::DoDialog(*handler);
    WindowTools::EndDialog(std::move(handler));
    if (message == msg_OK) return kImportEnabled;
    return message == msg_AddSwitchedOff ? kImportDisabled : kCancel;
}

namespace {

enum : PaneIDT {
    kEditName = 10,
    kEditAuthor = 11,
    kEditComment1 = 12,
    kEditMajor = 13,
    kEditMinor = 14,
    kEditWeb = 15,
    kEditProtected = 16,
    kEditPriority = 17,
    kEditComment0 = 18,
    kEditComment2 = 19,
    kEditComment3 = 20,
    kPatternField = 10,
    kPickList = 5,
};
constexpr PaneIDT kEditComments[4] = {kEditComment0, kEditComment1, kEditComment2, kEditComment3};
constexpr size_t kPickListWidth = 50;

// Runs a started dialog until one of the endings; msg_Cancel when it cannot be made.
template <class OnMessage>
MessageT RunDialog(LWindow* inDialog, LCommander* inSuper, OnMessage&& inOnMessage) {
    auto handler = WindowTools::StartDialog(inDialog, inSuper);
    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel) {
        message = WindowTools::DoDialog(*handler);
        if (message != msg_Nothing && message != msg_OK && message != msg_Cancel) inOnMessage(message);
    }
    // OK is passed on after the loop but before EndDialog, because the callback still has to read
    // the panes. Cancel skips this call.
    if (message == msg_OK) inOnMessage(message);
    WindowTools::EndDialog(std::move(handler));
    return message;
}

// Reads leading digits and ignores what follows them, so "12b" gives 12. Text without a number, or
// one too large for an int, makes stoi throw and counts as 0.
int Number(const std::string& inText) {
    try {
        return std::stoi(inText);
    } catch (...) {
        return 0;
    }
}

// A pane that is missing or is no commander leaves the target where it was.
void Focus(LWindow* inDialog, PaneIDT inID) {
    if (auto* commander = dynamic_cast<LCommander*>(inDialog->FindPaneByID(inID))) LCommander::SwitchTarget(commander);
}

}  // namespace

MessageT FilterManagerConfigDialog(FilterConfigFields& ioFields, LCommander* inSuper) {
    LWindow* dialog = WindowTools::Open(kFilterConfigDialogID, inSuper);
    if (!dialog) return msg_Cancel;
    WindowTools::SetText(dialog, kEditName, ioFields.name);
    WindowTools::SetText(dialog, kEditAuthor, ioFields.author);
    WindowTools::SetText(dialog, kEditWeb, ioFields.web);
    for (int slot = 0; slot < 4; ++slot) WindowTools::SetText(dialog, kEditComments[slot], ioFields.comments[slot]);
    WindowTools::SetText(dialog, kEditMajor, std::to_string(SInt8(ioFields.version >> 8)));
    WindowTools::SetText(dialog, kEditMinor, std::to_string(ioFields.version & 0xFF));
    // Pop-up items count from 1 and priorities from 0, so priority 1 selects item 2.
    WindowTools::SetValue(dialog, kEditPriority, SInt32(ioFields.priority) + 1);
    WindowTools::SetValue(dialog, kEditProtected, ioFields.flags & 1);
    Focus(dialog, kEditName);
    // The callback captures ioFields and the dialog by reference; that holds because RunDialog
    // calls it before returning and does not keep it.
    return RunDialog(dialog, inSuper, [&](MessageT inMessage) {
        if (inMessage != msg_OK) return;
        ioFields.name = WindowTools::GetText(dialog, kEditName);
        ioFields.author = WindowTools::GetText(dialog, kEditAuthor);
        ioFields.web = WindowTools::GetText(dialog, kEditWeb);
        for (int slot = 0; slot < 4; ++slot)
            ioFields.comments[slot] = WindowTools::GetText(dialog, kEditComments[slot]);
        // The value is raised to at least 1 before the subtraction: a pop-up with nothing chosen
        // (0) would otherwise give -1, which is 255 as a UInt8.
        ioFields.priority = UInt8(std::max<SInt32>(1, WindowTools::GetValue(dialog, kEditPriority)) - 1);
        // With flags 0x37 and the box off, 0xF0 keeps 0x30 and the low four bits end as 0; with
        // the box on the result is 0x31.
        ioFields.flags = UInt8((ioFields.flags & 0xF0) | (WindowTools::GetValue(dialog, kEditProtected) != 0 ? 1 : 0));
        // Both numbers are cut to a byte before they are joined, so that a large minor number
        // cannot spill into the major one: 1 and 5 give 0x0105, while a minor of 300 is stored as
        // 44. A major of -1 becomes 0xFF and shows as -1 again.
        ioFields.version = UInt16(((Number(WindowTools::GetText(dialog, kEditMajor)) & 0xFF) << 8) |
                                  (Number(WindowTools::GetText(dialog, kEditMinor)) & 0xFF));
    });
}

std::string FilterPickListText(const std::string& inPattern) {
    std::string text = inPattern.substr(0, 255);
    // The space goes in before the length is checked and counts towards it: a 50-byte pattern that
    // starts with "-" grows to 51 and is shortened to its first 49 bytes and the ellipsis.
    if (!text.empty() && text[0] == '-') text.insert(0, " ");
    if (text.size() > kPickListWidth) text = text.substr(0, kPickListWidth - 1) + "\u2026";
    return text;
}

MessageT FilterManagerURLDialog(std::string& ioPattern, const std::vector<std::string>* inInUse, LCommander* inSuper) {
    LWindow* dialog = WindowTools::Open(kFilterURLDialogID, inSuper);
    if (!dialog) return msg_Cancel;
    WindowTools::SetText(dialog, kPatternField, ioPattern);
    if (auto* pick = dynamic_cast<LStdPopupMenu*>(dialog->FindPaneByID(kPickList))) {
        if (LMenu* menu = pick->GetMacMenu()) {
            while (menu->CountItems() > 0) menu->RemoveItem(menu->CountItems());
            if (inInUse)
                for (const std::string& pattern : *inInUse) {
                    SMenuItem item;
                    item.text = FilterPickListText(pattern);
                    // Inserting after the current last item keeps the menu in the order of
                    // inInUse, which the callback relies on: item n stands for element n - 1.
                    menu->InsertItem(item, menu->CountItems());
                }
            pick->MenuChanged();
        }
        // Broadcasting is off while the value is set up, so that this does not count as a choice
        // by the user. The minimum is lowered first to bring 0 into the control's range.
        pick->StopBroadcasting();
        pick->SetMinValue(0);
        pick->SetValue(0);  // no item marked, so that the first one can be chosen too
        pick->StartBroadcasting();
    }
    Focus(dialog, kPatternField);
    return RunDialog(dialog, inSuper, [&](MessageT inMessage) {
        if (inMessage == kPickList) {
            const SInt32 chosen = WindowTools::GetValue(dialog, kPickList);
            // The pattern comes from the list, not from the menu, whose text may be shortened or
            // have a space added. Item 3 copies element 2; a value of 0 means that nothing is
            // chosen and is passed over.
            if (inInUse && chosen >= 1 && size_t(chosen) <= inInUse->size())
                WindowTools::SetText(dialog, kPatternField, (*inInUse)[size_t(chosen - 1)]);
        } else if (inMessage == msg_OK) {
            ioPattern = WindowTools::GetText(dialog, kPatternField);
        }
    });
}

namespace {

constexpr PaneIDT kRuleShow = 8, kRuleHide = 9, kRuleWidth = 10, kRuleHeight = 11;

// Turns on the button that matches, with any nonzero inAllow meaning show. The dialogs read back
// kRuleShow alone, so the value they return is 1 or 0.
void SetAllow(LWindow* inDialog, UInt8 inAllow) { WindowTools::SetValue(inDialog, inAllow ? kRuleShow : kRuleHide, 1); }

}  // namespace

MessageT FilterManagerRuleDialog(std::string& ioPattern, UInt8& ioAllow, LCommander* inSuper) {
    LWindow* dialog = WindowTools::Open(kFilterRuleDialogID, inSuper);
    if (!dialog) return msg_Cancel;
    WindowTools::SetText(dialog, kPatternField, ioPattern);
    SetAllow(dialog, ioAllow);
    Focus(dialog, kPatternField);
    return RunDialog(dialog, inSuper, [&](MessageT inMessage) {
        if (inMessage != msg_OK) return;
        ioPattern = WindowTools::GetText(dialog, kPatternField);
        ioAllow = WindowTools::GetValue(dialog, kRuleShow) != 0 ? 1 : 0;
    });
}

MessageT FilterManagerSizeDialog(SInt16& ioWidth, SInt16& ioHeight, UInt8& ioAllow, LCommander* inSuper) {
    LWindow* dialog = WindowTools::Open(kFilterSizeDialogID, inSuper);
    if (!dialog) return msg_Cancel;
    WindowTools::SetText(dialog, kRuleWidth, std::to_string(ioWidth));
    WindowTools::SetText(dialog, kRuleHeight, std::to_string(ioHeight));
    SetAllow(dialog, ioAllow);
    Focus(dialog, kRuleWidth);
    return RunDialog(dialog, inSuper, [&](MessageT inMessage) {
        if (inMessage != msg_OK) return;
        // A field without a number gives 0, through Number.
        ioWidth = SInt16(Number(WindowTools::GetText(dialog, kRuleWidth)));
        ioHeight = SInt16(Number(WindowTools::GetText(dialog, kRuleHeight)));
        ioAllow = WindowTools::GetValue(dialog, kRuleShow) != 0 ? 1 : 0;
    });
}

namespace {

// The script rule dialog's check boxes (10 the master switch) and the switches they show.
UInt8* ScriptSwitch(PrefsScript& ioRecord, PaneIDT inBox) {
    // NewScriptRuleDialog walks boxes 10 to 23 and dereferences the result unchecked, so every id
    // in that range needs a case here.
    switch (inBox) {
        case 10: return &ioRecord.mRunScripts;
        case 11: return &ioRecord.mOpenPopups;
        case 12: return &ioRecord.mOpenWindows;
        case 13: return &ioRecord.mMoveWindows;
        case 14: return &ioRecord.mFocusWindows;
        case 15: return &ioRecord.mReadReferrer;
        case 16: return &ioRecord.mSetCookies;
        case 17: return &ioRecord.mReadCookies;
        case 18: return &ioRecord.mHistory;
        case 19: return &ioRecord.mHideToolbars;
        case 20: return &ioRecord.mSetStatus;
        case 21: return &ioRecord.mEngineFlag0;
        case 22: return &ioRecord.mEngineFlag1;
        case 23: return &ioRecord.mContextMenuHandler;
        default: return nullptr;
    }
}

// The image rule dialog's check boxes (8 to 16) and the global rule-kind switches: by address
// for images, frames, plug-ins and Java; by name; by size for the same four.
UInt8* ImageRuleSwitch(PrefsEmbed& ioRecord, PaneIDT inBox) {
    // The array is local, but its elements point into ioRecord, so the pointer returned stays good
    // as long as the record does. The order must match the boxes: box 12 is index 4,
    // mNameRulesImages.
    UInt8* switches[] = {&ioRecord.mURLRulesImages,  &ioRecord.mURLRulesFrames,   &ioRecord.mURLRulesPlugins,
                         &ioRecord.mURLRulesJava,    &ioRecord.mNameRulesImages,  &ioRecord.mSizeRulesImages,
                         &ioRecord.mSizeRulesFrames, &ioRecord.mSizeRulesPlugins, &ioRecord.mSizeRulesJava};
    return inBox >= 8 && inBox <= 16 ? switches[inBox - 8] : nullptr;
}

constexpr PaneIDT kRuleAddress = 3, kScriptMaster = 10, kImageURL = 4, kImageName = 5, kImageWidth = 6,
                  kImageHeight = 7, kImageShow = 17, kImageHide = 18;
// A new rule's pattern kind for the default configuration, as the page's own rules make them.
constexpr UInt8 kPageRuleKind = 1;

}  // namespace

MessageT NewScriptRuleDialog(const std::string& inPageURL, LCommander* inSuper) {
    LWindow* dialog = WindowTools::Open(kNewScriptRuleDialogID, inSuper);
    if (!dialog) return msg_Cancel;
    // A copy: the boxes are written into it on OK, and the global record stays untouched.
    PrefsScript record = Preferences::sScript;
    WindowTools::SetText(dialog, kRuleAddress, inPageURL.substr(0, 255));
    for (PaneIDT box = 10; box <= 23; ++box)
        WindowTools::SetValue(dialog, box, *ScriptSwitch(record, box) != 0 ? 1 : 0);
    // The permissions follow the master switch; the engine's own switches do not.
    const auto follow = [dialog] {
        // Reads the box rather than the record, which does not change until OK.
        const bool on = WindowTools::GetValue(dialog, kScriptMaster) != 0;
        for (PaneIDT box = 11; box <= 20; ++box) WindowTools::SetEnabled(dialog, box, on);
    };
    follow();
    Focus(dialog, kRuleAddress);
    return RunDialog(dialog, inSuper, [&](MessageT inMessage) {
        // The master box reports with its pane id as the message, so each click on it brings the
        // other boxes in step.
        if (inMessage == kScriptMaster) follow();
        if (inMessage != msg_OK) return;
        const std::string pattern = WindowTools::GetText(dialog, kRuleAddress);
        // Disabled boxes are stored with the marks they show; switching the master off does not
        // clear the permissions under it.
        for (PaneIDT box = 10; box <= 23; ++box)
            *ScriptSwitch(record, box) = WindowTools::GetValue(dialog, box) != 0 ? 1 : 0;
        // With an empty pattern there is no page to attach the rule to, so nothing is added,
        // though the dialog still returns OK.
        if (!pattern.empty()) (void)GlobalFilterManager::AddToDefaultConfig(pattern.c_str(), record, kPageRuleKind);
    });
}

MessageT NewImageRuleDialog(const std::string& inPageURL, SInt16 inWidth, SInt16 inHeight,
                            const std::string& inImageURL, const std::string& inImageName, LCommander* inSuper) {
    LWindow* dialog = WindowTools::Open(kNewImageRuleDialogID, inSuper);
    if (!dialog) return msg_Cancel;
    WindowTools::SetText(dialog, kImageWidth, std::to_string(inWidth));
    WindowTools::SetText(dialog, kImageHeight, std::to_string(inHeight));
    WindowTools::SetText(dialog, kRuleAddress, inPageURL.substr(0, 255));
    WindowTools::SetText(dialog, kImageURL, inImageURL.substr(0, 255));
    WindowTools::SetText(dialog, kImageName, inImageName.substr(0, 255));
    // sFilterShowObject counts the other way round from its name: 0 selects show and 1 hide.
    WindowTools::SetValue(dialog, Preferences::sFilterShowObject == 0 ? kImageShow : kImageHide, 1);
    for (PaneIDT box = 8; box <= 16; ++box)
        WindowTools::SetValue(dialog, box, *ImageRuleSwitch(Preferences::sEmbed, box) != 0 ? 1 : 0);
    Focus(dialog, kRuleAddress);
    return RunDialog(dialog, inSuper, [&](MessageT inMessage) {
        if (inMessage != msg_OK) return;
        const std::string pattern = WindowTools::GetText(dialog, kRuleAddress);
        const std::string imageURL = WindowTools::GetText(dialog, kImageURL);
        const std::string imageName = WindowTools::GetText(dialog, kImageName);
        const bool show = WindowTools::GetValue(dialog, kImageShow) != 0;
        Preferences::sFilterShowObject = show ? 0 : 1;
        // A reference, not a copy: the boxes go straight into the global settings, and do so even
        // when the empty pattern below ends the work before a rule is added.
        PrefsEmbed& global = Preferences::sEmbed;
        for (PaneIDT box = 8; box <= 16; ++box)
            *ImageRuleSwitch(global, box) = WindowTools::GetValue(dialog, box) != 0 ? 1 : 0;
        if (pattern.empty()) return;
        bool changed = false;
        // The rule's allow value is the opposite of the one stored in sFilterShowObject: showing
        // is 1 here and 0 there.
        const UInt8 allow = show ? 1 : 0;
        // One call covers the four address kinds, and it gets the switches along with the pattern.
        // The 0 before the text goes with an address, the 1 in the next call with an image name.
        if (global.mURLRulesImages || global.mURLRulesFrames || global.mURLRulesPlugins || global.mURLRulesJava)
            changed |= GlobalFilterManager::AddToDefaultConfig(pattern.c_str(), 1, 0, imageURL.c_str(), allow, global,
                                                               kPageRuleKind);
        // Using |= on separate statements runs each call whatever the earlier ones returned; a
        // chain of || would stop at the first rule added.
        if (global.mNameRulesImages)
            changed |= GlobalFilterManager::AddToDefaultConfig(pattern.c_str(), 1, 1, imageName.c_str(), allow, global,
                                                               kPageRuleKind);
        if (global.mSizeRulesImages || global.mSizeRulesFrames || global.mSizeRulesPlugins || global.mSizeRulesJava)
            changed |= GlobalFilterManager::AddToDefaultConfig(pattern.c_str(), 1, inWidth, inHeight, allow, global,
                                                               kPageRuleKind);
        // Called once after the last rule, and not at all when none was added.
        if (changed) (void)GlobalFilterManager::Close();
    });
}

bool FilterConfirmUnprotect(bool inPublisher, LCommander* inSuper) {
    return WindowTools::DoDialog(inPublisher ? kFilterPublisherAlertID : kFilterUnprotectAlertID, inSuper) == msg_OK;
}

void SiteSettingsUI::UpdateWindow() {
    // When the site-settings window is not open there is nothing to refresh.
    if (LWindow* window = WindowTools::FindWindowByID(kFilterWindowViewID))
        window->ProcessCommand(kFilterWindowUpdate, nullptr);
}

void SiteSettingsUI::Install(bool inOn) {
    if (inOn) {
        // Installing twice keeps the object already made, so a pointer handed out earlier stays
        // valid.
        if (!sInstalled) sInstalled = std::make_unique<SiteSettingsUI>();
        GlobalFilterManager::SetUI(sInstalled.get());
    } else {
        // The manager must let go of the pointer before the object is destroyed.
        GlobalFilterManager::SetUI(nullptr);
        sInstalled.reset();
    }
}
