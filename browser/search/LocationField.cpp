/*
 * Runs a browser's address field: page addresses come in through SetURL, and typed text goes out
 * through Start as msg_OpenURL. mDirty decides between the two, since SetURL returns at once while
 * it is set. UpdateCompletionList hands the typed part of the text to the list pane, and UpdateURL
 * writes the active suggestion back with its untyped tail selected. That selection marks where the
 * typing ends, so both methods read it from the text engine. Start prefers an active suggestion
 * and otherwise lets DecideAddress turn the text into an address.
 */
#include "browser/search/LocationField.h"

#include <algorithm>

#include "browser/controls/CContextualMenu.h"
#include "browser/dialogs/KioskDialogs.h"
#include "browser/search/INSearchList.h"
#include "browser/search/URLCompletionPane.h"
#include "browser/window/WindowMessages.h"
#include "browser/window/WindowTools.h"
#include "foundation/AsciiCase.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/TXNObject.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/PString.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/URegistrar.h"
#include "userdata/history/GlobalHistory.h"

namespace {

bool EqualsNoCaseASCII(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) {
               return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
           });
}

// Typed, pasted or dropped text may hold line ends or other control characters: none of them
// may reach a request.
std::u16string WithoutControls(std::u16string inText) {
    std::erase_if(inText, [](char16_t c) { return c < 0x20 || c == 0x7F; });
    return inText;
}

// The search of an engine whose shortcut is the text's first character; false when the text is
// no shortcut or no engine with that letter builds a request.
bool ShortcutSearch(const std::u16string& inText, CURL& outURL) {
    // At least three characters are needed. "g cats" gives the letter g and the query "cats";
    // extra spaces before the query are skipped.
    if (inText.size() <= 2 || IsCLocaleSpace(inText[0]) || !IsCLocaleSpace(inText[1])) return false;
    const char letter = char(inText[0] & 0xFF);
    size_t start = 2;
    while (start < inText.size() && IsCLocaleSpace(inText[start])) ++start;
    const std::u16string query = inText.substr(start);
    INSearchList engines;
    SearchEngine engine;
    for (UInt16 i = 1; i <= engines.Count(); ++i) {
        if (!engines.Get(i, engine) || INSearchList::ShortcutOf(engine.name) != letter) continue;
        // An engine that cannot build a request does not end the search: a later one with the same
        // letter may still answer.
        if (engines.GetSearchURL(i, outURL, query)) return true;
    }
    return false;
}

void SetFromText(CURL& outURL, const std::u16string& inText) {
    outURL.SetURL(reinterpret_cast<const UniChar*>(inText.c_str()), nullptr);
}

// Only the text before the first colon counts. "mailto:a" qualifies, while "/a:b" fails at the
// slash and ":a" has nothing before the colon.
bool HasSchemeLetters(const std::u16string& inText) {
    const size_t colon = inText.find(u':');
    if (colon == 0 || colon == std::u16string::npos) return false;
    return std::all_of(inText.begin(), inText.begin() + std::ptrdiff_t(colon), [](char16_t c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || IsAsciiDigit(c) || c == '+' || c == '-' || c == '.';
    });
}

}  // namespace

LocationField::LocationField(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper)
    : SearchField(inID, inFrame, inSuperView, inSuper) {}

LocationField::~LocationField() = default;

LPane* LocationField::Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
    auto* field = new LocationField(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                    inCommander);
    field->SetCompanions(inData.GetInt("rightButton"), inData.GetInt("leftButton"), inData.GetInt("topEdge"),
                         inData.GetInt("bottomEdge"));
    field->mListID = inData.GetInt("urlList");
    URegistrar::ApplyPaneData(*field, inData);
    return field;
}

void LocationField::FinishCreateSelf() {
    mHasLastFilled = false;
    mDirty = false;
    SearchField::FinishCreateSelf();
    mList = nullptr;
    SetURLListPane(mListID);
    MoveBy(1, 0, ERedraw::No);
    ResizeFrameBy(-1, 0, ERedraw::No);
}

// Clears the old pointer first, so an id that matches no completion pane leaves no stale list
// behind.
void LocationField::SetURLListPane(PaneIDT inID) {
    mListID = inID;
    mList = nullptr;
    if (inID != 0)
        if (LWindow* window = GetWindow()) mList = dynamic_cast<URLCompletionPane*>(window->FindPaneByID(inID));
    HideCompletionList();
}

URLCompletionPane* LocationField::List() {
    if (!mList && mListID != 0)
        if (LWindow* window = GetWindow()) mList = dynamic_cast<URLCompletionPane*>(window->FindPaneByID(mListID));
    return mList;
}

void LocationField::ShowText(const std::u16string& inText) {
    SetText(inText);
    Refresh();
}

// --- Pages and the dirty flag ---

void LocationField::SetURL(const char* inURL) {
    if (mDirty) return;
    // A tab without a page (a new one) shows an empty field, not the last page's address.
    if (!inURL || !*inURL || EqualsNoCaseASCII(inURL, "about:blank")) {
        SetText(u"");
    } else {
        // Credentials are cut before the CURL is built, so neither of the two forms read from it
        // below can show them.
        CURL url(CURL::WithoutCredentials(inURL).c_str());
        const char* text = url.GetURL();
        if (CURL::ContainsUnicode(url)) {
            // The Unicode form is preferred, with the plain form as the fallback. If neither has
            // any text, the field keeps what it showed.
            const std::u16string unicode = url.GetUnicodeURL();
            if (!unicode.empty())
                SetText(unicode);
            else if (text && *text)
                SetText(UTF8ToUTF16(text));
        } else if (text && *text) {
            SetText(UTF8ToUTF16(text));
        }
    }
    mEngine->SetSelection(0, 32767);
    HideCompletionList();
    Refresh();
}

// mDirty has to be dropped before SetURL, which would otherwise return without touching the field.
// The address comes from whichever listener fills in info during the broadcast.
void LocationField::RestorePageAddress() {
    DocumentInfo info;
    BroadcastMessage(msg_GetDocumentInfo, &info);
    mDirty = false;
    SetURL(info.url.c_str());
}

void LocationField::GetURL(CURL& outURL) {
    const std::u16string text = GetText();
    if (!text.empty()) SetFromText(outURL, text);
}

void LocationField::SetDirtyFlag(bool inDirty) {
    mDirty = inDirty;
    HideCompletionList();
}

// --- The completion protocol ---

void LocationField::UpdateCompletionList() {
    if (!List() || !Preferences::sURLAutoComplete ||
        (!Preferences::sURLAutoCompleteHistory && !Preferences::sURLAutoCompleteHotlist &&
         !Preferences::sURLAutoCompleteHotlistTitle))
        return;
    SInt32 start = 0, end = 0;
    mEngine->GetSelection(start, end);
    const std::u16string text = GetText();
    const SInt32 length = SInt32(text.size());
    if (length >= 1) {
        // Works out how much of the text was typed. Without a selection it is all of it, wherever
        // the caret stands. With "example.com" selected from 4 to its end at 11, only "exam"
        // counts and the rest is taken for a suggestion. Other selections leave prefix at 0, and
        // the list gets no text.
        SInt32 prefix = 0;
        if (start == end)
            prefix = length;
        else if (start >= 2 && end == length)
            prefix = start;
        // A prefix of at least 2 also guarantees that text[1] exists. A space there means a
        // shortcut search such as "g cats", for which no addresses are offered.
        if (prefix >= 2 && text[1] != u' ')
            mList->SetContent(reinterpret_cast<const UniChar*>(text.c_str()), prefix, this);
        else
            mList->SetContent(nullptr, 0, this);
    }
    LCommander::SetUpdateCommandStatus(true);
}

void LocationField::UpdateURL(bool inFromArrowKeys) {
    if (!List() || !mList->IsVisible() || mList->IsEmpty()) return;
    const char* active = mList->GetActiveURL(true);
    if (!active || !*active) return;
    const std::string address(active);
    // An arrow key that lands on the same address again leaves the field alone; calls from
    // elsewhere always count as a change.
    const bool changed = !inFromArrowKeys || !mHasLastFilled || address != mLastFilled;
    mLastFilled = address;
    mHasLastFilled = true;
    SInt32 start = 0, end = 0;
    mEngine->GetSelection(start, end);
    const std::u16string text = GetText();
    // Fills in only when the caret or selection reaches the end of the text, so editing in the
    // middle is left undisturbed.
    if (changed && end == SInt32(text.size())) {
        const size_t typed = size_t(std::max<SInt32>(start, 0));
        size_t found = std::string::npos;
        for (size_t at = 0; at + typed <= address.size(); ++at) {
            size_t i = 0;
            while (i < typed && char16_t(static_cast<unsigned char>(address[at + i])) == text[i]) ++i;
            if (i == typed) {
                found = at;
                break;
            }
        }
        if (found != std::string::npos) {
            const std::u16string shown = UTF8ToUTF16(address.substr(found));
            SetText(shown);
            mEngine->SetSelection(SInt32(typed), SInt32(shown.size()));
        } else {
            SetText(UTF8ToUTF16(address));
        }
        Refresh();
    }
    UpdateCompletionList();
}

void LocationField::DeleteSuggestion() {
    if (!mList || mList->IsEmpty()) return;
    const char* active = mList->GetActiveURL(false);
    if (!active || !*active) return;
    GlobalHistory::Remove(std::string(active));
    if (!mList->IsVisible()) return;
    UpdateCompletionList();
    mList->MoveActive(0);
    mList->SetContent(nullptr, 0, this);
    UpdateURL(false);
    Refresh();
}

// Besides emptying the list this forgets the last filled address, so the first arrow key after the
// list reopens writes its suggestion even if it is the same one.
void LocationField::HideCompletionList() {
    LCommander::SetUpdateCommandStatus(true);
    if (!List()) return;
    mLastFilled.clear();
    mHasLastFilled = false;
    mList->SetContent(nullptr, 0, this);
    if (LView* container = mList->GetSuperView()) container->Hide();
}

// --- Return ---

bool LocationField::DecideAddress(std::u16string inText, CURL& outURL, std::u16string& outShown) {
    outShown.clear();
    if (inText.empty()) return false;
    if (ShortcutSearch(inText, outURL)) {
        outShown = UTF8ToUTF16(outURL.GetURL() ? outURL.GetURL() : "");
        return true;
    }
    std::u16string t = WithoutControls(std::move(inText));
    const size_t first = t.find_first_not_of(u' ');
    if (first == std::u16string::npos) return false;
    const size_t last = t.find_last_not_of(u' ');
    if (last > first && t[first] == u'<' && t[last] == u'>') {
        t = t.substr(first + 1, last - first - 1);
    }
    if (t.empty()) return false;
    SetFromText(outURL, t);
    if (CURL::IsComplete(reinterpret_cast<const UniChar*>(t.c_str()))) return true;
    if (Preferences::sURLAutoComplete) {
        if (CURL::AutoComplete(t)) {
            SetFromText(outURL, t);
            outShown = t;
        }
    } else if (!Preferences::sOfflineMode) {
        const std::string name = UTF16ToUTF8(t);
        // A Str255 holds its length in byte 0 and at most 255 bytes of text, so a longer name
        // skips the lookup instead of overrunning it.
        if (name.size() <= 255) {
            Str255 pascal;
            pascal[0] = UInt8(name.size());
            std::copy(name.begin(), name.end(), pascal + 1);
            if (CURL::DNSResolve(pascal)) {
                t = u"http://" + t;
                SetFromText(outURL, t);
                outShown = t;
            }
        }
    }
    // Still without a scheme: the web's.
    if (outURL.GetSchemeType() == kURLOther && !HasSchemeLetters(t)) {
        t = u"http://" + t;
        SetFromText(outURL, t);
    }
    return true;
}

// The suggestion is read and copied before HideCompletionList empties the list it comes from.
// mDirty is dropped before the broadcast, which lets SetURL put the opened page's address in the
// field. When DecideAddress finds nothing to open, the method returns early and mDirty keeps its
// value.
void LocationField::Start(UInt16 inModifiers) {
    OpenURLMessage message;
    WindowTools::GetDestination(inModifiers, message);
    const char* active = List() && !mList->IsEmpty() ? mList->GetActiveURL(false) : nullptr;
    if (active && *active) {
        const std::string address(active);
        message.url.SetURL(address.c_str(), long(address.size()));
        HideCompletionList();
        ShowText(UTF8ToUTF16(address));
    } else {
        HideCompletionList();
        std::u16string shown;
        if (!DecideAddress(GetText(), message.url, shown)) return;
        if (!shown.empty()) ShowText(shown);
    }
    mDirty = false;
    BroadcastMessage(msg_OpenURL, &message);
}

// --- Keys ---

bool LocationField::HandleKeyPress(const EventRecord& inKeyEvent) {
    const int key = int(inKeyEvent.message & charCodeMask);
    const EventModifiers m = inKeyEvent.modifiers;
    const bool shift = (m & shiftKey) != 0, command = (m & cmdKey) != 0;
    // Control combinations, Home, End, Page Up and Page Down belong to the window. They are used
    // up here whether or not a listener acts on them.
    if ((m & controlKey) != 0 || key == 0x01 || key == 0x04 || key == 0x0B || key == 0x0C) {
        SendKeyToWindow(inKeyEvent);
        HideCompletionList();
        return true;
    }
    if (key == 0x0D || key == 0x03) {
        Start(m);
        return true;
    }
    const bool upDown = key == 0x1E || key == 0x1F;
    if (upDown && shift) return CEditField::HandleKeyPress(inKeyEvent);
    if (upDown && List() && mList->IsVisible() && !mList->IsEmpty()) {
        mList->MoveActive(key == 0x1E ? -1 : 1);
        // Choosing a row counts as typing, so a page that loads meanwhile cannot overwrite the
        // choice.
        mDirty = true;
        UpdateURL(true);
        return true;
    }
    if ((key == 0x1C || key == 0x1D) && command && shift && HasTabs()) {
        HideCompletionList();
        SendKeyToWindow(inKeyEvent);
        return true;
    }
    if ((key == 0x08 || key == 0x7F) && shift)
        DeleteSuggestion();
    else if (command && (key == '[' || key == ']')) {
        SendKeyToWindow(inKeyEvent);
        HideCompletionList();
        return true;
    }
    if (key == 0x1B && !command) {
        // Escape gives up the typing: the page's own address comes back, all selected.
        HideCompletionList();
        RestorePageAddress();
        return true;
    }
    // The key changes the text first, because UpdateCompletionList below reads the result.
    const bool handled = SearchField::HandleKeyPress(inKeyEvent);
    if (key == 0x1B || key == 0x09 || command) {
        HideCompletionList();
    } else {
        mDirty = true;
        UpdateCompletionList();
        if (mList && mList->IsVisible()) {
            SInt32 start = 0, end = 0;
            mEngine->GetSelection(start, end);
            // After a deletion nothing is filled in, or the suggestion would put back what was
            // just removed.
            if (start == end && (key == 0x08 || key == 0x7F)) {
                mList->MoveActive(0);
            } else if (handled && key >= 0x20 && key != 0x7F) {
                // Row 0 is treated as no choice. With the auto-select setting the first row
                // becomes active, and UpdateURL completes from it.
                if (Preferences::sURLAutoCompleteAutoSelect && mList->GetActiveRow() == 0) mList->SetActiveRow(1);
                UpdateURL(false);
            }
        }
    }
    Refresh();
    return handled;
}

// --- Mouse, focus, drawing ---

void LocationField::ClickSelf(const SMouseDownEvent& inMouseDown) {
    if (KioskKeyboardClick(*this)) return;
    if (CContextualMenu::ShouldShowMenu(true)) {
        DoContext(inMouseDown, true);
        return;
    }
    if (InsideSelection(inMouseDown.whereLocal) && UEventLoop::WaitMouseMoved(inMouseDown.macEvent.where)) {
        SInt32 start = 0, end = 0;
        mEngine->GetSelection(start, end);
        const std::u16string text = GetText();
        if (start > 0 || end < SInt32(text.size())) {
            DragSelectedText(inMouseDown);
            return;
        }
        // The whole address: dragged as a link, with the page's title when it is the page's.
        DocumentInfo info;
        info.url = UTF16ToUTF8(text);
        // Kept apart because a listener may overwrite info.url with the page's address. Only if
        // the two agree does the page's title go with the link; an edited address is dragged
        // without one.
        const std::string typed = info.url;
        BroadcastMessage(msg_GetDocumentInfo, &info);
        const std::u16string title = info.url == typed ? info.title : std::u16string();
        Rect frame;
        CalcLocalFrameRect(frame);
        mOwnDrag = true;
        CDragTask drag(inMouseDown.macEvent);
        drag.AddURL(*this, frame, 1, typed, title);
        drag.AddImage(*this);
        (void)drag.DoDrag();
        mOwnDrag = false;
        return;
    }
    // The click that gives the field the focus is not passed on to the editor, so it places no
    // caret.
    if (!IsTarget()) {
        SwitchTarget(this);
        BroadcastMessage(msg_LocationFocused, nullptr);
        Refresh();
        return;
    }
    CEditField::ClickSelf(inMouseDown);
}

// Calls CEditField's version and not SearchField's, which would announce msg_SearchFocused for the
// address field.
void LocationField::BeTarget() {
    CEditField::BeTarget();
    RefreshFrame();
    BroadcastMessage(msg_LocationFocused, nullptr);
}

// With mDirty dropped, the next SetURL replaces unfinished typing once the field has been
// deactivated.
void LocationField::DeactivateSelf() {
    mDirty = false;
    SearchField::DeactivateSelf();
    HideCompletionList();
    Refresh();
}

void LocationField::UserChangedText() {
    mDirty = true;
    UpdateCompletionList();
    SearchField::UserChangedText();
}

// An empty field stays blank here, where SearchField would show the engine's name. The focus ring
// comes last so that the box and the text do not cover it.
void LocationField::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBBackColor(&white);
    DrawBox();
    mEngine->SetActive(IsActive());
    mEngine->Draw();
    DrawFocusRing();
}
