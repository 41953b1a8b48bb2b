// The find dialog, the dialog that names a page's search form, the font-size dialog and the
// about box.

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <string>
#include <string_view>

#include "browser/dialogs/Dialog.h"
#include "browser/dialogs/RunningDialog.h"
#include "browser/search/INSearchList.h"
#include "browser/window/WindowTools.h"
#include "document/controller/Find.h"
#include "foundation/ToolboxTools.h"
#include "foundation/settings/Preferences.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/LCaption.h"
#include "platform/views/LMenu.h"
#include "platform/views/LStdPopupMenu.h"

namespace {

// Runs four dialogs by number and carries values between their panes and either Preferences or the
// caller's variables. The find, form and font-size dialogs fill their panes before Start, set the
// focus after it, and read the panes back once the loop has given an ending message, while the
// RunningDialog is still in scope. Find keeps its state in the Preferences search fields, so each
// run begins with what the last accepted one stored. The about box has no loop: it opens or
// selects a window and returns at once.
constexpr SInt16 kFindDialog = 131;
constexpr SInt16 kAboutBox = 130;
constexpr SInt16 kFontSizeDialog = 152;
constexpr SInt16 kFormSearchDialog = 157;
constexpr MessageT msg_FindTargetChanged = 203;

// The target radio buttons by position (Preferences::sSearchTarget).
constexpr PaneIDT kFindTargetPanes[] = {4, 5, 6, 7, 14};

bool WindowIsOpen(PaneIDT inWindowID) { return WindowTools::FindWindowByID(inWindowID) != nullptr; }

// Byte 0 of the Pascal string is its length and the text starts at byte 1, so no closing zero is
// needed and a length of 0 gives an empty string.
std::string FindWordsOf(const unsigned char* inText) {
    return std::string(reinterpret_cast<const char*>(inText + 1), inText[0]);
}

// At most 255 bytes, cut on a character boundary.
void StoreFindWords(std::string_view inText, Str255 outText) {
    size_t length = std::min<size_t>(inText.size(), 255);
    // Steps back while the first byte left out is a UTF-8 continuation byte. With 254 ASCII bytes
    // and a two-byte letter, length goes from 255 to 254 and the whole letter is dropped. The size
    // test comes first, so a text that fits is not read past its end.
    while (length > 0 && length < inText.size() && (static_cast<unsigned char>(inText[length]) & 0xC0) == 0x80)
        --length;
    outText[0] = static_cast<unsigned char>(length);
    std::memcpy(outText + 1, inText.data(), length);
}

// Answers the position in kFindTargetPanes, not the pane ID, because that is what sSearchTarget
// stores; -1 when no button is set.
SInt32 FindTargetPosition(LWindow* inDialog) {
    for (SInt32 i = 0; i < SInt32(std::size(kFindTargetPanes)); ++i)
        if (WindowTools::GetValue(inDialog, kFindTargetPanes[i]) != 0) return i;
    return -1;
}

// The engines of the settings into the pop-up's menu from item inFirst on; the pop-up's range
// grows to the menu's items.
void FillEnginePopup(LWindow* inDialog, PaneIDT inPopup, SInt16 inFirst, SInt32 inValue) {
    auto* popup = dynamic_cast<LStdPopupMenu*>(inDialog->FindPaneByID(inPopup));
    if (!popup || !popup->GetMacMenu()) return;
    const INSearchList engines;
    SearchEngine engine;
    for (UInt16 i = 1; i <= engines.Count(); ++i) {
        if (!engines.Get(i, engine)) continue;
        SMenuItem item;
        item.text = std::string(INSearchList::DisplayName(engine.name));
        // A lone "-" is a divider in Mac menus. The space keeps such an engine as an ordinary item
        // in its place.
        if (item.text.empty() || item.text == "-") item.text = " ";
        // With inFirst 3 the first engine (i = 1) is inserted at 2 and becomes item 3, behind the
        // two items the menu already has.
        popup->GetMacMenu()->InsertItem(item, SInt16(inFirst + i - 2));
    }
    popup->MenuChanged();
    // The range is raised before the value is set, so that the value of a newly added item lies
    // within it.
    popup->SetMaxValue(popup->GetMacMenu()->CountItems());
    popup->SetValue(inValue);
}

}  // namespace

// Cancel leaves the stored search settings untouched. OK stores them first and only then decides
// whether there is anything to search for, so msg_Cancel can also come back after the settings
// were changed.
MessageT Dialog::Find(LCommander* inSuper) {
    RunningDialog dialog(kFindDialog, inSuper);
    if (!dialog) return msg_Cancel;
    LWindow* w = dialog.Window();
    WindowTools::SetText(w, 3, FindWordsOf(Preferences::sSearchKeyword));
    WindowTools::SetText(w, 9, FindWordsOf(Preferences::sSearchKeywordAND));
    WindowTools::SetText(w, 10, FindWordsOf(Preferences::sSearchKeywordNOT));

    // The history and bookmark lists take the AND and NOT words too.
    const bool listOpen = WindowIsOpen(144) || WindowIsOpen(133);
    // A local copy: the fallback to Internet below changes only what the dialog shows, and reaches
    // the settings only through OK.
    UInt8 target = Preferences::sSearchTarget;
    bool anyWindow = false;
    for (PaneIDT id : {1200, 137, 139, 144, 145, 142, 133}) anyWindow = anyWindow || WindowIsOpen(id);
    if (!anyWindow) {
        WindowTools::SetEnabled(w, kFindTargetPanes[0], false);
        if (target == kSearchFrontWindow) target = kSearchInternet;
    }
    // A stored value beyond the five buttons is not used as an index; no button is set from it.
    if (target < std::size(kFindTargetPanes)) WindowTools::SetValue(w, kFindTargetPanes[target], 1);
    WindowTools::SetValue(w, 8, Preferences::sSearchCase ? 1 : 0);
    WindowTools::SetVisible(w, 11, false);
    FillEnginePopup(w, 12, 1, Preferences::sSearchEngine);
    FillEnginePopup(w, 13, 3, Preferences::sSearchEngineMore);

    // The AND and NOT fields are usable for a target other than the first, or while one of the two
    // lists is open. With no target set the position is -1, which counts like the first.
    const auto enableWordLists = [&] {
        const bool enabled = FindTargetPosition(w) > 0 || listOpen;
        WindowTools::SetEnabled(w, 9, enabled);
        WindowTools::SetEnabled(w, 10, enabled);
    };
    enableWordLists();
    dialog.Start(inSuper);
    dialog.Focus(3);
    MessageT message = msg_Nothing;
    while (message != msg_OK && message != msg_Cancel) {
        message = dialog.Next();
        if (message == msg_FindTargetChanged) enableWordLists();
    }
    if (message != msg_OK) return msg_Cancel;

    const std::string words = WindowTools::GetText(w, 3), all = WindowTools::GetText(w, 9),
                      none = WindowTools::GetText(w, 10);
    StoreFindWords(words, Preferences::sSearchKeyword);
    StoreFindWords(all, Preferences::sSearchKeywordAND);
    StoreFindWords(none, Preferences::sSearchKeywordNOT);
    Preferences::sSearchEngine = UInt8(WindowTools::GetValue(w, 12));
    Preferences::sSearchEngineMore = UInt8(WindowTools::GetValue(w, 13));
    // With no button set the stored target stays as it was.
    const SInt32 position = FindTargetPosition(w);
    if (position >= 0) Preferences::sSearchTarget = UInt8(position);
    Preferences::sSearchCase = WindowTools::GetValue(w, 8) != 0 ? 1 : 0;
    if (Preferences::Save() != noErr) DebugMessage("The settings could not be saved.\n");
    // The front window is searched for the main words alone, so without them there is nothing to
    // do even if the other fields hold text. For another target one filled field of the three is
    // enough.
    if (!listOpen && Preferences::sSearchTarget == kSearchFrontWindow && words.empty()) return msg_Cancel;
    return words.empty() && all.empty() && none.empty() ? msg_Cancel : msg_OK;
}

MessageT Dialog::FormSearch(const char* inFormURL, const char* inPrompt, Str255 outName, bool inUTF8,
                            LCommander* inSuper) {
    // Emptied before anything can fail, so a cancelled or unopened dialog leaves an empty name.
    outName[0] = 0;
    RunningDialog dialog(kFormSearchDialog, inSuper);
    if (!dialog) return msg_Cancel;
    LWindow* w = dialog.Window();
    // The host part of the address is the name proposed.
    const std::string_view url = inFormURL ? inFormURL : "";
    std::string host;
    // From "//host:80/find?q" the part after the slashes is cut at the first "/" or "?", leaving
    // "host:80". Without "//" the proposed name is empty.
    if (const size_t slashes = url.find("//"); slashes != std::string_view::npos) {
        const std::string_view rest = url.substr(slashes + 2);
        host = std::string(rest.substr(0, rest.find_first_of("/?")));
    }
    WindowTools::SetText(w, 3, host);
    WindowTools::SetText(w, 4, std::string(url));
    WindowTools::SetText(w, 5, inPrompt ? inPrompt : "");
    dialog.Start(inSuper);
    dialog.Focus(3);
    const MessageT message = dialog.Run();
    if (message == msg_OK) {
        const std::string shortcut = WindowTools::GetText(w, 6);
        std::string name = inUTF8 ? "{" : "[";
        // The first character of the field, whole (a letter beyond ASCII takes several bytes).
        size_t length = shortcut.empty() ? 0 : 1;
        while (length < shortcut.size() && (static_cast<unsigned char>(shortcut[length]) & 0xC0) == 0x80) ++length;
        // The brackets always enclose something: shortcut "gx" and name "Shop" give "{g}Shop" with
        // inUTF8, and an empty shortcut gives "[ ]Shop" without it.
        name += length ? shortcut.substr(0, length) : " ";
        name += inUTF8 ? "}" : "]";
        StoreFindWords(name + WindowTools::GetText(w, 3), outName);
    }
    return message;
}

MessageT Dialog::FontSize(SInt16& ioSize, LCommander* inSuper) {
    RunningDialog dialog(kFontSizeDialog, inSuper);
    if (!dialog) return msg_Cancel;
    WindowTools::SetText(dialog.Window(), 3, std::to_string(ioSize));
    dialog.Start(inSuper);
    dialog.Focus(3);
    const MessageT message = dialog.Run();
    if (message == msg_OK) {
        const std::string text = WindowTools::GetText(dialog.Window(), 3);
        char* end = nullptr;
        const long size = std::strtol(text.c_str(), &end, 10);
        // Digits at the start are enough, so "12pt" gives 12. For "abc", "0" or "40000" ioSize
        // keeps its value, though the answer is still msg_OK.
        if (end != text.c_str() && size > 0 && size <= 0x7FFF) ioSize = SInt16(size);
    }
    return message;
}

// At most one about box is open: a second call brings the first to the front. The answer is msg_OK
// even when the window could not be opened.
MessageT Dialog::About(LCommander* inSuper) {
    if (LWindow* open = WindowTools::FindWindowByID(kAboutBox)) {
        open->Select();
        return msg_OK;
    }
    LWindow* about = WindowTools::Open(kAboutBox, inSuper);
    if (!about) return msg_OK;
    std::string version = FindWordsOf(Preferences::sBetaString);
    if (version.empty()) {
        Str255 number = {0};
        GetVersionNumber(number, true);
        version = FindWordsOf(number);
    }
    // The version is added to the text the caption already has. This happens once per window,
    // since an open box returned earlier.
    if (auto* caption = dynamic_cast<LCaption*>(about->FindPaneByID(2)))
        caption->SetDescriptor(caption->GetDescriptor() + version + " (Linux)");
    return msg_OK;
}
