/*
 * Follows the mouse over a page and turns presses, or a key standing in for one, into selections,
 * drags, context menus and opened links. AdjustCursor hit-tests the point, keeps the hovered node
 * with its link, title and tooltip time, and picks the cursor; SpendTime later shows the tip.
 * Click finds the node and hands it to ClickNode, which goes from modifiers through onmousedown
 * and the press's outcome to the release and DoClick. Nodes are kept between calls as NodeRefs and
 * resolved again on use, because page handlers run in between and may remove nodes or the whole
 * tree.
 */
#include "document/controller/DocumentMouse.h"

#include "platform/graphics/Region.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "document/controller/Document.h"
#include "document/controller/DocumentMessages.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/HistoryDocument.h"
#include "document/controller/Restyle.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodeHitTest.h"
#include "document/values/CSSIdentifiers.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeObject.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/forms/NodeFormElement.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "net/url/CURL.h"
#include "net/url/URLServices.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LPane.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"
#include "platform/views/UCursor.h"
#include "platform/views/LDragAndDrop.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/UHelpTag.h"

namespace {

// What a click focuses: the area of an image map under the point, so that its outline shows
// where the user clicked, else the node clicked.
Node* FocusedPart(Node* node, Point where) {
    // A node that is not a NodeObject, or an image without an area at the point, gives the node
    // itself, so the result is null only for a null node.
    auto* image = dynamic_cast<NodeObject*>(node);
    Node* area = image != nullptr ? image->GetArea(where.h, where.v, false) : nullptr;
    return area != nullptr ? area : node;
}

// Event codes: rows of the attribute table.
enum : int {
    kEventDOMActivate = 52,
    kEventDOMFocusIn = 53,
    kEventDOMFocusOut = 54,
    kEventOnBlur = 101,
    kEventOnFocus = 110,
    kEventOnClick = 103,
    kEventOnContextMenu = 104,
    kEventOnDblClick = 105,
    kEventOnDragEnd = 107,
    kEventOnDragStart = 108,
    kEventOnMouseDown = 115,
    kEventOnMouseMove = 116,
    kEventOnMouseOut = 117,
    kEventOnMouseOver = 118,
    kEventOnMouseUp = 119,
};
// Dispatch's answer when there is no node to send to. DoClick also compares with it to tell a
// click that some handler saw from one that nobody took.
constexpr int kNoHandlerRan = 4;

// Texts of the interface string list.
constexpr SInt16 kLinkPrefixItem = 20, kFormButtonItem = 40, kFormButtonURLItem = 41, kScriptLinkItem = 42;
// Counted in UTF-8 bytes, not characters; LinkStatusText cuts longer texts at a character
// boundary.
constexpr size_t kMaxStatusBytes = 250;

std::string DocumentString(SInt16 item) {
    std::string text;
    GetIndexedString(kInterfaceStrings, item, text);
    return text;
}

// The Control key in the toolbox's sense: the context-menu modifier. The keyboard's Ctrl is
// the accelerator here and sets Command too; the secondary button sets Control alone.
bool ContextModifier(EventModifiers modifiers) { return (modifiers & controlKey) && !(modifiers & cmdKey); }

// Only the value is lowered, and only its ASCII letters, so text must be given in lower case. The
// terminator ends the comparison safely: "sub" against "submit" differs at index 3, where 0 meets
// 'm', and nothing further is read. A null value equals nothing, not even an empty text.
bool EqualsNoCase(const UniChar* value, const char* text) {
    if (value == nullptr) return false;
    size_t i = 0;
    for (; text[i] != 0; ++i) {
        UniChar c = value[i];
        if (c >= 'A' && c <= 'Z') c = UniChar(c + 32);
        if (c != UniChar(text[i])) return false;
    }
    return value[i] == 0;
}

// Null means that the attribute is absent or gave no text. The pointer is not freed by the callers
// here.
const UniChar* AttributeText(Node* node, int16_t id) {
    NodeAttr* attribute = node->GetAttribute(id);
    const UniChar* value = nullptr;
    if (attribute != nullptr) attribute->GetValue(&value);
    return value;
}

// A submit, image or reset control: its submit URL (the form's action; none for reset).
bool FormButton(Node* node, Document& document, std::string& url) {
    // The result says whether the node is such a button, and url says where it leads. A button can
    // thus be true with an empty url: a reset button, or a submit button outside a form.
    url.clear();
    if (!node->IsElement() || !node->IsFormElement()) return false;
    const UniChar* type = AttributeText(node, int16_t(kAttrType));
    bool submit = false;
    if (node->GetTag() == kTagInput) {
        submit = EqualsNoCase(type, "submit") || EqualsNoCase(type, "image");
        // An input without a type is no button, since a null type matches neither name.
        if (!submit && !EqualsNoCase(type, "reset")) return false;
    } else if (node->GetTag() == kTagButton) {
        // Unlike an input, a button element submits when its type is missing or empty. Other
        // types, such as "button", fall out on the next line.
        submit = type == nullptr || *type == 0 || EqualsNoCase(type, "submit");
        if (!submit && !EqualsNoCase(type, "reset")) return false;
    } else {
        return false;
    }
    if (!submit) return true;
    Node* form = node->GetForm();
    if (form == nullptr) return true;
    // A form without an action submits to its page.
    const char* action = nullptr;
    // The action is resolved against the page's base URL. An empty one, or one that gives no
    // value, falls through to the document's own URL.
    NodeAttr* attribute = form->GetAttribute(int16_t(kAttrAction));
    if (attribute != nullptr && attribute->GetValue(&action, document.GetBaseURL(), true, nullptr) && action && *action)
        url = action;
    else if (const char* own = document.GetDocumentURL().GetURL())
        url = own;
    return true;
}

// A URL as the status line shows it: Unicode host names, no user name or password.
std::string DisplayURL(const std::string& url) {
    // Empty stays empty, because LinkStatusText reads an empty URL as no address at all.
    if (url.empty()) return url;
    CURL parsed(url.c_str());
    const std::u16string shown = parsed.GetUnicodeURL();
    return shown.empty() ? Document::StripUserInfo(parsed) : UTF16ToUTF8(shown);
}

}  // namespace

// Null until a handler is set. Until then ContextClick still dispatches its events but shows no
// menu.
DocumentMouse::ContextMenuHandler DocumentMouse::sContextMenu = nullptr;

DocumentMouse::DocumentMouse(Document& document) : mDocument(document) {}

DocumentMouse::~DocumentMouse() {
    if (mTooltipDue != 0) UHelpTag::Hide();
}

// Null when the mouse is over nothing and also when the hovered node has gone since. While
// AdjustCursor dispatches onmouseout and onmouseover this is still the previous node.
Node* DocumentMouse::GetHoverNode() const { return mHover.Resolve(); }

// Asked again after dispatches, because a handler may have replaced or closed the page; the rest
// of a click must then leave the nodes alone.
bool DocumentMouse::StillHasTree() const { return mDocument.GetRootNode() != nullptr; }

// ---- Hit testing --------------------------------------------------------------------------------

Node* DocumentMouse::GetNodeAt(long h, long v, bool skipInserted) const {
    // Null comes back only for a page without a tree: a point that hits no box falls back to the
    // body, or to the root when there is no body.
    Node* root = mDocument.GetRootNode();
    if (root == nullptr) return nullptr;
    Node* body = mDocument.GetBodyNode();
    Node* hit = nullptr;
    if (body != nullptr) {
        hit = NodeHitTest::GetNodeAt(body, h, v);
        if (hit == nullptr) {
            // The head, when the page shows any of it.
            Node* html = body->GetParent();
            for (Node* n = html ? html->GetFirstChild() : nullptr; n != nullptr && hit == nullptr;
                 n = n->GetNextSibling()) {
                if (n->IsElement() && n->GetTag() == kTagHead) hit = NodeHitTest::GetNodeAt(n, h, v);
            }
        }
    } else {
        hit = NodeHitTest::GetNodeAt(root, h, v);
    }
    if (hit == nullptr) hit = body != nullptr ? body : root;
    // Hovering wants the element, so it climbs out of text and helper nodes, stopping at a node
    // without a parent. Clicks pass false and get the text node itself, which ModifierClick needs
    // to recognise an address written as text.
    if (skipInserted) {
        while (hit->GetParent() != nullptr && (hit->IsTextNode() || hit->IsHelperNode())) hit = hit->GetParent();
    }
    return hit;
}

// ---- Cursor ---------------------------------------------------------------------------------------

SInt16 DocumentMouse::CursorForCSS(int16_t keyword) {
    // A result of -1 tells ChooseCursor that the style asks for nothing special; other results are
    // cursor numbers that replace its choice.
    switch (keyword) {
        case kCSSValueCrosshair: return kCursorCrosshair;
        case kCSSValueEResize: return 152;
        case kCSSValueWResize: return 153;
        case kCSSValueNResize: return 154;
        case kCSSValueSResize: return 155;
        case kCSSValueNeResize: return 156;
        case kCSSValueNwResize: return 157;
        case kCSSValueSwResize: return 158;
        case kCSSValueSeResize: return 159;
        case kCSSValueHelp: return kCursorHelp;
        case kCSSValueMove: return kCursorMove;
        case kCSSValuePointer: return kCursorLink;
        case kCSSValueProgress: return kCursorProgress;
        case kCSSValueText: return kCursorText;
        case kCSSValueWait: return kCursorWait;
        case kCSSValueZoomIn: return kCursorZoomIn;
        case kCSSValueZoomOut: return kCursorZoomOut;
        default: return -1;  // default, auto and the rest: the page's own choice
    }
}

SInt16 DocumentMouse::ChooseCursor(const CursorState& s) {
    // Later tests win: a new window replaces the titled link's cursor, and a busy page replaces
    // both. The cached form is chosen last, so that each of the four has its cached counterpart.
    auto linkCursor = [&]() -> SInt16 {
        SInt16 c = s.title ? kCursorTitledLink : kCursorLink;
        if (s.newWindow) c = kCursorNewWindowLink;
        if (s.busy) c = kCursorBusyLink;
        if (s.cached) {
            switch (c) {
                case kCursorLink: c = kCursorCachedLink; break;
                case kCursorTitledLink: c = kCursorCachedTitledLink; break;
                case kCursorNewWindowLink: c = kCursorCachedNewWindowLink; break;
                case kCursorBusyLink: c = kCursorBusyCachedLink; break;
                default: break;
            }
        }
        return c;
    };
    SInt16 cursor;
    // Without a cursor from the style, a link goes before a busy page, a long description and a
    // title. The style's pointer cursor is handled as a link, so it gets the same variants even
    // where no link is; other style cursors are taken as they are, also while the page loads.
    if (s.css < 0) {
        if (s.link)
            cursor = linkCursor();
        else if (s.busy)
            cursor = kCursorBusy;
        else if (s.longDesc)
            cursor = kCursorLongDesc;
        else if (s.title)
            cursor = kCursorTitle;
        else
            cursor = kCursorArrow;
    } else if (s.css == kCursorLink) {
        cursor = linkCursor();
    } else {
        cursor = s.css;
    }
    // The animated cursors take four consecutive numbers, one per phase. With phase 2, kCursorBusy
    // becomes kCursorBusy + 2, so no other cursor may use the three numbers after each of them.
    if (cursor == kCursorBusy || cursor == kCursorBusyLink || cursor == kCursorBusyCachedLink ||
        cursor == kCursorProgress)
        cursor = SInt16(cursor + (s.busyPhase & 3));
    // The modifiers are looked at after the phase was added, which is why the ranges below reach
    // to + 3. The context key hides whatever was chosen, while Command changes link cursors only
    // and leaves, say, an arrow as it is.
    if (ContextModifier(s.modifiers)) {
        cursor = kCursorContextKey;
    } else if (s.modifiers & cmdKey) {
        // A Command-click opens a new window or tab.
        if (cursor == kCursorCachedLink || cursor == kCursorCachedTitledLink ||
            (cursor >= kCursorBusyCachedLink && cursor <= kCursorBusyCachedLink + 3))
            cursor = kCursorCachedNewWindowLink;
        else if (cursor == kCursorLink || (cursor >= kCursorTitledLink && cursor <= kCursorBusyLink + 3))
            cursor = kCursorNewWindowLink;
    }
    if (s.longDesc && (cursor == kCursorArrow || cursor == kCursorTitle)) cursor = kCursorLongDesc;
    return cursor;
}

// ---- Status line ----------------------------------------------------------------------------------

std::string DocumentMouse::LinkStatusText(const std::u16string& title, const std::string& url, bool formButton) {
    // For a title T and an address U, a link gives the prefix, then "T" (U); without a title, the
    // prefix and "U"; with a title alone, just "T" and no prefix. A form button never shows its
    // title. The result is empty only when there is nothing to describe.
    if (url.empty() && title.empty() && !formButton) return {};
    std::string text;
    if (!formButton) {
        if (!url.empty()) text = DocumentString(kLinkPrefixItem);
        if (!title.empty()) text += "\"" + UTF16ToUTF8(title) + "\" ";
        if (!url.empty()) text += title.empty() ? "\"" + url + "\"" : "(" + url + ")";
    } else if (!url.empty()) {
        text = DocumentString(kFormButtonURLItem) + " (" + url + ")";
    } else {
        text = DocumentString(kFormButtonItem);
    }
    if (text.size() > kMaxStatusBytes) {
        // Steps back while the first byte to be dropped is a UTF-8 continuation byte. A three-byte
        // character at bytes 249 to 251 moves the cut from 250 to 249, so the whole character goes
        // rather than leaving a broken one. Reading text[cut] is in range because the text is
        // longer than the limit.
        size_t cut = kMaxStatusBytes;
        while (cut > 0 && (static_cast<unsigned char>(text[cut]) & 0xC0) == 0x80) --cut;
        text.resize(cut);
    }
    return text;
}

void DocumentMouse::ShowLinkStatus(const std::u16string& title, const std::string& url, bool formButton) {
    if (url.empty() && title.empty() && !formButton) return;
    // The text lives only until the broadcast returns, so a listener that wants to show it longer
    // has to copy it.
    const std::string text = LinkStatusText(title, DisplayURL(url), formButton);
    mDocument.BroadcastMessage(msg_DocumentStatus, const_cast<char*>(text.c_str()));
}

void DocumentMouse::ClearLinkStatus() {
    // The line is cleared by an empty text, not by null. The buffer is a writable array because
    // the message carries a plain non-const pointer.
    static char kEmpty[] = "";
    mDocument.BroadcastMessage(msg_DocumentStatus, kEmpty);
}

// ---- Hover ------------------------------------------------------------------------------------------

int DocumentMouse::Dispatch(Node* node, int eventCode, Node* related, const EventRecord* event) {
    // The answers the callers act on: 0 and 3 refuse the default action, and for onmousedown 2
    // also takes the press. A null node answers as if no handler had run, so callers need not test
    // first.
    if (node == nullptr) return kNoHandlerRan;
    return int(mDocument.CallEventHandler(node, int16_t(eventCode), event, true, related));
}

void DocumentMouse::MoveHover(Node* from, Node* to) { Restyle::Hover(mDocument, from, to); }

void DocumentMouse::SetActive(Node* node, bool on) {
    // Null is accepted, so callers may pass a reference that no longer resolves. FinishClick turns
    // the state off only for the node in mClicked; a path that clears mClicked earlier has to turn
    // it off itself.
    if (node == nullptr) return;
    Restyle::StateChanged(mDocument, Restyle::ChangeState(node, Node::kFlagActiveCount, on, true),
                          Node::kFlagActiveCount);
}

void DocumentMouse::SetFocus(Node* node) {
    Node* focused = mFocused.Resolve();
    // Clicking the focused node again sends no events. Past this point the old node loses its
    // state and hears of it before the new one gains anything, and a null node only takes the
    // focus away.
    if (node == focused) return;
    if (focused != nullptr) {
        Restyle::StateChanged(mDocument, Restyle::ChangeState(focused, Node::kFlagFocusCount, false, false),
                              Node::kFlagFocusCount);
        Dispatch(focused, kEventDOMFocusOut, nullptr);
        mDocument.CallEventHandler(focused, kEventOnBlur, nullptr, false);
    }
    // Set between the two halves: handlers of the old node's blur still find it in mFocused, those
    // of the new node's focus find the new one.
    mFocused = NodeRef::For(node);
    if (node != nullptr) {
        Restyle::StateChanged(mDocument, Restyle::ChangeState(node, Node::kFlagFocusCount, true, false),
                              Node::kFlagFocusCount);
        Dispatch(node, kEventDOMFocusIn, nullptr);
        mDocument.CallEventHandler(node, kEventOnFocus, nullptr, false);
    }
}

SInt16 DocumentMouse::AdjustCursor(Point local, const EventRecord& event) {
    Node* hover = mHover.Resolve();
    const long viewChanges = mDocument.GetViewChangeCount();
    // The mouse rests when neither it nor the view has moved and the hovered node still exists, or
    // there was none. If that node was removed, the reference is not none but resolves to null, so
    // the point is tested again. A resting mouse still gets its cursor chosen below, because
    // loading, phase and modifiers change without movement.
    bool resting = local == mLastPosition && viewChanges == mViewChangeCount && (hover != nullptr || mHover.IsNone());
    CursorState state;
    state.modifiers = event.modifiers;
    state.busy = mDocument.IsLoading();
    // The phase advances every 5 ticks, so the four pictures go round in 20 ticks, a third of a
    // second.
    state.busyPhase = SInt16((TickCount() / 5) & 3);

    if (!resting) {
        mLastPosition = local;
        mViewChangeCount = viewChanges;
        Node* old = hover;
        hover = StillHasTree() ? GetNodeAt(local.h, local.v, true) : nullptr;
        // A nested page left clears its status before this page shows its own.
        if (hover != mNestedHover.Resolve()) LeaveNested(nullptr);
        // Moving within one element sends onmousemove alone and keeps its link, title and tip.
        // Entering another one sends onmouseout and onmouseover instead and gathers all of that
        // anew.
        if (hover == old && hover != nullptr) {
            Dispatch(hover, kEventOnMouseMove, nullptr, &event);
        } else {
            if (mTooltipDue != 0 || UHelpTag::IsShowing()) UHelpTag::Hide();
            mTooltipDue = 0;
            mLinkURL.clear();
            mTitle.clear();
            mLongDesc = false;
            mFormButton = false;
            mNewWindow = false;
            ClearLinkStatus();
            // Set before the handlers run and read after them, so if it is cleared meanwhile the
            // link's address stays out of the status line.
            mStatusMayShowLink = true;
            // Each event names the other node as its related one: the node entered for onmouseout,
            // the node left for onmouseover. Either may be null at the edge of the page.
            if (old != nullptr) Dispatch(old, kEventOnMouseOut, hover, &event);
            if (hover != nullptr) Dispatch(hover, kEventOnMouseOver, old, &event);
            MoveHover(old, hover);
            mHover = NodeRef::For(hover);
            if (hover != nullptr) {
                std::string url;
                mFormButton = FormButton(hover, mDocument, url);
                const UniChar* target = nullptr;
                // A form button has its address from FormButton already. Its target stays null, so
                // it never counts as opening a new window here.
                if (!mFormButton) {
                    // GetLinkURL gets the address of this point and may change it, so it works on
                    // a copy; the title and long description below start from a fresh one.
                    Point where = local;
                    bool same = false;
                    const char* link = hover->GetLinkURL(&target, &where, &same);
                    if (link != nullptr) url = link;
                }
                mLinkURL = url;
                // "_blank" and "_new" open a new window; "_self", "_parent" and "_top" do not. For
                // another name it depends on the frames: "main" counts as a new window only if no
                // frame of that name is found from the top page.
                if (!url.empty() && target != nullptr && *target != 0) {
                    const std::u16string name = ToU16String(target);
                    if (name == u"_blank" || name == u"_new")
                        mNewWindow = true;
                    else if (name != u"_self" && name != u"_parent" && name != u"_top")
                        mNewWindow = mDocument.GetTopDocument()->GetTargetFrame(target) == nullptr;
                }
                Point where = local;
                // The title comes as a block the caller owns, hence the free once it is copied.
                if (UniChar* title = hover->GetTitleString(where)) {
                    mTitle = ToU16String(title);
                    std::free(title);
                }
                mLongDesc = hover->GetLongDesc(where) != nullptr;
                if (!mTitle.empty()) {
                    SInt32 delay = UHelpTag::GetDelay();
                    // A negative delay is given in units a thousand times finer. Both -500000 and
                    // 500 come to 500 here, and 500 / 25 makes the tip due in 20 ticks.
                    if (delay < 0) delay = -delay / 1000;
                    mTooltipDue = UInt32(TickCount()) + UInt32(delay / 25);
                    // Zero means that no tip is waiting, so a sum that wraps round to exactly 0 is
                    // moved on by one tick.
                    if (mTooltipDue == 0) mTooltipDue = 1;
                    mTooltipAt = event.where;
                    // Needed for SpendTime to be called; it stops the idling again once the tip is
                    // due or cancelled.
                    StartIdling();
                }
                if (!mLinkURL.empty() || mFormButton)
                    ShowLinkStatus({}, mStatusMayShowLink ? mLinkURL : std::string(), mFormButton);
            }
        }
    }

    // Over a page nested in an element (an iframe), that page's own mouse takes the point: its
    // links, titles, status and cursor.
    SInt16 nestedCursor = 0;
    // Null when nothing is hovered or the node is no object. An object whose nested page does not
    // take the point is set to null too, so LeaveNested then tells the page left before and this
    // page chooses the cursor itself.
    auto* nested = dynamic_cast<NodeObject*>(hover);
    if (nested != nullptr && !nested->AdjustNestedCursor(local, event, nestedCursor)) nested = nullptr;
    LeaveNested(nested);
    if (nested != nullptr) return nestedCursor;
    // Content that takes events (a plug-in) hears of each move over it.
    if (auto* object = dynamic_cast<NodeObject*>(hover); object != nullptr && !resting)
        (void)object->AdjustContentCursor(local, event);

    if (hover != nullptr) {
        if (const LayoutProperties* style = hover->GetLayoutPropertiesIfAny())
            state.css = CursorForCSS(style->GetCursor());
    }
    // The submit address of a form button is kept in mLinkURL too, so such a button gets a link's
    // cursor unless its style names another. The cache is asked only when there is an address.
    state.link = hover != nullptr && !mLinkURL.empty();
    state.cached = state.link && GetURLServices().CacheContains(mLinkURL.c_str(), nullptr);
    state.newWindow = mNewWindow;
    state.title = hover != nullptr && !mTitle.empty();
    state.longDesc = hover != nullptr && mLongDesc;
    if (hover == nullptr) state.css = -1;
    const SInt16 cursor = ChooseCursor(state);
    UCursor::Set(cursor);
    return cursor;
}

// Tells the nested page last under the mouse that it was left, unless now is the same element.
// Null means that no nested page is under the mouse any more.
void DocumentMouse::LeaveNested(Node* now) {
    Node* was = mNestedHover.Resolve();
    if (was != nullptr && was != now)
        if (auto* object = dynamic_cast<NodeObject*>(was)) object->NestedMouseLeave();
    mNestedHover = NodeRef::For(now);
}

void DocumentMouse::MouseLeave() {
    LeaveNested(nullptr);
    if (Node* hover = mHover.Resolve()) {
        Dispatch(hover, kEventOnMouseOut, nullptr);
        MoveHover(hover, nullptr);
    }
    mHover = NodeRef();
    // A position no mouse event is expected to have, so the next AdjustCursor tests the page again
    // even if the mouse returns to the very point it left.
    mLastPosition = Point{-32768, -32768};
    // Cleared only if this page had put a link or button there, so another text in the status line
    // survives.
    if (!mLinkURL.empty() || mFormButton) ClearLinkStatus();
    mLinkURL.clear();
    mTitle.clear();
    mFormButton = false;
    if (mTooltipDue != 0 || UHelpTag::IsShowing()) UHelpTag::Hide();
    mTooltipDue = 0;
}

void DocumentMouse::HideTitleTip() {
    // Hover and title stay as they are, and a tip becomes due only on entering an element, so the
    // hidden tip does not return while the mouse stays within this one.
    if (mTooltipDue != 0 || UHelpTag::IsShowing()) UHelpTag::Hide();
    mTooltipDue = 0;
}

void DocumentMouse::Forget() {
    // Lets go of the nodes without dispatching events or restyling them, unlike MouseLeave and
    // SetFocus, which still treat the nodes as part of a living page.
    mHover = mClicked = mPressed = mFocused = NodeRef();
    mLastPosition = Point{-32768, -32768};
    mLinkURL.clear();
    mTitle.clear();
    mFormButton = mNewWindow = mLongDesc = false;
    if (mTooltipDue != 0 || UHelpTag::IsShowing()) UHelpTag::Hide();
    mTooltipDue = 0;
}

void DocumentMouse::SpendTime(const EventRecord& event) {
    // Covers a tip cancelled while it waited: the hover code only zeroes the time, and the idling
    // ends here on the next call.
    if (mTooltipDue == 0) {
        StopIdling();
        return;
    }
    if (UInt32(TickCount()) < mTooltipDue) return;
    // Zeroed before the tip shows, so each entry into an element shows it at most once. The title
    // and the node are checked again because the page may have changed during the wait.
    mTooltipDue = 0;
    StopIdling();
    if (mTitle.empty() || mHover.Resolve() == nullptr) return;
    (void)event;
    // The place is where the mouse was on entering the element, not where it is now. The rectangle
    // reaches 5 to each side: a point at v 100, h 200 gives 95, 195, 105, 205.
    const Point at = mTooltipAt;
    UHelpTag::Show(UTF16ToUTF8(mTitle), Rect{at.v - 5, at.h - 5, at.v + 5, at.h + 5}, 0);
}

// ---- Clicks -----------------------------------------------------------------------------------------

void DocumentMouse::Click(const SMouseDownEvent& event) {
    if (!StillHasTree()) return;
    Node* node = GetNodeAt(event.whereLocal.h, event.whereLocal.v, false);
    if (node != nullptr && ClickNode(node, event, false)) {
        // The start is kept in page coordinates so that it survives scrolling. A click at v 100
        // with the page scrolled by 300 is stored as 400; scrolled to 350, a Shift-click starts
        // its selection at 50. ClickNode returns false for that Shift-click, so several in a row
        // extend from the same start.
        int32_t h = 0, v = 0;
        mDocument.GetScrollPosition(h, v);
        mClickStart = Point{event.whereLocal.v + v, event.whereLocal.h + h};
    }
}

int DocumentMouse::GetMouseAction(const SMouseDownEvent& event) {
    // Waits until the press shows what it is: 1 for a drag, 0 for a plain click, -1 for a button
    // held still until the deadline. It reads the event queue while waiting, so callers test their
    // cheaper conditions first and ask once per press.
    const Point start = event.macEvent.where;
    if (Preferences::sContextStandard) return UEventLoop::WaitMouseMoved(start) ? 1 : 0;
    // The setting counts in steps of 6 ticks, a tenth of a second: 5 gives 30 ticks, half a
    // second. Zero and negative settings give the minimum of 6.
    const UInt32 wait = std::max<UInt32>(6, UInt32(std::max<SInt16>(Preferences::sContextDelay, 0)) * 6);
    const UInt32 deadline = UInt32(TickCount()) + wait;
    // Two units of movement in either direction still count as a steady hand; the third makes a
    // drag.
    auto moved = [&](Point where) { return std::abs(where.h - start.h) > 2 || std::abs(where.v - start.v) > 2; };
    // The events that came before the deadline decide, also those still queued when it
    // passed (a busy program reads the press late): only then is the press a still one.
    for (int lateEvents = 0;;) {
        const bool late = UInt32(TickCount()) >= deadline;
        if (late && ++lateEvents > 1000) return -1;  // a source that never runs dry
        EventRecord e;
        // Before the deadline it waits up to a tick for an event. After it, it only takes what is
        // already queued.
        const bool got = UEventLoop::NextEvent(e, late ? 0 : 1);
        if (got && e.what == mouseUp) {
            UEventLoop::PushBack(e);  // the click's own tracking still sees its release
            // A quick drag can end before any pass saw the mouse away from the press: released
            // elsewhere, it was a drag all the same.
            return moved(e.where) ? 1 : 0;
        }
        if (got) {
            // Mouse movement is taken from osEvt events that lie away from the press. Other events
            // decide nothing and the loop reads on.
            if (e.what == osEvt && moved(e.where)) return 1;
            continue;
        }
        // No event came, so the button's current state decides: already up is a click, even though
        // no release was read.
        if ((e.modifiers & btnState) == 0) return 0;
        if (moved(e.where)) return 1;
        // The queue is empty and the deadline has passed with the button down and the mouse still:
        // a held press.
        if (late) return -1;
    }
}

bool DocumentMouse::ClickByKey(Node* node) {
    if (node == nullptr || !StillHasTree()) return false;
    SMouseDownEvent event;
    // Clicks the node as if the mouse had pressed and released it in place. ClickNode skips
    // modifiers, dragging and tracking for it, so onmousedown is followed straight by the click.
    event.macEvent.what = keyDown;
    event.macEvent.when = TickCount();
    // An element without a box of its own is where the box that holds it starts.
    Node* boxed = node;
    while (boxed != nullptr && LayoutObject::Of(boxed) == nullptr) boxed = boxed->GetParent();
    if (LayoutObject* box = boxed != nullptr ? LayoutObject::Of(boxed) : nullptr) {
        // One unit in from the content's top left corner, so that the point lies inside the box
        // rather than on its edge.
        event.whereLocal = Point{SInt32(box->GetContentTop() + box->GetVerticalOffset(true) + 1),
                                 SInt32(box->GetContentLeft() + box->GetHorizontalOffset(true) + 1)};
    }
    // The port point is used only to track the mouse, which a key click does not do, so the local
    // point serves.
    event.wherePort = event.whereLocal;
    return ClickNode(node, event, true);
}

bool DocumentMouse::ClickNode(Node* node, const SMouseDownEvent& event, bool keyEvent) {
    const SInt32 clicks = keyEvent ? 1 : std::max<SInt32>(1, SInt32(event.macEvent.message));
    // 1. The node is clicked; 2. it is active and takes the focus.
    mClicked = NodeRef::For(node);
    mClickHandled = false;
    if (keyEvent) mPressed = NodeRef();
    SetActive(node, true);
    SetFocus(FocusedPart(node, event.whereLocal));

    // 3. A node that takes the click itself (its own scroll bars, a label, a control).
    for (Node* n = node; n != nullptr; n = n->GetParent()) {
        // Asked from the node outwards, so the innermost taker wins and neither onmousedown nor
        // onclick is dispatched from here. The node clicked, not the taker, is kept in mPressed
        // for the coming mouse-up.
        if (n->ClickSelf(event)) {
            if (StillHasTree()) mPressed = NodeRef::For(node);
            mClickHandled = true;
            return FinishClick(true, clicks);
        }
    }

    PressedLink link;
    link.where = event.whereLocal;
    // Both target and point are filled in through the link, and the later steps use that one
    // answer to tell a press on a link from one beside it.
    link.url = node->GetLinkURL(&link.target, &link.where, nullptr);
    link.present = link.url != nullptr && *link.url != 0;

    // 5. Modifier clicks decided at once.
    if (!keyEvent)
        if (std::optional<bool> decided = ModifierClick(node, event, link, clicks)) return *decided;

    // 6. onmousedown.
    mClickCount = clicks;
    const int down = Dispatch(node, kEventOnMouseDown, nullptr, &event.macEvent);
    if (!StillHasTree()) return FinishClick(false, clicks);

    // A mouse press is tracked and then clicks; a key has nothing to track but still clicks.
    // PressAction may switch both off.
    PressOutcome press{!keyEvent, true};
    if (!keyEvent)
        if (std::optional<bool> decided = PressAction(node, event, link, clicks, down, press)) return *decided;
    return ClickOnRelease(event, keyEvent, press, clicks);
}

bool DocumentMouse::FinishClick(bool handled, SInt32 clicks) {
    Node* clicked = mClicked.Resolve();
    // The active state ends with the click whatever came of it. Without a tree there is nothing
    // left to restyle, and mPressed is dropped as well; otherwise it stays for the mouse-up.
    if (clicked != nullptr && StillHasTree()) SetActive(clicked, false);
    mClicked = NodeRef();
    if (!StillHasTree()) mPressed = NodeRef();
    mClickCount = clicks;
    return handled;
}

std::optional<bool> DocumentMouse::ModifierClick(Node* node, const SMouseDownEvent& event, const PressedLink& link,
                                                 SInt32 clicks) {
    // An empty result means that no modifier decided the click and it goes on as usual. A value is
    // the final answer, which ClickNode returns without dispatching onmousedown.
    const EventModifiers mods = event.macEvent.modifiers;
    // Reduced to the four keys so that the comparisons mean exactly one of them: Shift with
    // Command is no selection but goes on to DoClick, as a background window.
    const EventModifiers keys = mods & (shiftKey | optionKey | cmdKey | controlKey);
    if (keys == shiftKey) {
        // Extends the selection from the last click's start.
        if (!mDocument.IsKioskMode()) {
            int32_t h = 0, v = 0;
            mDocument.GetScrollPosition(h, v);
            mDocument.DefineSelection(mClickStart.h - h, mClickStart.v - v, event.whereLocal.h, event.whereLocal.v);
        }
        SetActive(node, false);
        mClickHandled = true;
        mClicked = NodeRef();
        return false;
    }
    // Command on text that is no link: an address written there as text opens as a link.
    if ((keys & cmdKey) && !link.present && node->IsTextNode() && GetMouseAction(event) == 0 &&
        mDocument.OpenNonLinkURL(event.whereLocal, mods)) {
        SetActive(node, false);
        mClickHandled = true;
        return FinishClick(true, clicks);
    }
    if (keys == optionKey && link.present && !mDocument.IsKioskMode()) {
        // Only a real drag moves the link's address; both a quick click and a held press download
        // it. The drag passes no source node, so the page gets no drag events for it.
        const int action = GetMouseAction(event);
        if (action == 1) {
            SetActive(node, false);
            DragURL(nullptr, link.url, event);
        } else {
            const std::string referrer = Document::StripUserInfo(mDocument.GetDocumentURL());
            GetDocumentServices().DownloadURL(link.url, referrer.empty() ? nullptr : referrer.c_str(), false);
        }
        mClickHandled = true;
        return FinishClick(true, clicks);
    }
    return std::nullopt;
}

std::optional<bool> DocumentMouse::PressAction(Node* node, const SMouseDownEvent& event, const PressedLink& link,
                                               SInt32 clicks, int down, PressOutcome& press) {
    const EventModifiers mods = event.macEvent.modifiers;
    // Tested before anything waits on the mouse: the secondary button opens the menu at once, even
    // when an onmousedown handler took the press.
    if (ContextModifier(mods)) {
        ContextClick(node, event);
        return FinishClick(true, clicks);
    }
    // 4. A double click on a link is a single click.
    const bool doubleClick = clicks > 1 && !link.present;
    int action = 0;
    if (!doubleClick) {
        if (down == 0 || down == 2 || down == 3) {
            // The handler took the press: the mouse is not tracked, and the node under the
            // release is clicked only by the mouse-up.
            press.track = false;
            press.runClick = false;
            return std::nullopt;
        }
        action = GetMouseAction(event);
    } else {
        // A repeated click on plain content needs no waiting: it selects, just as a drag does.
        action = 1;
    }
    if (action == 1) {
        DragOrSelect(node, event, link, clicks);
        return FinishClick(true, clicks);
    }
    if (action != 0) {
        // Held: the context menu's.
        ContextClick(node, event);
        return FinishClick(true, clicks);
    }
    // A click elsewhere ends the selection.
    if (Document* top = mDocument.GetTopDocument()) top->RemoveSelection(true);
    return std::nullopt;
}

void DocumentMouse::DragOrSelect(Node* node, const SMouseDownEvent& event, const PressedLink& link, SInt32 clicks) {
    // A drag (or a double click) selects or drags; nothing is followed. A picture drags its
    // address, a link with Command (the middle button) its own; a plain drag that starts on a
    // link selects nothing.
    const EventModifiers keys = event.macEvent.modifiers & (shiftKey | optionKey | cmdKey | controlKey);
    SetActive(node, false);
    mClickHandled = true;
    // Kept for the mouse-up that follows a selection. The three branches that start a drag clear
    // it first, so no mouse-up goes to the node after the drag.
    mPressed = NodeRef::For(node);
    auto* object = dynamic_cast<NodeObject*>(node);
    const char* picture =
        object != nullptr && object->GetKind() == NodeObject::kKindImage ? object->GetDataURL() : nullptr;
    if (mDocument.IsKioskMode()) {
        // Nothing is dragged or selected.
    } else if (keys == 0 && picture != nullptr && *picture != 0) {
        mPressed = NodeRef();
        DragURL(node, picture, event);
    } else if (keys == cmdKey && link.present) {
        mPressed = NodeRef();
        DragURL(nullptr, link.url, event);
    } else if (!link.present && clicks < 2 && mDocument.HitSelection(event.whereLocal)) {
        // A press on the selection drags it.
        mPressed = NodeRef();
        DragSelection(node, event);
    } else if (!link.present) {
        if (Document* top = mDocument.GetTopDocument()) top->RemoveSelection(true);
        // The click count goes on to DefineSelection, which receives 1 for a drag and 2 to 4 for
        // repeated clicks; from the fifth on the whole page is selected.
        if (clicks >= 5)
            mDocument.SelectAll();
        else
            mDocument.DefineSelection(event.whereLocal, int(clicks));
    }
}

bool DocumentMouse::ClickOnRelease(const SMouseDownEvent& event, bool keyEvent, const PressOutcome& press,
                                   SInt32 clicks) {
    // 10. Tracking to the release: released over another node, nothing is clicked.
    Point release = event.whereLocal;
    if (press.track) {
        LView* view = mDocument.GetScrollView();
        LWindow* window = view != nullptr ? view->GetWindow() : nullptr;
        if (window != nullptr) {
            // Returns when the button is released, in the window's port coordinates, which are
            // turned into the view's before the hit test. Without a window the press point stands
            // for the release.
            Point port = UEventLoop::TrackMouse(*window, event.wherePort, [](Point) {});
            view->PortToLocalPoint(port);
            release = port;
        }
        if (!StillHasTree()) return FinishClick(false, clicks);
        // The hit test must run as in Click, with text nodes included, or a release over the same
        // text would seem to be over another node.
        Node* under = GetNodeAt(release.h, release.v, false);
        if (under != mClicked.Resolve()) {
            SetActive(mClicked.Resolve(), false);
            mClicked = NodeRef();
        }
    } else if (!keyEvent) {
        // Not tracked: the node under the point becomes the clicked node.
        mClicked = NodeRef::For(GetNodeAt(release.h, release.v, false));
    }

    // 11. The click.
    bool handled = false;
    Node* clicked = mClicked.Resolve();
    if (clicked != nullptr && StillHasTree()) {
        // Named before the handlers run and cleared after a handled click. EventMouseUp below
        // reads mPressed, so only a click nobody handled passes its mouse-up on to the node.
        mPressed = NodeRef::For(clicked);
        if (press.runClick) {
            SMouseDownEvent at = event;
            at.whereLocal = release;
            handled = DoClick(clicked, at);
            mClickHandled = true;
        }
        if (handled) mPressed = NodeRef();
    }
    FinishClick(handled, clicks);
    if (!keyEvent) {
        SMouseDownEvent up = event;
        up.whereLocal = release;
        EventMouseUp(up);
    }
    return handled;
}

void DocumentMouse::DragSelection(Node* node, const SMouseDownEvent& event) {
    // Handlers and the drag itself may remove the node, so ondragend goes only to one that still
    // resolves.
    const NodeRef source = NodeRef::For(node);
    if (node != nullptr) {
        const int start = Dispatch(node, kEventOnDragStart, nullptr, &event.macEvent);
        if (start == 0 || start == 3 || !StillHasTree()) return;
    }
    const std::u16string text = mDocument.GetSelection();
    if (text.empty()) return;
    const std::string plain = mDocument.GetSelectionText();
    LDragTask drag(event.macEvent);
    constexpr ItemReference kItem = 1;
    // One item in two forms, UTF-16 and plain text, for the receiver to choose from. The size is
    // in bytes, so ten characters of UTF-16 give 20.
    drag.AddFlavor(kItem, FOUR_CHAR_CODE("utxt"), text.data(), Size(text.size() * sizeof(char16_t)));
    if (!plain.empty()) drag.AddFlavor(kItem, FOUR_CHAR_CODE("TEXT"), plain.data(), Size(plain.size()));
    // The drag shows the outline of the selected text; the item is where the press was.
    const Point at = event.macEvent.where;
    Region selected;
    drag.AddRectDragItem(kItem, Rect{at.v - 8, at.h - 8, at.v + 8, at.h + 8});
    if (mDocument.GetSelectionRegion(selected)) {
        // The square round the press is only a fallback: it is dropped once the selection's own
        // rectangles are known.
        drag.ClearDragRegion();
        for (const Rect& r : selected.Rects()) drag.AddToDragRegion(r);
    }
    drag.DoDrag();
    if (Node* still = source.Resolve(); still != nullptr && StillHasTree())
        Dispatch(still, kEventOnDragEnd, nullptr, &event.macEvent);
}

void DocumentMouse::DragURL(Node* source, const std::string& url, const SMouseDownEvent& event) {
    if (Document* top = mDocument.GetTopDocument()) top->RemoveSelection(true);
    if (url.empty()) return;
    // A null source drags silently, without ondragstart or ondragend; link drags use that. The
    // callers hold plain character pointers, and the string made from them for url keeps the
    // address whole whatever the handlers change.
    const NodeRef dragged = NodeRef::For(source);
    if (source != nullptr) {
        const int start = Dispatch(source, kEventOnDragStart, nullptr, &event.macEvent);
        if (start == 0 || start == 3 || !StillHasTree()) return;
    }
    {
        // The inner block ends the drag task before ondragend reaches the page's handler.
        LDragTask drag(event.macEvent);
        constexpr ItemReference kItem = 1;
        drag.AddFlavor(kItem, FOUR_CHAR_CODE("TEXT"), url.data(), Size(url.size()));
        const Point at = event.macEvent.where;
        drag.AddRectDragItem(kItem, Rect{at.v - 8, at.h - 8, at.v + 8, at.h + 8});
        drag.DoDrag();
    }
    if (Node* still = dragged.Resolve(); still != nullptr && StillHasTree())
        Dispatch(still, kEventOnDragEnd, nullptr, &event.macEvent);
}

void DocumentMouse::ContextClick(Node* node, const SMouseDownEvent& event) {
    const int verdict = Dispatch(node, kEventOnContextMenu, nullptr, &event.macEvent);
    // This press never gets to ClickOnRelease, so its mouse-up is dispatched here, whatever the
    // menu handler answered.
    Dispatch(node, kEventOnMouseUp, nullptr, &event.macEvent);
    mClickHandled = true;
    // A handler that returned false or called preventDefault keeps the menu away.
    if (verdict == 0 || verdict == 3 || sContextMenu == nullptr || !StillHasTree()) return;
    // The node must not look pressed while the menu is up. With mClicked cleared, the FinishClick
    // that follows has no node left to change.
    SetActive(node, false);
    mClicked = NodeRef();
    sContextMenu(mDocument, node, event);
}

bool DocumentMouse::DoClick(Node* node, const SMouseDownEvent& event) {
    const SInt32 clicks = std::max<SInt32>(1, SInt32(event.macEvent.message));
    Dispatch(node, kEventDOMActivate, nullptr, &event.macEvent);
    // Exactly two clicks send ondblclick in place of onclick; other counts send onclick. Answer 0
    // or 3 stops here and the link is not followed, while what DOMActivate's handlers answered is
    // not looked at.
    const int answer = Dispatch(node, clicks == 2 ? kEventOnDblClick : kEventOnClick, nullptr, &event.macEvent);
    if (answer == 0 || answer == 3 || !StillHasTree()) return false;

    // The destination from the modifier keys.
    const EventModifiers mods = event.macEvent.modifiers;
    // Shift and Option matter only together with Command: Command alone opens a new window, with
    // Shift in the background, with Option letting the tab be chosen.
    const bool newWindow = (mods & cmdKey) != 0;
    const bool background = newWindow && (mods & shiftKey) != 0;
    const bool chooseTab = newWindow && (mods & optionKey) != 0;

    const UniChar* target = nullptr;
    bool sameDocument = false;
    Point where = event.whereLocal;
    const char* link = node->GetLinkURL(&target, &where, &sameDocument);
    // Nothing to open from here, so the click counts as handled only if a handler ran for it.
    if (link == nullptr || *link == 0 || sameDocument) return answer != kNoHandlerRan;

    CURL url(link);
    if (url.GetSchemeType() == kURLJavaScript && mDocument.GetScriptEngine() == nullptr) {
        // Nothing can run it: say so (in place of the link's own status) rather than seem to
        // ignore the click.
        const std::string text = DocumentString(kScriptLinkItem);
        mDocument.BroadcastMessage(msg_DocumentStatus, const_cast<char*>(text.c_str()));
        return true;
    }
    // Only a page that is nobody's child cancels the view's delayed URL; a click in a nested page
    // leaves it waiting.
    if (mDocument.GetParentDocument() == nullptr) {
        if (DocumentView* view = mDocument.GetBrowser()) view->RemoveDelayedURL();
    }
    if (target != nullptr && *target != 0) url.SetTarget(target);
    // User name and password are taken out before the address is remembered.
    GetDocumentServices().AddToGlobalHistory(Document::StripUserInfo(url).c_str());
    const std::string referrer = mDocument.GetPageURL() ? mDocument.GetPageURL() : "";
    // The user's own click: what only the user may open (the mail window of a mailto: link) opens.
    auto entry = std::make_unique<HistoryDocument>();
    entry->mUserClick = true;
    mDocument.Open(url, referrer.empty() ? nullptr : referrer.c_str(), std::move(entry), mDocument.GetWebArchive(),
                   kOpenDocFromPage, newWindow, chooseTab, background);
    return true;
}

void DocumentMouse::EventMouseUp(const SMouseDownEvent& event) {
    if (!StillHasTree()) mPressed = NodeRef();
    // Does nothing when the press was used up by a drag or a handled click, or when its node has
    // gone. Clearing the reference at the end gives one press at most one mouse-up.
    Node* pressed = mPressed.Resolve();
    if (pressed == nullptr) return;
    Dispatch(pressed, kEventOnMouseUp, nullptr, &event.macEvent);

    // A click held back while an onmousedown handler ran is made now; without handlers
    // there is none.
    (void)event;
    mPressed = NodeRef();
}

// --- Form controls and the Return key ---

void Document::SetFocusInForm() { BroadcastMessage(msg_DocumentFormFocus, nullptr); }

bool Document::SubmitActiveForm(const EventRecord& event) {
    // The control is the one the application's commands currently go to, which may belong to any
    // window.
    auto* control = dynamic_cast<NodeFormElement*>(LCommander::GetTarget());
    if (!control) return false;
    // Climbs from the control's page through its parents, so a control in a nested page counts for
    // each page around it. The key goes to the control only if this page is on that path;
    // otherwise the result is false and nothing is sent.
    for (Document* page = dynamic_cast<Document*>(control->GetDocument()); page; page = page->GetParentDocument()) {
        if (page != this) continue;
        control->HandleKeyPress(event);
        return true;
    }
    return false;
}
