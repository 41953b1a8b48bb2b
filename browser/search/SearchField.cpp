/*
 * Provides a text field that turns what is typed into a request to the chosen search engine and
 * sends it out as msg_OpenURL. Return leads through HandleKeyPress to Start, which records the
 * words, builds the address and empties the field. Keys meant for the window travel as a copy of
 * the event, which a listener changes to answer. The focus ring can reach round neighbouring
 * panes, so changes of focus or text refresh those too.
 */
#include "browser/search/SearchField.h"

#include <algorithm>

#include "browser/search/INSearchList.h"
#include "browser/window/BrowserWindow.h"
#include "browser/window/WindowMessages.h"
#include "browser/window/WindowTools.h"
#include "browser/controls/ScrapTools.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/text/TXNObject.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/DebugOutput.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"

namespace {

constexpr UInt16 kMaxKeywords = 10;

bool IsCommandBracket(int inKey, EventModifiers inModifiers) {
    return (inModifiers & cmdKey) != 0 && (inKey == '[' || inKey == ']');
}

}  // namespace

SearchField::SearchField(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper)
    : CEditField(inID, inFrame, inSuperView, std::string(), kMaxChars, inSuper) {}

LPane* SearchField::Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
    auto* field = new SearchField(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                  inCommander);
    field->SetCompanions(inData.GetInt("rightButton"), inData.GetInt("leftButton"), inData.GetInt("topEdge"),
                         inData.GetInt("bottomEdge"));
    URegistrar::ApplyPaneData(*field, inData);
    return field;
}

// An id of 0 means no such neighbour; GetFrame and RefreshFrame then do without it.
void SearchField::SetCompanions(PaneIDT inRight, PaneIDT inLeft, PaneIDT inTop, PaneIDT inBottom) {
    mRightButton = inRight;
    mLeftButton = inLeft;
    mTopEdge = inTop;
    mBottomEdge = inBottom;
}

// --- The search ---

bool SearchField::GetSearchURL(UInt16 inEngine, CURL& outURL, std::u16string_view inQuery) {
    return INSearchList().GetSearchURL(inEngine, outURL, inQuery);
}

// Corrects the stored choice in place, even when called from DrawSelf. With 5 engines a choice of
// 7 becomes 5; with no engines it becomes 0, which callers must expect.
UInt16 SearchField::SelectedEngine() {
    const UInt16 count = INSearchList().Count();
    if (Preferences::sSearchEngine > count) Preferences::sSearchEngine = UInt8(std::min<UInt16>(count, 255));
    // A choice pulled back to none while the list was empty is the first engine once there is one.
    if (Preferences::sSearchEngine == 0 && count > 0) Preferences::sSearchEngine = 1;
    return Preferences::sSearchEngine;
}

// Keeps a text only once by removing its earlier entry before adding it. GetIndex answers 0 for an
// unknown text, as entries count from 1. With ten stored and a new text, the first entry goes,
// leaving nine, and Add makes it ten again. A failed save is only logged, and the search goes on.
void SearchField::RecordKeyword(const std::u16string& inText) {
    UnicodeList& keywords = Preferences::sSearchEngineKeywords;
    if (const UInt16 earlier = keywords.GetIndex(reinterpret_cast<const UniChar*>(inText.c_str())))
        keywords.Remove(earlier);
    while (keywords.Count() > kMaxKeywords - 1) keywords.Remove(UInt16(1));
    keywords.Add(reinterpret_cast<const UniChar*>(inText.data()), long(inText.size()));
    if (Preferences::Save() != noErr) DebugMessage("The settings could not be saved after a search.\n");
}

// The text is recorded even if no request can be built from it, and the field is emptied in either
// case.
void SearchField::Start(UInt16 inModifiers) {
    OpenURLMessage message;
    const UInt16 engine = SelectedEngine();
    const std::u16string text = GetText();
    if (!text.empty()) {
        RecordKeyword(text);
        if (GetSearchURL(engine, message.url, text)) {
            bool newWin = false, inBack = false, asTab = false;
            WindowTools::GetDestination(inModifiers, newWin, inBack, asTab);
            message.newWin = newWin;
            message.inBack = inBack;
            message.asTab = asTab;
            BroadcastMessage(msg_OpenURL, &message);
        }
    }
    SetDescriptor(std::string());
    Refresh();
}

// --- Keys and commands ---

bool SearchField::SendKeyToWindow(const EventRecord& inKeyEvent) {
    EventRecord copy = inKeyEvent;
    BroadcastMessage(msg_FieldKey, &copy);
    // A listener that has used the key sets the copy's what to nullEvent; the caller's own event
    // stays as it was.
    return copy.what == nullEvent;
}

bool SearchField::HandleKeyPress(const EventRecord& inKeyEvent) {
    const int key = int(inKeyEvent.message & charCodeMask);
    const EventModifiers m = inKeyEvent.modifiers;
    const bool commandShift = (m & cmdKey) != 0 && (m & shiftKey) != 0;
    if ((m & controlKey) != 0) {
        SendKeyToWindow(inKeyEvent);
        return true;
    }
    switch (key) {
        case 0x01:
        case 0x04:
        case 0x0B:
        case 0x0C:
            // Home, End, Page Up and Page Down are offered to the window first; the editor can get
            // them only if no listener takes them.
            if (SendKeyToWindow(inKeyEvent)) return true;
            if (commandShift && HasTabs()) {
                SendKeyToWindow(inKeyEvent);
                return true;
            }
            return CEditField::HandleKeyPress(inKeyEvent);
        case 0x03:
        case 0x0D: Start(m); return true;
        case 0x1C:
        case 0x1D:
            // Command-Shift with a left or right arrow goes to the window only when there are two
            // or more tabs; otherwise it stays an editing key.
            if (commandShift && HasTabs()) {
                SendKeyToWindow(inKeyEvent);
                return true;
            }
            break;
        default:
            if (IsCommandBracket(key, m)) {
                SendKeyToWindow(inKeyEvent);
                return true;
            }
            break;
    }
    return CEditField::HandleKeyPress(inKeyEvent);
}

// Drops control characters and squeezes runs of spaces. "  new  york" becomes "new york": the
// leading spaces have nothing kept before them, and the first inner space is followed by another.
// Trailing spaces go too, and a line end vanishes without leaving a space.
std::u16string SearchField::FilterPastedText(std::u16string_view inText) {
    std::u16string out;
    out.reserve(inText.size());
    for (size_t i = 0; i < inText.size(); ++i) {
        const char16_t c = inText[i];
        // A space only between kept characters: none leads.
        if (c > 32 || (c == 32 && !out.empty() && i + 1 < inText.size() && inText[i + 1] > 32)) out += c;
    }
    return out;
}

bool SearchField::ObeyCommand(CommandT inCommand, void* ioParam) {
    if (inCommand != cmd_Paste) return CEditField::ObeyCommand(inCommand, ioParam);
    const std::u16string pasted = UTF8ToUTF16(ScrapTools::GetText());
    // The length is checked before filtering, so characters that would be dropped still count. A
    // refused paste beeps but is reported as obeyed.
    if (TooManyCharacters(SInt32(pasted.size()))) {
        SysBeep(1);
        return true;
    }
    const std::u16string filtered = FilterPastedText(pasted);
    if (filtered.empty()) return true;
    // Comparing change counts tells whether Type altered anything. Only then does UserChangedText
    // run, which in a LocationField also marks the address dirty.
    const UInt32 before = mEngine->GetChangeCount();
    mEngine->Type(filtered);  // one undoable step, as typing it would be
    Refresh();
    if (mEngine->GetChangeCount() != before) UserChangedText();
    SetUpdateCommandStatus(true);
    return true;
}

// --- Frame, focus and drawing ---

bool SearchField::HasTabs() const {
    // Climbs the superviews to the nearest BrowserWindow; a field outside one has no tabs.
    for (LView* view = GetSuperView(); view; view = view->GetSuperView())
        if (auto* window = dynamic_cast<BrowserWindow*>(view)) return window->CountTabs() >= 2;
    return false;
}

void SearchField::CopyContent(LEditField& inOther) {
    SInt32 start = 0, end = 0;
    inOther.GetTextEngine().GetSelection(start, end);
    SetText(inOther.GetText());
    mEngine->SetSelection(start, end);
    Refresh();
}

// Gives the area the focus ring surrounds. Unless both side panes are found, it is the field's own
// frame. Otherwise it takes the left pane's top and bottom and spans both panes: 10 to 30 and 200
// to 220 give 10 to 220. The edges are joined in port coordinates, which the panes share, then
// converted to local ones.
void SearchField::GetFrame(Rect& outFrame) {
    CalcLocalFrameRect(outFrame);
    LView* super = GetSuperView();
    LPane* left = super && mLeftButton ? super->FindPaneByID(mLeftButton) : nullptr;
    LPane* right = super && mRightButton ? super->FindPaneByID(mRightButton) : nullptr;
    if (!left || !right) return;
    Rect leftFrame, rightFrame;
    left->CalcPortFrameRect(leftFrame);
    right->CalcPortFrameRect(rightFrame);
    leftFrame.right = rightFrame.right;
    Point topLeft{leftFrame.top, leftFrame.left}, bottomRight{leftFrame.bottom, leftFrame.right};
    PortToLocalPoint(topLeft);
    PortToLocalPoint(bottomRight);
    outFrame = Rect{topLeft.v, topLeft.h, bottomRight.v, bottomRight.h};
}

// The ring may lie over the neighbours, so they are redrawn as well, or parts of an old ring would
// remain.
void SearchField::RefreshFrame() {
    if (!IsVisible()) return;
    Refresh();
    for (PaneIDT id : {mRightButton, mLeftButton, mTopEdge, mBottomEdge})
        if (LPane* pane = id && GetSuperView() ? GetSuperView()->FindPaneByID(id) : nullptr) pane->Refresh();
}

void SearchField::BeTarget() {
    CEditField::BeTarget();
    RefreshFrame();
    BroadcastMessage(msg_SearchFocused, nullptr);
}

void SearchField::DontBeTarget() {
    CEditField::DontBeTarget();
    RefreshFrame();
}

void SearchField::UserChangedText() {
    CEditField::UserChangedText();
    RefreshFrame();
}

void SearchField::DrawFocusRing() {
    if (!IsEnabled() || !IsTarget() || !IsActive()) return;
    Rect ring;
    GetFrame(ring);
    InsetRect(&ring, 1, 1);
    DrawThemeFocusRect(&ring, true);
}

void SearchField::DrawSelf() {
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBBackColor(&white);
    DrawBox();
    // The engine's name appears in grey only while the field is empty and without the focus; with
    // no engine to name, the box stays blank.
    if (!GetText().empty() || IsTarget()) {
        mEngine->SetActive(IsActive());
        mEngine->Draw();
    } else if (const UInt16 engine = SelectedEngine()) {
        SearchEngine found;
        INSearchList().Get(engine, found);
        Rect text = frame;
        OffsetRect(&text, 0, 1);
        const TextStyle style = UTextDrawing::ThemeStyle(kThemeSmallSystemFont, RGBColor{0x7777, 0x7777, 0x7777});
        const std::u16string name = UTF8ToUTF16(INSearchList::DisplayName(found.name));
        const std::u16string shown = UTextDrawing::TruncateEnd(name, double(text.right - text.left - 6), style);
        UTextDrawing::DrawWithJustification(shown, text, teCenter, style);
    }
    DrawFocusRing();
}
