// The prompts that pages, scripts, the network and the update check raise while the user
// browses. Each follows one pattern: open the dialog by its view id (the kiosk variant in
// kiosk mode), fill its panes, run its loop to an ending message, read the panes back.

#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>

#include "browser/dialogs/Dialog.h"
#include "browser/dialogs/KioskDialogs.h"
#include "browser/dialogs/RunningDialog.h"
#include "browser/fields/CEditField.h"
#include "platform/toolbox/Events.h"
#include "browser/window/WindowTools.h"
#include "foundation/DateTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/StringTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LCaption.h"
#include "platform/views/LControl.h"
#include "platform/views/UCursor.h"
#include "platform/views/LDialogBox.h"
#include "platform/views/LEditField.h"

namespace {

// Puts questions and notices to the user in modal dialogs and hands back the ending message;
// functions that build a RunningDialog and return a message answer msg_Cancel when it cannot be
// opened. Text passes between the callers' Pascal strings and the panes through FromPString and
// PStrCopy, while lasting choices live in Preferences, which several dialogs read when filling and
// write after their loop. Where Notify::AttentionWhenSuspended is used, it must run before the
// RunningDialog is built. The on-screen keyboard also feeds key events to its own edit field and
// keeps a busy flag against being entered twice.
constexpr SInt16 kSessionCookieText = 17;
constexpr SInt16 kScriptTitleBefore = 70;
constexpr SInt16 kScriptTitleAfter = 71;

bool InKiosk() { return GetOnlineToolsHost().IsKioskMode(); }

std::string Indexed(SInt16 inList, SInt16 inIndex) {
    std::string text;
    GetIndexedString(inList, inIndex, text);
    return text;
}

// At most inCount characters of UTF-8 text, never cut inside a character.
std::string CutCharacters(std::string_view inText, size_t inCount) {
    size_t characters = 0;
    for (size_t i = 0; i < inText.size(); ++i) {
        // Continuation bytes are not counted, so the cut falls on the first byte of the character
        // after the last one kept. "aéb" cut to 2 stops at byte 3 and gives "aé".
        if ((static_cast<unsigned char>(inText[i]) & 0xC0) == 0x80) continue;
        if (characters++ == inCount) return std::string(inText.substr(0, i));
    }
    return std::string(inText);
}

std::string FromPString(const unsigned char* inText) {
    return std::string(reinterpret_cast<const char*>(inText + 1), inText[0]);
}

// The template's first marker replaced by inFirst, every later marker removed.
std::string ReplaceMarker(std::string_view inTemplate, char inMarker, std::string_view inFirst) {
    // The template "No @ at @" with "x" becomes "No x at ". The inserted text is not scanned
    // again, so a marker character inside an address survives.
    std::string out;
    bool replaced = false;
    for (char c : inTemplate) {
        if (c != inMarker) {
            out += c;
        } else if (!replaced) {
            out += inFirst;
            replaced = true;
        }
    }
    return out;
}

// Title and message of the script alert and prompt: the host between two interface texts,
// the message cut to 255 characters, line feeds shown as line breaks.
void FillScriptTexts(LWindow* inWindow, const char* inHost, const char* inMessage) {
    WindowTools::SetText(inWindow, 10,
                         Indexed(kInterfaceStrings, kScriptTitleBefore) + (inHost ? inHost : "") +
                             Indexed(kInterfaceStrings, kScriptTitleAfter));
    // Cut before the line feeds are changed; the change swaps one byte for one byte, so the length
    // stays the same.
    std::string message = CutCharacters(inMessage ? inMessage : "", 255);
    for (char& c : message)
        if (c == '\n') c = '\r';
    WindowTools::SetText(inWindow, 2, message);
}

// Cookie acceptance modes by the position of the dialog's first radio group.
constexpr UInt8 kModeOfPosition[] = {2, 4, 1, 3, 5};
// Runs parallel to kModeOfPosition: position 2 is pane 11 and mode 1. A change in the order of one
// array needs the same change in the other and in PositionOfMode.
constexpr PaneIDT kModePanes[] = {8, 10, 11, 9, 15};

// The inverse of kModeOfPosition. Mode 2 and unknown values both give position 0, so the result
// can index kModePanes without a check.
SInt32 PositionOfMode(UInt8 inMode) {
    switch (inMode) {
        case 4: return 1;
        case 1: return 2;
        case 3: return 3;
        case 5: return 4;
        default: return 0;
    }
}

// With no button set the answer is 0, which stands for mode 2, so the result is a valid index into
// kModeOfPosition.
SInt32 ModeRadioPosition(LWindow* inWindow) {
    for (SInt32 i = 0; i < 5; ++i)
        if (WindowTools::GetValue(inWindow, kModePanes[i]) != 0) return i;
    return 0;
}

// Panes 12 to 14 apply only while the first mode button (mode 2) is chosen; the caller must run
// this again whenever the mode buttons may have changed.
void EnableSiteChoice(LWindow* inWindow) {
    const bool askMode = ModeRadioPosition(inWindow) == 0;
    for (PaneIDT id = 12; id <= 14; ++id) WindowTools::SetEnabled(inWindow, id, askMode);
}

// An expiry of 0 marks a session cookie. In mode 5 the session text comes first and the cookie's
// own date follows in parentheses. The stored mode decides, so picking another mode in the open
// dialog does not change the text.
std::string ExpiryText(SInt64 inExpires) {
    if (inExpires == 0) return Indexed(kInterfaceStrings, kSessionCookieText);
    Str255 date{};
    DateTimeString(inExpires, date, false);
    if (Preferences::sCookies.mAcceptMode == 5)
        return Indexed(kInterfaceStrings, kSessionCookieText) + " (" + FromPString(date) + ")";
    return FromPString(date);
}

}  // namespace

MessageT Dialog::NetError(SInt16 inCode, const char* inURL, LCommander* inSuper) {
    // Code 0 is no error. While either error dialog is open further errors are dropped, so a page
    // with many failures does not pile up dialogs.
    if (inCode == 0 || WindowTools::FindWindowByID(174) || WindowTools::FindWindowByID(186)) return msg_Cancel;
    Notify::AttentionWhenSuspended();  // judged before the dialog itself is the active window
    RunningDialog dialog(InKiosk() ? 186 : 174, inSuper);
    if (!dialog) return msg_Cancel;
    const std::string url = CutCharacters(inURL ? inURL : "", 160);
    WindowTools::SetText(dialog.Window(), 2, ReplaceMarker(Indexed(kNetErrorStrings, inCode), '@', url));
    dialog.Start(inSuper);
    // The ending message is not used: once the dialog has been shown the answer is msg_OK.
    dialog.Run();
    return msg_OK;
}

// The number takes the place of the marker in the error text. The temporary string lives until the
// call has returned, so its pointer stays valid throughout the dialog.
MessageT Dialog::NetError(SInt16 inCode, long inNumber, LCommander* inSuper) {
    return NetError(inCode, std::to_string(inNumber).c_str(), inSuper);
}

MessageT Dialog::ScriptAlert(bool inConfirm, const char* inHost, const char* inMessage, LCommander* inSuper) {
    Notify::AttentionWhenSuspended();  // judged before the dialog itself is the active window
    RunningDialog dialog(InKiosk() ? 198 : 197, inSuper);
    if (!dialog) return msg_Cancel;
    FillScriptTexts(dialog.Window(), inHost, inMessage);
    // Pane 3 is shown only for a confirm. An alert has one way to end, which is why Escape is
    // redirected below.
    WindowTools::SetVisible(dialog.Window(), 3, inConfirm);
    if (!inConfirm) dialog.SetCancelButton(1);  // Escape ends an alert as OK does
    dialog.Start(inSuper);
    return dialog.Run();
}

// ioAnswer supplies the proposed answer and is overwritten only on OK; after Cancel it still holds
// the proposal.
MessageT Dialog::ScriptPrompt(const char* inHost, const char* inMessage, Str255 ioAnswer, LCommander* inSuper) {
    Notify::AttentionWhenSuspended();  // judged before the dialog itself is the active window
    RunningDialog dialog(InKiosk() ? 200 : 199, inSuper);
    if (!dialog) return msg_Cancel;
    FillScriptTexts(dialog.Window(), inHost, inMessage);
    WindowTools::SetText(dialog.Window(), 4, FromPString(ioAnswer));
    dialog.Start(inSuper);
    dialog.Focus(4);
    const MessageT message = dialog.Run();
    if (message == msg_OK) PStrCopy(ioAnswer, WindowTools::GetText(dialog.Window(), 4).c_str());
    return message;
}

MessageT Dialog::ScriptCloseWindow(Str255 ioName, LCommander* inSuper) {
    const std::string name = CutCharacters(FromPString(ioName), 35);
    // The shortened name goes back to the caller before the dialog opens, so ioName is cut to 35
    // characters whatever the answer is.
    PStrCopy(ioName, name.c_str());
    Notify::AttentionWhenSuspended();  // judged before the dialog itself is the active window
    RunningDialog dialog(203, inSuper);
    if (!dialog) return msg_Cancel;
    // The pane's own text is the template: its first "$" becomes the name.
    WindowTools::SetText(dialog.Window(), 2, ReplaceMarker(WindowTools::GetText(dialog.Window(), 2), '$', name));
    dialog.Start(inSuper);
    return dialog.Run();
}

MessageT Dialog::ScriptAbort(LCommander* inSuper) {
    Notify::AttentionWhenSuspended();  // judged before the dialog itself is the active window
    RunningDialog dialog(231, inSuper);
    if (!dialog) return msg_Cancel;
    // Only the first caption among the window's direct panes gets the timeout; the loop stops
    // there and leaves later captions as they are.
    for (LPane* pane : dialog.Window()->GetSubPanes()) {
        if (auto* caption = dynamic_cast<LCaption*>(pane)) {
            caption->SetDescriptor(
                ReplaceMarker(caption->GetDescriptor(), '@', std::to_string(Preferences::sJScriptTimeout)));
            break;
        }
    }
    dialog.Start(inSuper);
    return dialog.Run(true);
}

MessageT Dialog::OfflineMode(LCommander* inSuper) {
    if (InKiosk()) {
        // With this setting the kiosk visitor gets only dialog 202 and the answer is msg_Cancel,
        // so GoOffline is not reached.
        if (Preferences::sKioskOffline != 0) {
            WindowTools::DoDialog(202, inSuper);
            return msg_Cancel;
        }
        Preferences::sOfflineSetting = 0;
        const MessageT message = WindowTools::DoDialog(183, inSuper);
        if (message == msg_OK) Preferences::GoOffline(false);
        return message;
    }
    if (WindowTools::FindWindowByID(138)) return msg_Cancel;
    Notify::AttentionWhenSuspended();  // judged before the dialog itself is the active window
    RunningDialog dialog(138, inSuper);
    if (!dialog) return msg_Cancel;
    WindowTools::SetRadioGroup(dialog.Window(), 3, 2, Preferences::sOfflineSetting);
    dialog.Start(inSuper);
    const MessageT message = dialog.Run();
    const SInt32 position = WindowTools::GetRadioGroup(dialog.Window(), 3, 2);
    // The chosen button is kept even when the dialog was cancelled. No button at all is stored as
    // 0.
    Preferences::sOfflineSetting = UInt8(position < 0 ? 0 : position);
    // Tests the position read from the panes, not the stored value: with no button set it is -1,
    // and GoOffline is not called although 0 was stored.
    if (message == msg_OK && position == 0) Preferences::GoOffline(false);
    (void)Preferences::Save();
    return message;
}

// The three results are written only on OK, so on Cancel they keep what the caller put there. The
// state of the save box is remembered in Preferences as the next dialog's starting value, but the
// settings are not saved here.
MessageT Dialog::Authenticate(const char* inURL, const char* inRealm, Str255 outUser, Str255 outPassword, bool& outSave,
                              LCommander* inSuper) {
    Notify::AttentionWhenSuspended();  // judged before the dialog itself is the active window
    RunningDialog dialog(InKiosk() ? 190 : 159, inSuper);
    if (!dialog) return msg_Cancel;
    LWindow* window = dialog.Window();
    WindowTools::SetValue(window, 7, Preferences::sInternetAuthSave != 0 ? 1 : 0);
    WindowTools::SetText(window, 3, inURL ? inURL : "");
    WindowTools::SetText(window, 4, inRealm ? inRealm : "");
    dialog.Start(inSuper);
    dialog.Focus(5);
    const MessageT message = dialog.Run();
    if (message == msg_OK) {
        PStrCopy(outUser, WindowTools::GetText(window, 5).c_str());
        PStrCopy(outPassword, WindowTools::GetText(window, 6).c_str());
        outSave = WindowTools::GetValue(window, 7) != 0;
        Preferences::sInternetAuthSave = outSave ? 1 : 0;
    }
    return message;
}

MessageT KioskDialogs::DoKioskEnter(Str255 ioPassword, LCommander* inSuper) {
    RunningDialog dialog(180, inSuper);
    if (!dialog) return msg_Cancel;
    LWindow* window = dialog.Window();
    dialog.SetDefaultButton(0);  // Return does not end it
    // A copy, because the loop below overwrites ioPassword after every message.
    const std::string given = FromPString(ioPassword);
    WindowTools::SetText(window, 3, given);
    WindowTools::SetText(window, 4, given);
    dialog.Start(inSuper);
    dialog.Focus(3);
    // Both fields start with the same text, so the loop begins with OK enabled and touches the
    // button only when the comparison changes.
    bool same = true;
    WindowTools::SetEnabled(window, 1, true);
    for (;;) {
        const MessageT message = dialog.Next();
        const std::string first = WindowTools::GetText(window, 3);
        PStrCopy(ioPassword, first.c_str());
        // OK only while both fields hold the same text.
        const bool nowSame = first == WindowTools::GetText(window, 4);
        if (nowSame != same) WindowTools::SetEnabled(window, 1, nowSame);
        same = nowSame;
        // OK is tested against the fields once more, so an OK message that arrives while they
        // differ does not end the dialog.
        if (message == msg_Cancel || (message == msg_OK && same)) {
            PStrCopy(ioPassword, WindowTools::GetText(window, 3).c_str());
            return message;
        }
    }
}

MessageT KioskDialogs::DoKioskLeave(Str255 outPassword, LCommander* inSuper) {
    RunningDialog dialog(181, inSuper);
    if (!dialog) return msg_Cancel;
    dialog.Start(inSuper);
    dialog.Focus(3);
    // Kiosk mode may have hidden the pointer; the dialog needs it, the kiosk hides it again.
    UCursor::Show();
    // Other messages are ignored until one of the three endings arrives. This single way out
    // ensures that the pointer shown above is hidden again below if the setting asks for it.
    MessageT message = 0;
    while (message != msg_OK && message != msg_Cancel && message != 10) message = dialog.Next();
    if (message != msg_Cancel) PStrCopy(outPassword, WindowTools::GetText(dialog.Window(), 3).c_str());
    if (Preferences::sKioskHideMouse) UCursor::Hide();
    return message;
}

namespace {
// Set while a keyboard dialog runs its loop, since events handled there can lead back to Keyboard.
// It is raised only after the early returns, so a new return added between raising and clearing it
// would have to clear it first.
bool sKeyboardBusy = false;
}  // namespace

bool KioskDialogs::Keyboard(Str255 ioText, LEditField* inField) {
    if (sKeyboardBusy) return false;
    // The callers pass no commander, so the one on top at this moment becomes the dialog's super
    // commander.
    LCommander* super = LCommander::GetTopCommander();
    RunningDialog dialog(172, super);
    if (!dialog) return false;
    LWindow* window = dialog.Window();
    auto* edit = dynamic_cast<LEditField*>(window->FindPaneByID(1));
    if (!edit) return false;
    sKeyboardBusy = true;
    std::string text = FromPString(ioText);
    if (inField) {
        // The copy takes the field's own limit, so that text typed here also fits when it goes
        // back.
        edit->SetMaxChars(inField->GetMaxChars());
        // A password field never shows its content on the keyboard.
        if (!dynamic_cast<CPassWdField*>(inField)) text = inField->GetDescriptor();
    }
    edit->SetDescriptor(text);
    dialog.Start(super);
    dialog.Focus(1);
    // Sends a character to the edit field as a key-down event, so it passes through the field's
    // own key handling instead of being put into the text directly.
    auto sendKey = [&](char inCharacter, UInt16 inModifiers) {
        EventRecord key{};
        key.what = keyDown;
        key.message = static_cast<unsigned char>(inCharacter);
        key.modifiers = inModifiers;
        edit->HandleKeyPress(key);
    };
    sendKey(29, 0);  // the insertion point at the end
    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel) {
        // Repeated before every wait, not just once, so the keyboard comes back to the front after
        // each message.
        window->Select();  // in front of the kiosk window
        message = dialog.Next();
        // Character keys send messages of four packed bytes, the character in the lowest:
        // 0x20202041 is "A". The small numbers below are the editing keys.
        if (message >= 0x20202020) {
            char character = char(message & 0xFF);
            const bool letter = character >= 'A' && character <= 'Z';
            const bool shift = WindowTools::GetValue(window, 2) != 0;
            // The keys carry capital letters. Without shift "A" (0x41) becomes "a" (0x61); digits
            // and signs are sent unchanged whatever the shift state.
            if (letter && !shift) character = char(character + 0x20);
            sendKey(character, letter && shift ? shiftKey : 0);
        } else if (message == 10) {
            sendKey(28, 0);
        } else if (message == 11) {
            sendKey(29, 0);
        } else if (message == 12) {
            sendKey(8, 0);
        } else if (message == 13) {
            // With everything selected a single backspace empties the field.
            edit->SelectAll();
            sendKey(8, 0);
        }
    }
    // ioText changes only on OK; until then the edits live in the dialog's field alone.
    if (message == msg_OK) PStrCopy(ioText, edit->GetDescriptor().c_str());
    sKeyboardBusy = false;
    return message == msg_OK;
}

// The keyboard's own result is dropped: the answer is true also when the visitor cancelled, so the
// caller can treat the click as used.
bool KioskKeyboardClick(CEditField& inField) {
    if (!GetOnlineToolsHost().IsKioskMode() || !Preferences::sKioskMouseInput || !inField.IsTarget()) return false;
    (void)KioskDialogs::Keyboard(&inField);
    return true;
}

// Starts from an empty text. An ordinary field replaces it with its own content, but for a
// password field the keyboard opens blank and OK replaces the whole password. After Cancel the
// field is unchanged.
bool KioskDialogs::Keyboard(LEditField* inField) {
    Str255 text = {0};
    if (!inField || !Keyboard(text, inField)) return false;
    inField->SetDescriptor(FromPString(text));
    return true;
}

MessageT Dialog::EditAuth(Str255 ioHost, Str255 ioRealm, Str255 ioUser, Str255 ioPassword, bool& ioSave, UInt16& ioPort,
                          LCommander* inSuper) {
    RunningDialog dialog(160, inSuper);
    if (!dialog) return msg_Cancel;
    LWindow* window = dialog.Window();
    std::string host = FromPString(ioHost);
    // Port 0 means no port was given, so the host is then shown without a colon.
    if (ioPort != 0) host += ":" + std::to_string(ioPort);
    WindowTools::SetText(window, 3, host);
    WindowTools::SetText(window, 4, FromPString(ioRealm));
    WindowTools::SetText(window, 5, FromPString(ioUser));
    WindowTools::SetText(window, 6, FromPString(ioPassword));
    WindowTools::SetValue(window, 7, ioSave ? 1 : 0);
    dialog.Start(inSuper);
    dialog.Focus(3);
    const MessageT message = dialog.Run();
    if (message == msg_OK) {
        // Cleared first, so that removing ":8080" from the field also removes the port.
        ioPort = 0;
        host = WindowTools::GetText(window, 3);
        if (const size_t colon = host.find(':'); colon != std::string::npos) {
            const unsigned long port = std::strtoul(host.c_str() + colon + 1, nullptr, 10);
            // "host:70000" and "host:abc" both give port 0, and the host is still cut at the colon
            // to "host".
            ioPort = UInt16(port <= 65535 ? port : 0);
            host.resize(colon);
        }
        PStrCopy(ioHost, host.c_str());
        PStrCopy(ioRealm, WindowTools::GetText(window, 4).c_str());
        PStrCopy(ioUser, WindowTools::GetText(window, 5).c_str());
        PStrCopy(ioPassword, WindowTools::GetText(window, 6).c_str());
        ioSave = WindowTools::GetValue(window, 7) != 0;
    }
    return message;
}

MessageT Dialog::CookieAccept(const char* inName, const char* inValue, const char* inDomain, const char* inPath,
                              SInt64 inExpires, bool inWarning, LCommander* inSuper) {
    Notify::AttentionWhenSuspended();  // judged before the dialog itself is the active window
    RunningDialog dialog(InKiosk() ? 189 : 149, inSuper);
    if (!dialog) return msg_Cancel;
    LWindow* window = dialog.Window();
    // Panes 50 and 51 belong to the ordinary question, 52 and 53 to the warning; exactly one pair
    // is visible.
    WindowTools::SetVisible(window, 50, !inWarning);
    WindowTools::SetVisible(window, 51, !inWarning);
    WindowTools::SetVisible(window, 52, inWarning);
    WindowTools::SetVisible(window, 53, inWarning);
    if (inWarning) dialog.SetDefaultButton(2);
    WindowTools::SetText(window, 3, inName ? inName : "");
    WindowTools::SetText(window, 4, inValue ? inValue : "");
    WindowTools::SetText(window, 5, inDomain ? inDomain : "");
    WindowTools::SetText(window, 6, inPath ? inPath : "");
    WindowTools::SetText(window, 7, ExpiryText(inExpires));

    // Kept for the comparison after the loop, which decides whether the settings are saved.
    const UInt8 storedMode = Preferences::sCookies.mAcceptMode;
    WindowTools::SetValue(window, kModePanes[PositionOfMode(storedMode)], 1);
    // Mode 5 shows the box set even when the separate setting is off, and the loop's end then
    // stores it as on.
    WindowTools::SetValue(window, 16, storedMode == 5 || Preferences::sCookieIgnoreExpire != 0 ? 1 : 0);
    // A session cookie has no expiry to ignore, so the box is disabled for it.
    WindowTools::SetEnabled(window, 16, inExpires != 0);
    // The site choice does not carry over: each cookie starts at the first of the three buttons.
    Preferences::sCookieDomAccept = 0;
    WindowTools::SetRadioGroup(window, 12, 3, 0);
    EnableSiteChoice(window);

    dialog.Start(inSuper);
    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel) {
        message = dialog.Next();
        // A click may have moved the mode buttons, so the site choice is enabled or disabled anew.
        if (message == msg_ControlClicked) EnableSiteChoice(window);
    }
    // Read after Cancel as well as OK, so a mode picked before cancelling still takes effect.
    // Position 2, for example, gives mode 1.
    const UInt8 mode = kModeOfPosition[ModeRadioPosition(window)];
    const SInt32 site = WindowTools::GetRadioGroup(window, 12, 3);
    Preferences::sCookieDomAccept = UInt8(site < 0 ? 0 : site);
    Preferences::sCookieIgnoreExpire = WindowTools::GetValue(window, 16) != 0 ? 1 : 0;
    // Only a changed mode saves the settings at once; the two values above stay in memory until
    // some later save. A stored mode outside 1 to 5 was shown as position 0 and, left alone, is
    // replaced by 2 here.
    if (mode != storedMode) {
        Preferences::sCookies.mAcceptMode = mode;
        (void)Preferences::Save();
    }
    return message;
}

MessageT Dialog::CheckUpdate(LCommander* inSuper) {
    RunningDialog dialog(193, inSuper);
    if (!dialog) return msg_Cancel;
    // The stored value serves as a flag: anything but 0 sets the box, and an ending other than
    // Cancel writes back just 0 or 1.
    WindowTools::SetValue(dialog.Window(), 4, Preferences::sLastUpdateCheck != 0 ? 1 : 0);
    dialog.Start(inSuper);
    const MessageT message = dialog.Run(true);
    if (message != msg_Cancel) {
        Preferences::sLastUpdateCheck = UInt32(WindowTools::GetValue(dialog.Window(), 4) != 0 ? 1 : 0);
        (void)Preferences::Save();
    }
    return message;
}

MessageT Dialog::UpdateAvailable(LCommander* inSuper, const char* inReleasePage) {
    Notify::AttentionWhenSuspended();  // judged before the dialog itself is the active window
    RunningDialog dialog(195, inSuper);
    if (!dialog) return msg_Cancel;
    WindowTools::SetText(dialog.Window(), 5, inReleasePage ? inReleasePage : "");
    // The positions run opposite to the setting: a nonzero value selects the first button, 0 the
    // second.
    WindowTools::SetRadioGroup(dialog.Window(), 3, 2, Preferences::sUpdateDownload != 0 ? 0 : 1);
    dialog.Start(inSuper);
    const MessageT message = dialog.Run();
    if (message == msg_OK) {
        // Turns the position back into the setting: the first button stores 1; the second, or
        // none, stores 0. Cancel leaves the setting alone.
        Preferences::sUpdateDownload = WindowTools::GetRadioGroup(dialog.Window(), 3, 2) == 0 ? 1 : 0;
        (void)Preferences::Save();
    }
    return message;
}
