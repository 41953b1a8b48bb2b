/*
 * Keeps a button's links as two parallel lists, menu texts and addresses, and opens one by
 * broadcasting msg_OpenURL. The button starts disabled; AddContent appends to both lists and
 * enables it, RemoveContent empties both and disables it again. Click either drags the button or
 * picks an address, from a menu or from the front of the list, and hands it to OpenLink, which
 * adds the destination the modifier keys ask for. StdLinkKind stands apart from the class and
 * sorts relation keywords into kinds.
 */
#include "browser/toolbars/LinkButtons.h"

#include <memory>

#include "browser/controls/CDragAndDrop.h"
#include "browser/toolbars/PrefsToolbar.h"
#include "browser/window/WindowMessages.h"
#include "browser/window/WindowTools.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/text/UTF.h"
#include "platform/views/LMenu.h"
#include "platform/views/LWindow.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/UCursor.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/UMenuTracking.h"
#include "platform/views/URegistrar.h"

namespace {

constexpr ResIDT kLinksMenu = 666;

}  // namespace

// Several keywords share a kind: home, start and top give 1, begin and first give 3. Added to 500
// the kind is the button's pane id, so 3 leads to 503 and the default 13 to kAllLinksButton.
SInt16 StdLinkKind(SInt16 inRelation) {
    switch (inRelation) {
        case kValueHome:
        case kValueStart:
        case kValueTop: return 1;
        case kValueContents:
        case kValueToc: return 2;
        case kValueBegin:
        case kValueFirst: return 3;
        case kValuePrev:
        case kValuePrevious: return 4;
        case kValueNext: return 5;
        case kValueEnd:
        case kValueLast: return 6;
        case kValueUp: return 7;
        case kValueIndex: return 8;
        case kValueFind:
        case kValueSearch: return 9;
        case kValueHelp: return 10;
        case kValueCopyright: return 11;
        case kValueAuthor:
        case kValueMade: return 12;
        default: return 13;
    }
}

StdLinkButton::StdLinkButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, UInt32 inFlags)
    : PrefsButton(inID, inFrame, inSuperView, inFlags, 0, 0) {}

LPane* StdLinkButton::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* button = new StdLinkButton(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                     UInt32(inData.GetInt("flags")));
    URegistrar::ApplyPaneData(*button, inData);
    return button;
}

void StdLinkButton::FinishCreateSelf() {
    PrefsButton::FinishCreateSelf();
    RefreshIcon();
    Disable();
}

void StdLinkButton::RefreshIcon() {
    if (mIcon) mIcon->MoveToIconSet(SInt16(Preferences::sIconSet));
}

void StdLinkButton::AddContent(const char* inURL, const std::u16string* inTitle, SInt8 inDirection) {
    if (!inURL || !*inURL) return;
    std::u16string text = inDirection < 0 ? u">" : inDirection > 0 ? u"<" : u" ";
    text += inTitle && !inTitle->empty() ? *inTitle : UTF8ToUTF16(inURL);
    // The conversion gets a bare pointer and changes the text in place, so a terminating zero is
    // stored inside the string first. The resize then cuts at the first zero, which drops that
    // terminator and anything behind a shortened text.
    text.push_back(0);
    UnicodeText::UniCharStringForMenuItem(reinterpret_cast<UniChar*>(text.data()));
    text.resize(std::char_traits<char16_t>::length(text.c_str()));
    // Both lists must grow together: Click turns menu item n into mURLs[n - 1], so a title without
    // its address would shift the later choices.
    mTitles.push_back(std::move(text));
    mURLs.emplace_back(inURL);
    Enable();
}

void StdLinkButton::RemoveContent() {
    mTitles.clear();
    mURLs.clear();
    Disable();
}

FlavorType StdLinkButton::GetButtonFlavorType(SInt16 inIndex) {
    return inIndex == 1 ? kFlavorTypeURL : kFlavorTypeText;
}

std::string StdLinkButton::GetButtonFlavorData(SInt16) { return mURLs.empty() ? std::string() : mURLs.front(); }

void StdLinkButton::OpenLink(const std::string& inURL, UInt16 inModifiers) {
    OpenURLMessage message;
    WindowTools::GetDestination(inModifiers, message);
    message.url = CURL(inURL.c_str());
    // The message lives on the stack, so a listener must be done with it when the broadcast
    // returns.
    BroadcastMessage(msg_OpenURL, &message);
}

void StdLinkButton::Click(SMouseDownEvent& inMouseDown) {
    if (!IsEnabled() || mURLs.empty()) return;
    SetPushed(1);
    // A press that moves becomes a drag and ends here. The button is popped up before the drag
    // starts.
    if (DragInOtherWindowsAllowed() && UEventLoop::WaitMouseMoved(inMouseDown.macEvent.where)) {
        SetPushed(0);
        PrefsToolbar::DragButton(nullptr, this, inMouseDown);
        return;
    }
    // Stays empty when the menu is dismissed, and then nothing is opened.
    std::string url;
    if (GetFlags() == 0) {
        LMenu menu(kLinksMenu, std::string());
        for (const std::u16string& title : mTitles) menu.InsertItem(SMenuItem{UTF16ToUTF8(title)}, menu.CountItems());
        Point at = inMouseDown.wherePort;
        if (LWindow* window = GetWindow()) window->PortToGlobalPoint(at);
        const SInt32 chosen = UMenuTracking::PopUpMenuSelect(menu, at.v + 1, at.h, 1);
        // The low word is the item, counted from 1: item 2 opens mURLs[1].
        const SInt16 item = SInt16(chosen & 0xFFFF);
        if (chosen != 0 && item >= 1 && size_t(item) <= mURLs.size()) url = mURLs[size_t(item) - 1];
    } else {
        url = mURLs.front();
    }
    SetPushed(0);
    if (!url.empty()) OpenLink(url, inMouseDown.macEvent.modifiers);
}

void StdLinkButton::MouseEnter(Point, const EventRecord&) {
    // Only a button that opens its first link at once can tell the address in advance; one with a
    // menu leaves the status text alone.
    if (GetFlags() != 0 && !mURLs.empty()) BroadcastMessage(msg_StatusText, const_cast<char*>(mURLs.front().c_str()));
}

void StdLinkButton::MouseLeave() {
    if (GetFlags() != 0) BroadcastMessage(msg_StatusText, const_cast<char*>(""));
}

void StdLinkButton::AdjustMouseSelf(Point, const EventRecord& inEvent, RgnHandle) {
    // A mouse move's event carries no keys: the keys held now.
    const EventModifiers keys = inEvent.modifiers | DisplayEventSource::GetKeyModifiers();
    if (GetFlags() != 0) UCursor::Set(keys & cmdKey ? kButtonOtherPlaceCursor : kButtonLinkCursor);
}

void RegisterLinkButtons() { URegistrar::RegisterClass("LnBt", &StdLinkButton::Create); }
