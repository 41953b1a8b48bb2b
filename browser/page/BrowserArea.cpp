/*
 * Holds one page with its scroll bars, frames, history and error report, and links it to the
 * window around it. Open just queues a request; SpendTime takes the queue on a later idle pass and
 * hands it to the Document. StartLoading and FinishLoading keep the history entry of a load, and
 * ListenToMessage turns the document's messages into state and area broadcasts. Two flags carry
 * state between calls: mClosing is 0 in normal use, 1 when closing is asked for and -1 once it is
 * under way; mHistoryPending says that the current entry is still to be filled.
 */
#include "browser/page/BrowserArea.h"

#include "browser/diagnostics/JSDebuggerWindow.h"
#include "browser/dialogs/Dialog.h"
#include "browser/page/FramesetViews.h"
#include "browser/window/WindowTools.h"
#include "browser/page/PageViewTools.h"

#include <algorithm>
#include <utility>
#include <cctype>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "document/controller/Document.h"
#include "document/controller/DocumentMessages.h"
#include "document/controller/DocumentMouse.h"
#include "document/controller/DocumentScripting.h"
#include "document/controller/HistoryDocument.h"
#include "document/layout/LayoutObject.h"
#include "document/layout/NodePainter.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeObject.h"
#include "document/tree/ObjectData.h"
#include "foundation/StringTools.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "platform/display/Display.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/views/LWindow.h"
#include "platform/views/UCursor.h"
#include "platform/views/UPortScroll.h"
#include "scripting/diagnostics/JSDebuggerError.h"
#include "foundation/OnlineTools.h"
#include "userdata/history/GlobalHistory.h"
#include "zeph/Zeph.h"

namespace {

// The text-size factor stays within these, so that repeated presses can neither shrink the
// text to nothing nor grow it past what a page can lay out.
constexpr float kMinScaling = 0.25f;
constexpr float kMaxScaling = 8.0f;

// The last comparison demands that both texts end together, so "_topic" is not "_top". A shorter
// text differs at its ending zero, which stops the loop before it reads further.
bool Equal(const UniChar* a, const char16_t* b) {
    if (a == nullptr) return false;
    size_t i = 0;
    for (; b[i] != 0; ++i) {
        if (a[i] != UniChar(b[i])) return false;
    }
    return a[i] == 0;
}

bool IsReservedTarget(const UniChar* name) {
    for (const char16_t* reserved : {u"_blank", u"_new", u"_top", u"_tolmdownloadmanager", u"_parent", u"_self"}) {
        if (Equal(name, reserved)) return true;
    }
    return false;
}

bool SameText(const UniChar* attribute, const std::u16string& text) {
    if (attribute == nullptr) return false;
    return std::u16string_view(reinterpret_cast<const char16_t*>(attribute)) == text;
}

}  // namespace

// One queued open. It owns its referrer, file and history entry, because the caller's may be gone
// when SpendTime gets to it. A requestingDocument of 0 stands for no particular page, and the top
// page then does the opening.
struct BrowserArea::DelayedURL {
    bool fromPlugin = false;
    CURL url;
    std::unique_ptr<std::string> referer;
    std::unique_ptr<FSSpec> file;
    std::unique_ptr<HistoryDocument> entry;
    long requestingDocument = 0;
};

Zeph* BrowserArea::sCreatingOpener = nullptr;

BrowserArea::BrowserArea(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuperCommander)
    : LView(inID, inFrame, inSuperView),
      LCommander(inSuperCommander),
      CDragAndDrop(inSuperView ? inSuperView->GetWindow() : nullptr, this),
      mScriptErrors(std::make_unique<JSDebuggerError>()),
      mBaseFontSize(Preferences::sFontSize),
      mUserEncoding(SInt16(Preferences::sFontDefaultEncoding)) {
    SetFrameBinding(SBooleanRect{true, true, true, true});
    Rect frame;
    CalcLocalFrameRect(frame);
    mScroller = std::make_unique<ScrollingArea>(this, frame.left, frame.top, frame.right - frame.left,
                                                frame.bottom - frame.top, 0, 0, 0, 0, 0);
    mDocument = std::make_unique<Document>(this, nullptr);
    // The mouse helper refers to the document, so it is made after it and, in the destructor, goes
    // before it.
    mMouse = std::make_unique<DocumentMouse>(*mDocument);
}

BrowserArea::~BrowserArea() {
    // Set first: while the members go, ErrorStatusMayHaveChanged then broadcasts nothing, and
    // ScriptCloseWindow returns at once.
    mClosing = -1;
    StopIdling();
    StopRepeating();
    mMouse.reset();
    mDocument.reset();
    mErrorReporter.reset();  // with its window
    // mDebugger is emptied before the window is deleted, so a DebuggerClosed call during the
    // deletion would find nothing to do. The error list is taken from the window first, since it
    // belongs to this area.
    if (CJSDebuggerWindow* debugger = std::exchange(mDebugger, nullptr)) {
        debugger->SetErrorList(nullptr, nullptr);
        delete debugger;
    }
    mScroller.reset();
    mDelayed.clear();
}

// ---- Opening ------------------------------------------------------------------------------------

void BrowserArea::Open(const CURL& url, const char* referer, const FSSpec* file, std::unique_ptr<HistoryDocument> entry,
                       long requestingDocument, bool fromPlugin) {
    CURL copy = url;
    const UniChar* target = copy.GetTarget();
    DelayedURL* record = nullptr;
    if (!mDelayed.empty()) {
        // A request for the whole page makes the queued ones pointless, so they are dropped.
        // Requests for differently named targets stay side by side, so several frames can be
        // filled in one pass.
        if (target == nullptr || *target == 0 || Equal(target, u"_top")) {
            RemoveDelayedURL();
        } else {
            for (auto& queued : mDelayed) {
                // A second request for the same target takes the place of the first. Asked for
                // "menu", "main" and "menu" again, the queue keeps two records and the first holds
                // the last URL. The record is emptied before it is filled, because referrer and
                // file are set below only when given, and old ones would otherwise stay.
                const UniChar* other = queued->url.GetTarget();
                if (other != nullptr && std::u16string_view(reinterpret_cast<const char16_t*>(other)) ==
                                            std::u16string_view(reinterpret_cast<const char16_t*>(target))) {
                    *queued = DelayedURL{};
                    record = queued.get();
                    break;
                }
            }
        }
    }
    if (record == nullptr) {
        mDelayed.push_back(std::make_unique<DelayedURL>());
        record = mDelayed.back().get();
    }
    record->fromPlugin = fromPlugin;
    record->requestingDocument = requestingDocument;
    if (referer != nullptr) record->referer = std::make_unique<std::string>(referer);
    if (file != nullptr) record->file = std::make_unique<FSSpec>(*file);
    record->entry = std::move(entry);
    record->url = copy;
    StartIdling();
}

void BrowserArea::RemoveDelayedURL() { mDelayed.clear(); }

// ---- Error report -------------------------------------------------------------------------------

void BrowserArea::AddErrorDocument(long id, const char* url) {
    if (!Preferences::sErrProtocol) return;
    if (!mErrorReporter) mErrorReporter = std::make_unique<ErrorReporter>(this);
    mErrorReporter->AddDocument(id, url);
}

void BrowserArea::AddError(long id, unsigned char kind, short line, short column, short tag, short attribute,
                           short code, const char* text, long textLength) {
    if (!Preferences::sErrProtocol) return;
    if (!mErrorReporter) mErrorReporter = std::make_unique<ErrorReporter>(this);
    mErrorReporter->AddError(id, kind, column, line, code, tag, attribute, text, textLength);
    // Messages come by the hundred while a page is parsed: the window hears when the level
    // changes and the open error window when the parse reaches its next step.
    ErrorStatusMayHaveChanged();
    if ((kind & ErrorReporter::kGroupMask) == ErrorReporter::kGroupScript) mErrorReporter->Update();
}

void BrowserArea::RemoveErrorDocument(long id) {
    if (!mErrorReporter) return;
    mErrorReporter->Remove(id);
    ErrorStatusMayHaveChanged();
}

void BrowserArea::UpdateErrorReport() {
    if (mErrorReporter) mErrorReporter->Update();
    ErrorStatusMayHaveChanged();
}

// -1 means that the report is turned off, 0 that nothing was found, 1 warnings or hints, 2 errors.
// The checks go from the worst down, so a page with both errors and warnings gives 2.
SInt16 BrowserArea::GetErrorStatus(bool hintsFlag) const {
    if (!Preferences::sErrProtocol) return -1;
    if (!mErrorReporter) return 0;
    if (mErrorReporter->HasErrors()) return 2;
    if (mErrorReporter->HasWarnings()) return 1;
    return mErrorReporter->HasHints(hintsFlag) ? 1 : 0;
}

void BrowserArea::ShowErrors() {
    if (mErrorReporter) mErrorReporter->Open();
}

long BrowserArea::GetAnimationStatus() {
    Document* page = GetDocument();
    return page != nullptr ? page->GetAnimationStatus() : 0;
}

bool BrowserArea::IsImageMissing() {
    Document* page = GetDocument();
    return page != nullptr && page->ImagesMissing();
}

void BrowserArea::LoadImages() {
    Document* page = GetDocument();
    if (page == nullptr) return;
    page->LoadMissingImages();
    // Lets the window show the loading; SetBusyStatus drops this if the document is not loading
    // after all and nothing is queued.
    SetBusyStatus(true);
}

void BrowserArea::AnimateImages(bool inOn) {
    Document* page = GetDocument();
    if (page == nullptr) return;
    if (inOn)
        page->StartAnimations();
    else
        page->StopAnimations();
}

bool BrowserArea::SessionProtocolActive() {
    Document* page = GetDocument();
    return page != nullptr && page->SessionProtocolActive();
}

OSErr BrowserArea::ActivateSessionProtocol(bool inOn) {
    Document* page = GetDocument();
    const OSErr error = page != nullptr ? page->ActivateSessionProtocol(inOn) : OSErr(noErr);
    // The recording border comes or goes.
    if (error == noErr) Refresh();
    return error;
}

void BrowserArea::SetScriptError(bool runtime, bool error, long column, long line, const std::string& message,
                                 const std::string& source, long documentID) {
    // Errors are collected while the debugger is open, and without it if the setting asks for
    // that, so that a debugger opened later can show them.
    if (!mDebugger && !Preferences::sJScriptDebugger) return;
    std::string shown = source;
    if (shown.empty() && mDocument)
        if (Document* document = mDocument->GetDocumentWithID(documentID); document && document->GetURL())
            shown = document->GetURL();
    mScriptErrors->Add(runtime, error, int32_t(column), int32_t(line), message, CURL::WithoutCredentials(shown), false,
                       documentID);
    if (mDebugger) mDebugger->UpdateErrorList();
}

void BrowserArea::OpenScriptDebugger() {
    if (mDebugger) {
        mDebugger->Select();
        return;
    }
    mDebugger = dynamic_cast<CJSDebuggerWindow*>(WindowTools::Open(kDebuggerWindowID, nullptr));
    if (!mDebugger) return;
    mDebugger->SetErrorList(mScriptErrors.get(), this);
    mDebugger->UpdateFrames();
}

// Drops the pointer to a closed debugger, so that the next OpenScriptDebugger opens a new window
// instead of selecting one that is gone. A window that is not this area's changes nothing.
void BrowserArea::DebuggerClosed(CJSDebuggerWindow* window) {
    if (window == mDebugger) mDebugger = nullptr;
}

ElementList* BrowserArea::GetElementList(long documentID) {
    return mDocument ? mDocument->GetElementList(documentID) : nullptr;
}

bool BrowserArea::ShowSource(long documentID, short line, short column) {
    return mDocument && mDocument->ShowSource(documentID, line, column);
}

void BrowserArea::ErrorStatusMayHaveChanged() {
    const SInt16 status = GetErrorStatus(false);
    // Compared with the last status sent, so a run of messages of the same grade causes one
    // broadcast.
    if (status == mErrorStatus || mClosing < 0) return;
    mErrorStatus = status;
    BroadcastMessage(msg_AreaErrorStatusChanged, this);
}

// A queued open counts as busy, though its loading starts on a later pass.
bool BrowserArea::IsBusy() { return !mDelayed.empty() || (mDocument && mDocument->IsLoading()); }

bool BrowserArea::HasScriptTimer() { return mDocument && mDocument->HasScriptTimer(); }

bool BrowserArea::HasFastScriptTimer() { return mDocument && mDocument->HasFastScriptTimer(); }

namespace {

// Searches depth first: a child's own frames are looked through before its next sibling. The
// result is null when no frame has that exact name, and RunScript then uses the top page.
Document* FrameNamed(Document& inDocument, std::u16string_view inName) {
    for (Document* child : inDocument.GetChildDocuments()) {
        if (!child) continue;
        const UniChar* name = child->GetName();
        if (name && std::u16string_view(reinterpret_cast<const char16_t*>(name)) == inName) return child;
        if (Document* found = FrameNamed(*child, inName)) return found;
    }
    return nullptr;
}

}  // namespace

std::u16string BrowserArea::RunScript(const std::string& inText, const UniChar* inTarget, bool& outAnswered) {
    outAnswered = false;
    std::u16string result;
    if (!mDocument || inText.empty()) return result;
    Document* document = mDocument.get();
    if (inTarget && *inTarget)
        if (Document* frame = FrameNamed(*mDocument, reinterpret_cast<const char16_t*>(inTarget))) document = frame;
    document->ScriptDebugCall(inText.c_str(), result);
    // The engine gives no text for undefined (nor for an empty string).
    outAnswered = !result.empty();
    return result;
}

void BrowserArea::Stop() {
    if (mDocument) mDocument->Stop(true);
}

void BrowserArea::Reload(bool fromServer) {
    if (mDocument) mDocument->Reload(fromServer);
}

void BrowserArea::SpendTime(const EventRecord&) {
    if (mClosing != 0) {
        StopIdling();
        if (mClosing == 1) {
            // Marked as closed before the broadcast, because a listener may delete this area in
            // answer to it; no member is used afterwards.
            mClosing = -1;
            BroadcastMessage(msg_AreaClose, this);
        }
        return;
    }
    if (mDelayed.empty()) return;
    // Opens asked for while these run form a new queue for the next tick.
    std::vector<std::unique_ptr<DelayedURL>> queue = std::move(mDelayed);
    mDelayed.clear();
    // Stopped before the opens run: a call of Open during them queues anew and starts the idling
    // again, which a later stop would undo.
    StopIdling();
    // A tab that never showed more than an empty page does not keep it to go back to.
    if (!mDocument || !mDocument->IsLoading()) {
        const char* address = mDocument ? mDocument->GetDocumentURL().GetURL() : nullptr;
        if (address == nullptr || *address == 0 || (std::strcmp(address, "about:blank") == 0 && mHistory.Count() == 1))
            ClearHistory();
    }
    for (auto& request : queue) {
        if (!mDocument) continue;  // the area lost its page: the request is dropped
        Document* target = mDocument.get();
        if (request->requestingDocument > 0) {
            // The open is that page's (its origin decides what it may do): a page gone since
            // it asked asks for nothing.
            Document* asking = mDocument->GetDocumentWithID(request->requestingDocument);
            if (asking == nullptr) continue;
            target = asking;
        }
        // The source is chosen before the call below, since the move there empties request->entry.
        // A referrer counts first, then a saved frameset; a request with neither is opened as one
        // without referrer.
        OpenDocSource source = kOpenDocNoReferrer;
        if (request->referer && !request->referer->empty())
            source = kOpenDocFromPage;
        else if (request->entry && request->entry->CountChildren() > 0 && request->entry->mRestorable)
            source = kOpenDocHistoryMove;  // a saved frameset comes back as it was
        target->Open(request->url, request->referer ? request->referer->c_str() : nullptr, std::move(request->entry),
                     request->file.get(), source);
    }
}

// ---- Status, names, text size -------------------------------------------------------------------

void BrowserArea::SetStatus(const char* text, int kind) {
    // Kind 1 is the text of the link under the mouse, 2 the default and 0 plain text. With default
    // "D", link text "L" shows L; a plain "P" then changes nothing; an empty link text clears the
    // flag and leaves the status empty, so D is shown. P is not kept for later.
    const std::string value = text != nullptr ? text : "";
    if (kind == 2) mDefaultStatus = value;
    if (kind == 1) mLinkStatusShown = !value.empty();
    // A plain status never covers the link under the mouse.
    if (!mLinkStatusShown || kind == 1) mStatus = value;
    if (mStatus.empty()) mStatus = mDefaultStatus;
    BroadcastMessage(msg_AreaStatusChanged, this);
}

void BrowserArea::ShowStatusNow(const std::string& text) {
    SetStatus(text.c_str(), 0);
    if (LWindow* window = GetWindow()) window->UpdatePort();
}

// A reserved name is refused and the old one stays, so that a link to "_blank" is not taken as
// meaning this area. Null removes the name; mHasName tells that apart from an empty name.
void BrowserArea::SetName(const UniChar* name) {
    if (name != nullptr && name[0] == u'_' && IsReservedTarget(name)) return;
    mHasName = name != nullptr;
    mName = name != nullptr ? std::u16string(reinterpret_cast<const char16_t*>(name)) : std::u16string();
}

bool BrowserArea::ContainsTarget(const UniChar* target) const {
    if (target == nullptr || *target == 0) return true;
    if (mHasName && SameText(target, mName)) return true;
    // "_blank" and "_new" are left out, because they ask for another window. A missing target has
    // already been taken as this area.
    for (const char16_t* own : {u"_self", u"_top", u"_tolmdownloadmanager", u"_parent"}) {
        if (Equal(target, own)) return true;
    }
    return false;
}

// Steps multiply or divide by 1.1, so one press up and one down cancel out within the limits. From
// 1.0, the 22nd press up would give about 8.14 and is held at 8; the 15th down would give about
// 0.239 and is held at 0.25.
void BrowserArea::IncreaseTextSize() {
    mScaling = std::min(mScaling * 1.1f, kMaxScaling);
    ApplyTextSize();
}

void BrowserArea::DecreaseTextSize() {
    mScaling = std::max(mScaling / 1.1f, kMinScaling);
    ApplyTextSize();
}

void BrowserArea::StandardTextSize() {
    mScaling = 1.0f;
    ApplyTextSize();
}

void BrowserArea::SetFontSize(short size) {
    mBaseFontSize = size;
    // The factor goes back to 1, so the chosen size is shown as it is and not multiplied by
    // earlier steps.
    mScaling = 1.0f;
    ApplyTextSize();
}

void BrowserArea::SetEncoding(SInt16 inEncoding) {
    // Stored before the reload, because a document asks for it through msg_DocumentAskEncoding,
    // which ListenToMessage answers from this member. Without a document it waits here for one.
    mUserEncoding = inEncoding;
    if (!mDocument) return;
    mDocument->SetUserChosenEncoding(true);
    mDocument->Reload(false);
}

void BrowserArea::ReRender(bool inReload) {
    if (mDocument) mDocument->Reflow(true, inReload);
}

void BrowserArea::ApplyChangedSettings() {
    mBaseFontSize = Preferences::sFontSize;
    if (mDocument) mDocument->ApplyChangedSettings();
    Refresh();
}

void BrowserArea::ApplyTextSize() {
    if (!mDocument) return;
    mDocument->SetDefaultFontSize();
    mDocument->Reflow(true, false);
}

bool BrowserArea::SendRequest(SInt32 number) {
    switch (number) {
        case kAreaRequestClose: BroadcastMessage(msg_AreaClose, this); return true;
        case kAreaRequestSave:
            // Any process of the session could name any file to be written: not taken. Saving
            // is the user's command, with the file chosen in the save dialog.
            return false;
        case kAreaRequestPrint: Print(true); return true;
        default: return false;
    }
}

// Does the printing once it is set; while it is null, Print does nothing.
void (*BrowserArea::sPrintPage)(BrowserArea&) = nullptr;

void BrowserArea::Print(bool) {
    if (GetOnlineToolsHost().IsKioskMode() || !mDocument || !sPrintPage) return;
    sPrintPage(*this);
}

// ---- Fragments ----------------------------------------------------------------------------------

void BrowserArea::GoToFragment() {
    if (!mDocument) return;
    if (mDocument->GetPendingScroll() < 0) return;
    mDocument->GoToPendingScroll();
    // Whatever the target, what was typed into the page's forms comes back.
    mDocument->RestoreHistoryForms();
    mDocument->SetPendingScroll(0);
}

// ---- The document's view ------------------------------------------------------------------------

void BrowserArea::GetViewSize(SInt32& width, SInt32& height) {
    const Rect content = GetContentRect();
    width = content.right - content.left;
    height = content.bottom - content.top;
    mLaidOutWidth = width;
}

void BrowserArea::Refresh() {
    // The order counts: the scroll bars are settled first, then the frames are placed in the
    // content rectangle, and the redraw is asked for when both are done.
    mHasFixedContent = FindFixedContent();
    SetScrollbars();
    LayoutFrameset();
    LView::Refresh();
}

// Looks for a box with fixed position or a background that does not scroll, as both stay in place
// while the rest of the page moves. The walk ends at the first one found; elements without a box
// or layout properties are passed over.
bool BrowserArea::FindFixedContent() const {
    Node* root = mDocument ? mDocument->GetRootNode() : nullptr;
    if (root == nullptr) return false;
    NodeIterator walk(root, nullptr);
    for (Node* n = root; n != nullptr; n = walk.GetNext()) {
        if (!n->IsElement()) continue;
        if (LayoutObject* box = LayoutObject::Of(n);
            box != nullptr && box->GetPositionKind() == LayoutObject::kPositionFixed)
            return true;
        if (const LayoutProperties* style = n->GetLayoutPropertiesIfAny();
            style != nullptr && !style->GetBackgroundScrolling())
            return true;
    }
    return false;
}

void BrowserArea::StartLoading(CURL& url) {
    mScroller->SetVerticalAlways(false);  // a new page earns the bar again
    mPageStarted = true;
    // A step through the history has already set the flag in OpenHistoryEntry, so no entry is
    // added and the load fills the one stepped to. With entries A, B and C, going back from C
    // leaves three entries with the index at 2, and FinishLoading replaces B.
    if (!mHistoryPending) {
        // A new page: its entry now, completed when it has loaded.
        mHistoryPending = true;
        mHistory.Add(std::make_unique<HistoryDocument>(url.GetURL()));
        if (mDocument) mDocument->SetCurrentHistoryIndex(mHistory.GetCurrentIndex());
    }
    BroadcastMessage(msg_AreaAddressChanged, this);
}

void BrowserArea::FinishLoading() {
    if (mDocument) {
        std::unique_ptr<HistoryDocument> entry = mDocument->GetHistory(true);
        // The visit enters the global history, which draws links to it as visited.
        if (entry) GlobalHistory::Add(*entry);
        // The entry made at the start of the load is replaced by the complete one; without a
        // pending entry, or with an empty history, it is added instead. Both calls take the
        // pointer over, so the global history has to read it before them.
        if (mHistoryPending && mHistory.GetCurrentIndex() > 0)
            mHistory.Set(std::move(entry));
        else
            mHistory.Add(std::move(entry));
        mDocument->SetCurrentHistoryIndex(mHistory.GetCurrentIndex());
    }
    // Cleared once the entry is stored: the next StartLoading then counts as a new visit, and
    // StopAndKeepPage finds no started page to finish.
    mHistoryPending = false;
    mPageStarted = false;
    BroadcastMessage(msg_AreaHistoryChanged, this);
    SetScrollbars();
    GoToFragment();
    LView::Refresh();
    BroadcastMessage(msg_AreaTitleChanged, this);
}

// ---- Back and forward ---------------------------------------------------------------------------

SInt16 BrowserArea::CountPrevHistory() const { return SInt16(std::max(mHistory.GetCurrentIndex() - 1, 0)); }

// The index counts from 1. With 5 entries and the index at 2, one page lies behind and 5 - 2 = 3
// lie ahead.
SInt16 BrowserArea::CountNextHistory() const {
    return SInt16(std::max(mHistory.Count() - mHistory.GetCurrentIndex(), 0));
}

const std::u16string* BrowserArea::GetPrevHistoryTitle(SInt16 n) {
    return mHistory.GetTitle(SInt16(mHistory.GetCurrentIndex() - n));
}

const std::u16string* BrowserArea::GetNextHistoryTitle(SInt16 n) {
    return mHistory.GetTitle(SInt16(mHistory.GetCurrentIndex() + n));
}

void BrowserArea::HistoryPrev(SInt16 n) { OpenHistoryEntry(SInt16(-n)); }

void BrowserArea::HistoryNext(SInt16 n) { OpenHistoryEntry(n); }

void BrowserArea::ScriptHistoryStep(SInt16 step) {
    if (step != 0) OpenHistoryEntry(step);
}

void BrowserArea::ScriptCloseWindow() {
    if (mClosing != 0) return;
    // A window a script opened, or one still on its first page, closes at once; any other the
    // page may close only when the user agrees.
    Zeph* engine = mDocument ? mDocument->GetEngine() : nullptr;
    if (engine != nullptr && !engine->mayCloseItself()) {
        Str255 name;
        const LWindow* window = GetWindow();
        PStrCopy(name, window ? window->GetDescriptor().c_str() : "");
        // mClosing is checked again because events can run while the dialog is up, and the area
        // may have begun to close by then.
        if (Dialog::ScriptCloseWindow(name, this) == msg_Cancel || mClosing != 0) return;
    }
    // Closed on the next pass, outside the page's running script.
    mClosing = 1;
    StartIdling();
}

void BrowserArea::OpenHistoryEntry(SInt16 step) {
    const SInt16 before = mHistory.GetCurrentIndex();
    const SInt16 now = mHistory.MoveCurrentIndex(step);
    // A step that goes nowhere loads nothing, so it must not turn the next visit into a
    // replacement of the page shown.
    if (now == before) return;
    // Set before Open, so that the StartLoading of this load finds the flag and does not add an
    // entry.
    mHistoryPending = true;
    std::unique_ptr<HistoryDocument> entry = mHistory.Get(now);
    if (mDocument) mDocument->Open(std::move(entry), kOpenDocHistoryMove);
    BroadcastMessage(msg_AreaHistoryChanged, this);
}

void BrowserArea::StopAndKeepPage() {
    Stop();
    // Before its first data the old page is still shown, under its own entry: a snapshot
    // now would be put in the place of the entry that was asked for.
    if (mPageStarted) FinishLoading();
}

void BrowserArea::ClearHistory() {
    mHistory.Clear();
    BroadcastMessage(msg_AreaHistoryChanged, this);
}

void BrowserArea::UpdateHistory(SInt16 index) {
    // The page about to go is kept as it is now, scroll position included, so that coming
    // back shows it where it was left.
    if (index < 1 || index > mHistory.Count() || !mDocument) return;
    mHistory.SetAt(index, mDocument->GetHistory(false));
}

void* BrowserArea::GetFavIcon() const { return mDocument ? mDocument->GetFavIcon() : nullptr; }

void* BrowserArea::GetFavIconNode() const { return mDocument ? mDocument->GetFavIconNode() : nullptr; }

void BrowserArea::TitleChanged() { BroadcastMessage(msg_AreaTitleChanged, this); }

void BrowserArea::SetBusyStatus(bool busy) {
    // A report of work is passed on only if an open is queued or the document is loading. The end
    // of work goes through unchecked and announces the title as well.
    if (busy && mDelayed.empty() && (!mDocument || !mDocument->IsLoading())) return;
    BroadcastMessage(msg_AreaBusyChanged, this);
    if (!busy) BroadcastMessage(msg_AreaTitleChanged, this);
}

void BrowserArea::ListenToMessage(MessageT inMessage, void* ioParam) {
    if (inMessage >= msg_ScrollVertical && inMessage <= msg_ScrollAskHorizontal) {
        auto* scroll = static_cast<ScrollMessage*>(ioParam);
        if (scroll != nullptr && scroll->owner == nullptr) ProcessScrollMessage(inMessage, scroll);
        return;
    }
    switch (inMessage) {
        case msg_DocumentAskSecure:
            // The two ask messages work the other way round: ioParam points to the asker's
            // variable, a UInt8 here and an SInt16 for the encoding, and the answer is written
            // there. The types have to agree with the sender's.
            if (ioParam != nullptr) *static_cast<UInt8*>(ioParam) = mSecure ? 1 : 0;
            break;
        case msg_DocumentSecure: {
            const bool secure = ioParam != nullptr && *static_cast<long*>(ioParam) != 0;
            if (secure != mSecure) {
                mSecure = secure;
                BroadcastMessage(msg_AreaSecureChanged, this);
            }
            break;
        }
        case msg_DocumentStatus: SetStatus(static_cast<const char*>(ioParam), 1); break;
        case msg_DocumentDefaultStatus: SetStatus(static_cast<const char*>(ioParam), 2); break;
        case msg_DocumentStatusText: SetStatus(static_cast<const char*>(ioParam), 0); break;
        case msg_DocumentLoadState:
            for (MessageT m :
                 {msg_AreaBusyChanged, msg_AreaHistoryChanged, msg_AreaStdLinksChanged, msg_AreaErrorStatusChanged})
                BroadcastMessage(m, this);
            break;
        case msg_DocumentURLChanged: BroadcastMessage(msg_AreaAddressChanged, this); break;
        case msg_DocumentAskEncoding:
            if (ioParam != nullptr) *static_cast<SInt16*>(ioParam) = mUserEncoding;
            break;
        case msg_DocumentBusy: SetBusyStatus(ioParam != nullptr && *static_cast<long*>(ioParam) != 0); break;
        case msg_DocumentFormFocus: BroadcastMessage(msg_AreaFormFocus, nullptr); break;
        case msg_DocumentBlockedPopups: BroadcastMessage(msg_AreaPopupsChanged, this); break;
        case msg_DocumentFeeds: BroadcastMessage(msg_AreaFeedsChanged, this); break;
        case msg_DocumentRemoved:
            // This message has to arrive while the document still exists, as its number is read
            // below. The mouse helper is told to forget, so that it does not hold on to a page
            // about to go.
            if (mMouse) mMouse->Forget();
            // Its script errors go from the debugger's list.
            if (ioParam) mScriptErrors->RemoveDocument(static_cast<Document*>(ioParam)->GetDocumentID());
            if (mDebugger) mDebugger->UpdateErrorList();
            break;
        default: break;
    }
}

// ---- Frames -------------------------------------------------------------------------------------

FrameDocumentPtr BrowserArea::CreateFrameDocument(Document& page, Node* frame, const FrameRequest& request) {
    auto* view = new FrameView(*this, this, request);
    auto* document = new Document(view, &page, page.IsPrinting(), request.isolated);
    FrameDocumentPtr child(document);
    // Has to come before LayoutFrameset, which deletes frame views that have no document. The
    // document belongs to the returned pointer, the view to this area's list.
    view->SetDocument(document, frame);
    mFrameViews.push_back(view);
    LayoutFrameset();
    return child;
}

LCommander& BrowserArea::KeyTarget() {
    // The frame clicked last takes the page's keys.
    for (FrameView* view : mFrameViews) {
        if (view->IsTarget() && view->GetDocument() != nullptr) return *view;
    }
    return *this;
}

FrameView* BrowserArea::GetFrameView(Node* frame) const {
    for (FrameView* view : mFrameViews) {
        // A view whose document has gone stays in the list until the next LayoutFrameset, so it
        // must be skipped here.
        if (view->GetFrameNode() == frame && view->GetDocument() != nullptr) return view;
    }
    return nullptr;
}

void BrowserArea::LayoutFrameset() {
    // Views left without a document are deleted before anything is laid out, so that the layout
    // does not meet them.
    std::erase_if(mFrameViews, [](FrameView* view) {
        if (view->GetDocument() != nullptr) return false;
        delete view;
        return true;
    });
    Node* frameset = mDocument ? mDocument->GetFrameNode() : nullptr;
    if (frameset == nullptr) {
        // The page is not a frameset: areas and borders left from an earlier one are hidden, or
        // they would stay over the page.
        for (LPane* pane : mSubPanes) {
            if (dynamic_cast<FramesetArea*>(pane) != nullptr || dynamic_cast<FramesetBorder*>(pane) != nullptr)
                pane->Hide();
        }
        return;
    }
    const Rect content = GetContentRect();
    BuildFramesetViews(*this, content, frameset, mDocument->GetDisplayPrefs(), content, 1,
                       [this](Node* frame) { return GetFrameView(frame); });
}

// --- The Tab key's walk ---

namespace {

// The iframe (or object) element whose nested page a document is; null for another.
NodeObject* NestingElement(Node* inNode, const Document* inChild) {
    auto* object = dynamic_cast<NodeObject*>(inNode);
    return object && object->GetData() && object->GetHTMLDocument() == inChild ? object : nullptr;
}

// The document and, after it, its frames' and iframes' documents by the place of their
// elements in its tree, each followed by its own.
void AddInFocusOrder(Document& inDocument, std::vector<Document*>& ioOut) {
    // A frameset page has no controls and nothing to scroll of its own.
    if (inDocument.GetFrameNode() == nullptr) ioOut.push_back(&inDocument);
    const std::vector<Document*> children = inDocument.GetChildDocuments();
    if (children.empty()) return;
    Node* root = inDocument.GetRootNode();
    if (root == nullptr) return;
    NodeIterator walk(root, nullptr);
    // The tree decides the order, not the list of children. A page with iframes A and B, where A
    // holds C, gives page, A, C, B. A child whose element is not in the tree is left out.
    for (Node* node = root; node != nullptr; node = walk.GetNext())
        for (Document* child : children)
            if (child->GetFrameElement() == node || NestingElement(node, child)) AddInFocusOrder(*child, ioOut);
}

// The nested page's element in its parent page; null for a frame's document or the top one.
NodeObject* NestingElementOf(const Document* inDocument) {
    Document* parent = inDocument ? inDocument->GetParentDocument() : nullptr;
    Node* root = parent ? parent->GetRootNode() : nullptr;
    if (root == nullptr) return nullptr;
    NodeIterator walk(root, nullptr);
    for (Node* node = root; node != nullptr; node = walk.GetNext())
        if (NodeObject* object = NestingElement(node, inDocument)) return object;
    return nullptr;
}

}  // namespace

std::vector<Document*> BrowserArea::GetFocusDocuments() const {
    std::vector<Document*> documents;
    if (mDocument) AddInFocusOrder(*mDocument, documents);
    return documents;
}

LCommander* BrowserArea::GetDocumentCommander(Document* inDocument) const {
    if (inDocument == nullptr) return nullptr;
    // The top page's commander is the area itself, a frame's is its view, and an iframe's is the
    // data object of its element. The cheap comparisons come before the last case, which walks the
    // parent's tree.
    if (inDocument == mDocument.get()) return const_cast<BrowserArea*>(this);
    for (FrameView* view : mFrameViews)
        if (view->GetDocument() == inDocument) return view;
    // An iframe's page takes the keys through its element's data, as a click into it gives them.
    if (NodeObject* element = NestingElementOf(inDocument)) return dynamic_cast<LCommander*>(element->GetData());
    return nullptr;
}

void BrowserArea::ScrollBoxIntoView(Document* inDocument, const Rect& inBox) {
    if (inDocument == mDocument.get()) {
        ScrollBoxIntoView(inBox);
        return;
    }
    // A document that is neither the top page nor a frame's matches no view, and nothing scrolls.
    for (FrameView* view : mFrameViews)
        if (view->GetDocument() == inDocument) view->ScrollBoxIntoView(inBox);
}
