#include "document/controller/Document.h"

#include "foundation/StringList.h"
#include "net/load/Prefetch.h"
#include "document/controller/DelayedActions.h"
#include "document/controller/DocumentRefresh.h"
#include "document/controller/DocumentScripting.h"
#include "document/controller/DocumentServices.h"
#include "document/controller/FileUpdateCheck.h"
#include "document/controller/HistoryDocument.h"
#include "document/style/StyleSheet.h"
#include "document/layout/LayoutObject.h"
#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/Node.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeFrame.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeRef.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/Parser.h"
#include "foundation/AsciiCase.h"
#include "zeph/Zeph.h"
#include "zeph/ZephMessages.h"
#include "foundation/CHandleStream.h"
#include "foundation/UnicodeText.h"
#include "foundation/settings/Preferences.h"
#include "net/load/GlobalDownloadManager.h"
#include "net/load/NetworkError.h"
#include "net/store/SessionProtocol.h"
#include "platform/files/FSSpec.h"
#include "platform/graphics/Region.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Clock.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

long Document::sNextDocumentID = 0;
std::vector<Document*> Document::sLiveDocuments;
bool Document::sShowScriptAlert = false;
NetworkError* Document::sNetworkError = nullptr;

// Construction -------------------------------------------------------------------------------------

Document::Document(DocumentView* view, Document* parent, bool printing, bool isolated) : mView(view), mParent(parent) {
    Initialize();
    SetFlag(kPrinting, printing);
    if (mParent != nullptr) {
        mParent->mChildren.push_back(this);
        // One level below its page; a frameset's frame is given its depth in cells when built.
        mFrameDepth = mParent->mFrameDepth + 1;
    }
    if (mView != nullptr) AddListener(mView);
    DocumentServices& services = GetDocumentServices();
    Zeph* opener = IsTopLevel() && mView != nullptr ? mView->GetOpener() : nullptr;
    // Made by its parent page, or by the page whose script opened its window: what it shows
    // before a page of its own (about:blank) is theirs, as they are now.
    if (mParent != nullptr) {
        mCreatorOrigin = mParent->mOrigin;
    } else if (Document* from = opener != nullptr ? FindDocumentWithID(opener->getDocumentID()) : nullptr) {
        mCreatorOrigin = from->mOrigin;
    }
    mOrigin = mCreatorOrigin;
    const long limit = Preferences::sJScriptUseTimeout != 0 ? long(Preferences::sJScriptTimeout) : 65536;
    Zeph* parentEngine = isolated ? nullptr : ParentEngine();
    Zeph* topEngine = isolated ? nullptr : TopEngine();
    mEngine = services.OpenScriptWindow(*this, parentEngine, topEngine, opener, ScriptFlags(), limit);
    mFlags |= kAlive;
}

Document::Document(Node* root, std::unique_ptr<ElementList> elementList) {
    Initialize();
    mFlags |= kDetached;
    mElementList = std::move(elementList);
    // Every node of the tree belongs to this document from now on.
    for (Node* node = root; node != nullptr;) {
        node->SetDocument(this);
        if (node->GetFirstChild() != nullptr) {
            node = node->GetFirstChild();
            continue;
        }
        while (node != nullptr && node != root && node->GetNextSibling() == nullptr) node = node->GetParent();
        node = node == nullptr || node == root ? nullptr : node->GetNextSibling();
    }
    mRoot = root;
    mFlags |= kAlive;
    // Its own engine makes the wrappers of its nodes, one per node, for every window that
    // reaches it.
    GetScriptEngine();
}

Zeph* Document::GetScriptEngine() {
    if (mEngine == nullptr && (mFlags & kDetached) && (mFlags & kAlive)) {
        const long limit = Preferences::sJScriptUseTimeout != 0 ? long(Preferences::sJScriptTimeout) : 65536;
        mEngine = GetDocumentScripting().OpenScriptXML(*this, limit);
    }
    return mEngine;
}

bool Document::AdoptRoot(Node* element) {
    if (!(mFlags & kDetached) || mRoot != nullptr || element == nullptr || element->GetParent() != nullptr ||
        !element->IsElement())
        return false;
    GetRemovedNode(element);
    mRoot = element;
    return true;
}

void Document::ForgetXMLEngine() {
    if (!(mFlags & kDetached)) return;
    mEngine = nullptr;
    std::vector<Node*> stack(mDetachedNodes.begin(), mDetachedNodes.end());
    if (mRoot != nullptr) stack.push_back(mRoot);
    while (!stack.empty()) {
        Node* node = stack.back();
        stack.pop_back();
        node->ForgetScriptWrapper();
        for (Node* attribute = node->GetFirstAttribute(); attribute != nullptr; attribute = attribute->GetNextSibling())
            attribute->ForgetScriptWrapper();
        for (Node* child = node->GetFirstChild(); child != nullptr; child = child->GetNextSibling())
            stack.push_back(child);
    }
}

void Document::Initialize() {
    sLiveDocuments.push_back(this);
    mFlags = kKeepDocumentID;
    mPendingFinishFile = -1;
    mPendingFinishDownload = -1;
    mLastBusyState = -1;
    mMarginH = -1;
    mMarginV = -1;
    GetDocumentServices().GetPreferences(nullptr, mDisplay, mEmbed, mScript, mNetwork, mCookie, mCompatibility);
    LayoutProperties::InheritanceChanged();
    TakeNextDocumentID();
    SetDefaultFontSize();
    ResetPageColors();
}

void Document::ResetPageColors() {
    mTextColor = Preferences::sHTMLTextCol;
    mLinkColor = Preferences::sHTMLLinkCol;
    mVisitedLinkColor = Preferences::sHTMLVLinkCol;
    mActiveLinkColor = Preferences::sHTMLALinkCol;
}

void Document::TakeNextDocumentID() { mDocumentID = ++sNextDocumentID; }

// The style sheets' messages on their way to the page view's error list. Once the document is
// being destroyed the view may be going too, so what its sheets say as they go is dropped.
class DocumentStyleErrors final : public StyleErrorList {
public:
    explicit DocumentStyleErrors(Document& document) : mDocument(&document) {}
    void Detach() { mDocument = nullptr; }

    void AddDocument(long id, const char* url) override {
        if (DocumentView* view = View()) view->AddErrorDocument(id, url);
    }
    void AddError(long id, unsigned char kind, long column, long line, short number, const char* text,
                  long length) override {
        // The list keeps 16-bit positions; a longer sheet's later lines show the largest.
        const auto clamp = [](long value) { return short(std::clamp<long>(value, 0, 32767)); };
        if (DocumentView* view = View())
            view->AddError(id, kind, clamp(line), clamp(column), 0, 0, number, text, length);
    }
    void Remove(long id) override {
        if (DocumentView* view = View()) view->RemoveErrorDocument(id);
    }

private:
    DocumentView* View() const {
        if (mDocument == nullptr || (mDocument->mFlags & DocumentFlags::kBuildingInternalPage)) return nullptr;
        return mDocument->mView;
    }
    Document* mDocument;  // null once the document is going
};

Document::~Document() {
    mFlags &= ~kAlive;
    if (mStyleErrors) mStyleErrors->Detach();
    // Lookups by id (scripts' messages, other windows) must not find a document that is gone.
    std::erase(sLiveDocuments, this);
    StopIdling();
    StopRepeating();
    StopListening();
    Stop(true);
    RemoveDocument();
    if (!(mFlags & kDetached))
        GetDocumentServices().CloseScriptWindow(*this, mEngine);
    else if (mEngine != nullptr)
        GetDocumentScripting().CloseScriptXML(*this, mEngine);
    mScriptState.reset();
    mEngine = nullptr;
    DeleteTree();
    for (Document* child : mChildren) child->mParent = nullptr;
    if (mParent != nullptr) std::erase(mParent->mChildren, this);
    FreePrefsNetwork(mNetwork);
    mRefreshTimer.reset();
    // A page that goes ends its recording; the archive keeps what was written.
    (void)SessionProtocol::Close(this);
}

long Document::GetSessionID() { return SessionProtocol::CheckSessionID(GetTopDocument()); }

OSErr Document::ActivateSessionProtocol(bool inOn) {
    if (!inOn) {
        (void)SessionProtocol::Close(this);  // a page not being recorded is off already
        return noErr;
    }
    return SessionProtocol::New(this);
}

bool Document::SessionProtocolActive() const { return SessionProtocol::CheckSessionID(this) != 0; }

void Document::Delete(Document* document) { delete document; }

// Identity and relations ------------------------------------------------------------------------------

Document* Document::FindDocumentWithID(long id) {
    for (Document* document : sLiveDocuments) {
        if (document->mDocumentID == id) return document;
    }
    return nullptr;
}

bool Document::ResolveScriptURL(void* handle, bool zephScheme, const char* script, bool fromPageView,
                                std::u16string& result) {
    result.clear();
    if (script == nullptr) return false;
    // The inspector's engine reads every window: its pages open only when the user asks, never
    // for a page (whose own page could then carry what it read to its site).
    if (zephScheme) return fromPageView && GetDocumentScripting().ResolveZephURL(script, result);
    const auto live = std::find(sLiveDocuments.begin(), sLiveDocuments.end(), static_cast<Document*>(handle));
    if (live == sLiveDocuments.end() || !(*live)->IsAlive()) return false;
    GetDocumentScripting().ResolveJavaScriptURL(**live, script, result, fromPageView);
    return !result.empty();
}

void Document::ScriptDebugCall(const char* text, std::u16string& answer) {
    GetDocumentScripting().ScriptDebugCall(*this, text, answer);
}

Document* Document::GetDocumentWithID(long id) {
    if (id == mDocumentID) return this;
    for (Document* child : mChildren) {
        if (Document* found = child->GetDocumentWithID(id)) return found;
    }
    return nullptr;
}

ElementList* Document::GetElementList(long documentID) {
    if (documentID == 0 || documentID == mDocumentID) return mElementList.get();
    for (Document* child : mChildren) {
        if (ElementList* list = child->GetElementList(documentID)) return list;
    }
    return nullptr;
}

Document* Document::GetTopDocument() {
    Document* document = this;
    while (document->mParent != nullptr && !(document->mFlags & kActsAsTopLevel)) document = document->mParent;
    // In kiosk mode a root page's frames act as top level; the page itself answers for the view.
    if ((document->mFlags & kKioskRootPage) && document->mView != nullptr &&
        document->mView->GetMainDocument() != nullptr)
        return document->mView->GetMainDocument();
    return document;
}

Document* Document::GetTargetFrame(const UniChar* name) {
    if (name == nullptr || *name == 0) return nullptr;
    for (Document* child : mChildren) {
        if (child->mName == ToU16String(name)) return child;
    }
    for (Document* child : mChildren) {
        if (Document* found = child->GetTargetFrame(name)) return found;
    }
    return nullptr;
}

void Document::SetActsAsTopLevel(bool on) { SetFlag(kActsAsTopLevel, on); }

Zeph* Document::ParentEngine() const {
    return mParent != nullptr && !(mFlags & kActsAsTopLevel) ? mParent->mEngine : nullptr;
}

Zeph* Document::TopEngine() {
    Document* top = GetTopDocument();
    return top != nullptr ? top->mEngine : nullptr;
}

long Document::ScriptFlags() const { return (mScript.mEngineFlag0 != 0 ? 1 : 0) | (mScript.mEngineFlag1 != 0 ? 2 : 0); }

// Page data -----------------------------------------------------------------------------------------

void Document::SetReferer(const char* referer) {
    if (referer != nullptr && *referer != 0) {
        mReferer = referer;
    } else if (mReferer.rfind("about:cache", 0) != 0) {
        mReferer.clear();
    }
}

void Document::SetNewURL(CURL& url) {
    if (!(mFlags & kURLSetForLoad)) {
        const char* asker = mHistoryEntry != nullptr ? mHistoryEntry->GetReferer() : nullptr;
        if (mOpenSource == kOpenDocHistoryMove && mHistoryEntry != nullptr) {
            SetReferer(asker);
        } else if (mOpenSource == kOpenDocNoReferrer && mHistoryEntry != nullptr) {
            // What the user typed, bookmarked or took from the history came from no page:
            // the page shown before is not handed to the new site as its referrer.
            SetReferer(nullptr);
        } else if (asker != nullptr && *asker != 0 && CURL::TakesOpenerOrigin(url.GetURL())) {
            // A page without an origin of its own stands for the page that asked for it, which
            // need not be the one shown here before (a frame another frame sent it to).
            CURL opener(asker);
            SetReferer(StripUserInfo(opener).c_str());
        } else if (const char* from = GetPageURL(); from != nullptr && *from != 0 && GetURL() != nullptr) {
            // The page we came from (for one without an origin of its own, the page it stands
            // for), without its user name and password.
            CURL previous(from);
            SetReferer(StripUserInfo(previous).c_str());
        }
        mFlags |= kURLSetForLoad;
    }
    mURL = url;
}

std::string Document::StripUserInfo(CURL& url) {
    const char* text = url.GetURL();
    return text == nullptr ? std::string() : CURL::WithoutCredentials(text);
}

std::u16string Document::GetTitle() {
    if (!mTitle.empty()) return mTitle;
    return mURL.GetUnicodeURL();
}

void Document::SetTitle(const UniChar* text, long length) {
    if (text == nullptr)
        length = 0;
    else if (length < 0)
        length = UnicodeText::UniCharStringLength(text);
    long start = 0, end = length;
    while (start < end && IsHTMLSpace(text[start])) ++start;
    while (end > start && IsHTMLSpace(text[end - 1])) --end;
    mTitle.assign(reinterpret_cast<const char16_t*>(text) + start, reinterpret_cast<const char16_t*>(text) + end);
    for (char16_t& c : mTitle) {
        if (c == '\r' || c == '\n') c = ' ';
    }
    if (mView != nullptr) mView->TitleChanged();
}

void Document::SetName(const UniChar* name) {
    mName = ToU16String(name);
    if (IsTopLevel() && !(mFlags & kKioskRootPage) && mView != nullptr) mView->SetName(GetName());
}

void Document::SetBaseURL(const char* url, const UniChar* target) {
    if (url != nullptr) {
        mBaseURL = std::make_unique<CURL>(mURL.GetURL(), url);
    } else {
        mBaseURL = std::make_unique<CURL>(mURL);
    }
    mBaseTarget = ToU16String(target);
}

const char* Document::GetBaseURL() {
    if (mBaseURL != nullptr) return mBaseURL->GetURL();
    const char* own = mURL.GetURL();
    if ((own == nullptr || *own == 0) && mParent != nullptr && !mReferer.empty()) {
        // A frame without a URL of its own (written by script) resolves against its referrer.
        if (mBaseFromReferer.empty()) mBaseFromReferer = mReferer;
        return mBaseFromReferer.c_str();
    }
    return own;
}

const char* Document::GetURL() {
    const char* text = mURL.GetURL();
    return text != nullptr && *text != 0 ? text : nullptr;
}

const char* Document::GetPageURL() {
    const char* own = GetURL();
    if (own != nullptr && !CURL::TakesOpenerOrigin(own)) return own;
    // The page that opened this one hands its own origin on as the referrer (frames, links,
    // script opens), so that a chain of such pages keeps the first one's.
    if (!mReferer.empty()) return mReferer.c_str();
    if (mParent != nullptr) return mParent->GetPageURL();
    return own;
}

void Document::SetMargins(short horizontal, short vertical) {
    mMarginH = horizontal;
    mMarginV = vertical;
}

void Document::GetMargins(int32_t& horizontal, int32_t& vertical) const {
    horizontal = mMarginH;
    vertical = mMarginV;
}

void Document::SetDoctypeLevel(long level) {
    mDoctypeLevel = level;
    // A table's colour inheritance depends on it.
    LayoutProperties::InheritanceChanged();
}

void Document::ApplyChangedSettings() {
    FreePrefsNetwork(mNetwork);
    const char* url = mURL.GetURL();
    GetDocumentServices().GetPreferences(url && *url ? url : nullptr, mDisplay, mEmbed, mScript, mNetwork, mCookie,
                                         mCompatibility);
    LayoutProperties::InheritanceChanged();  // the compatibility settings decide white-space
    // The body gives its own colours again when the page is styled anew.
    ResetPageColors();
    for (Document* child : mChildren) child->ApplyChangedSettings();
    SetDefaultFontSize();
    Reflow(true, false);
}

void Document::UpdatePreferences(CURL& url) {
    FreePrefsNetwork(mNetwork);
    GetDocumentServices().GetPreferences(url.GetURL(), mDisplay, mEmbed, mScript, mNetwork, mCookie, mCompatibility);
    LayoutProperties::InheritanceChanged();
}

void Document::BroadcastText(MessageT message, const char* text) {
    BroadcastMessage(message, const_cast<char*>(text != nullptr ? text : ""));
}

void Document::UpdateBusyState() {
    // Busy while the page loads; the view hears each change once.
    const SInt8 busy = mLoadCount > 0 ? 1 : 0;
    if (busy == mLastBusyState) return;
    mLastBusyState = busy;
    long value = busy;
    BroadcastMessage(msg_DocumentBusy, &value);
}

// Messages --------------------------------------------------------------------------------------------

void Document::ListenToMessage(MessageT message, void* data) {
    if (message == msg_FilesWindowClosed) return;
    if (message == msg_BroadcasterDied) return;
    // A detached document's engine was deleted by the collector (or with all engines): its
    // wrappers went with it, whether a script half is installed or not.
    if (message == kZephMsgEngineDeleted && (mFlags & kDetached)) {
        ForgetXMLEngine();
        return;
    }
    // The engine's questions are answered while the page goes too (errors of its unload).
    if (message >= 80000 && message <= 80999) {
        GetDocumentScripting().ProcessZephMessage(*this, message, data);
        return;
    }
    if (!(mFlags & kAlive)) return;
    if (mFlags & kBeingRemoved) {
        // While the old page goes (a plug-in's host or a frame may let the request's thread run
        // meanwhile), what the new page's request brings is still recorded for it.
        if (IsRecordedDownloadMessage(message)) ProcessDownloadMessage(message, data);
        return;
    }
    if (ProcessDownloadMessage(message, data)) return;
    if (ProcessParserMessage(message)) return;
    if (ProcessExternalFileLoaderMessage(message, data)) return;
    if (ProcessImageMessage(message, data)) return;
    ProcessScrollMessage(message, data);
}

// Removing a page -------------------------------------------------------------------------------------

void Document::RemoveDocument() {
    // The page's onunload runs while the page is still there (not while the document itself
    // is being destroyed: nothing of it may be asked then).
    if ((mFlags & kAlive) && (mFlags & kLoadComplete) && mRoot != nullptr && !(mFlags & kBeingRemoved))
        CallWindowEventHandler(kAttrOnunload);
    mPendingPrint.reset();
    if (mLayoutDue != 0) {
        mLayoutDue = 0;
        if (sDoLayout > 0) --sDoLayout;
    }
    mPartialLayouts.reset();
    mFullLayout = false;
    mLayoutHoldsCount = false;
    mParseHoldsCount = false;
    mLoaderCounts = 0;
    mDocumentWidth = 0;
    mDocumentHeight = 0;
    mFlags |= kBeingRemoved;
    // What the old page's request left goes; what arrives from here on, while the page's
    // parts are taken down, is the current request's and stays.
    DropPendingResults();
    GetDocumentScripting().PageRemoved(*this);
    mParser.reset();
    RemoveExternalFileLoader();
    if (mView != nullptr) mView->RemoveErrorDocument(IsTopLevel() ? 0 : mDocumentID);
    mErrorDocumentRegistered = false;
    BroadcastMessage(msg_DocumentRemoved, this);
    mFlags &= ~kStoppedByUser;
    mExternalFileURLs.clear();
    mExternalFileBytes.clear();
    mFileChecker.reset();
    if (sNetworkError != nullptr) sNetworkError->Remove(mDocumentID);
    mElementList.reset();
    mBaseURL.reset();
    mBaseTarget.clear();
    mHasFrameset = false;
    mFrameCounter = 0;
    mCellLoads.clear();
    mBaseFromReferer.clear();
    mPendingLinks.clear();
    ClearStyleSheets();
    DeleteTree();
    mDecoder.reset();
    mDelayedOpen.reset();
    mPendingStop.reset();
    ClearScriptTimers();
    mObjectContentTypes.clear();
    mImageLoads.clear();
    mContentType.clear();
    mCharset.clear();
    mContentTypeRank = 0;
    mCharsetRank = 0;
    mFlags &= ~(kCharsetKnown | kStrict | kXHTMLDocument | kServedAsXHTML | kLoadComplete);
    ResetPageColors();
    mDefaultFontFamily.reset();
    ReleaseFavIcon();
    if (!mFeeds.empty()) {
        mFeeds.clear();
        BroadcastMessage(msg_DocumentFeeds, nullptr);
    }
    mStdLinks.clear();
    if (!mBlockedPopups.empty()) {
        mBlockedPopups.clear();
        BroadcastMessage(msg_DocumentBlockedPopups, nullptr);
    }
    mDoctypeKind = 0;
    SetDoctypeLevel(0);
    SetDefaultFontSize();
    mTitle.clear();
    mOpenTableWeight = 0;
    mDataFeeds = mFeedsAtLayout = mFeedsAtLastRun = 0;
    mArrivingLayoutTicks = mArrivingLayoutEnd = 0;
    mSettleLayout = false;
    mFirstScreenShown = false;
    mFirstScreenDue = false;
    mLastBusyState = -1;  // the next page's first busy state is always sent
    mScrollH = 0;
    mScrollV = 0;
    ++mPositionGeneration;
    mFlags &= ~kBeingRemoved;
}

void Document::DeleteTree() {
    // What the page's registries hold of the old tree goes before its nodes do: a record left
    // behind would be read by the next page's layout.
    mFloats.Clear();
    mPartialLayouts.reset();
    mCellLoads.clear();
    mObjectContentTypes.clear();
    for (PageExternalFile& file : mExternalFiles) file.node = nullptr;
    // The node lists go before the nodes: each deleted node would otherwise be looked for in
    // its lists, a walk of the list for every listed node of a big page.
    mNodeLists.clear();
    mNodeListMembers.clear();
    UpdateBlinkTimer();
    mActiveFormElement = -1;
    mNestingCorrections.clear();
    Node* root = mRoot;
    mRoot = nullptr;
    delete root;
    const std::vector<Node*> detached = std::move(mDetachedNodes);
    mDetachedNodes.clear();
    mDetachedMembers.clear();
    for (Node* node : detached) delete node;
    mDetachedNodes.clear();
    mDetachedMembers.clear();
    mDOMCache.clear();
    mNodeLists.clear();
    mNodeListMembers.clear();
    mNestingCorrections.clear();
    // The selection and the search position were the old page's.
    mHasSelection = false;
    mSelectionTextMade = false;
    mSelectionText.clear();
    mSelectionSystemText.clear();
    mSearchPosition = 0;
}

void Document::DropPendingResults() {
    mPendingURL.reset();
    mPendingContentType.reset();
    mPendingCharset.reset();
    mPendingData.reset();
    mPendingFinishFile = -1;
    mPendingFinishDownload = -1;
    mPendingLinkHeaders.clear();
    mPendingDefaultStyle.reset();
    mPendingRefresh.reset();
    mFlags &= ~(kDataArrived | kRequestCancelled);
}

// What the tree asks ----------------------------------------------------------------------------------

void Document::AddRemovedNodes(Node* node, Node* parent, Node* root) {
    if (node == nullptr) return;
    if (root == nullptr) root = parent;
    // Children before their parent; a loop per level keeps the stack to the tree's depth.
    while (Node* child = node->GetFirstChild()) {
        node->RemoveChild(child);
        AddRemovedNodes(child, node, root);
    }
    AddRemovedNode(node, false, parent, root);
}

void Document::ForgetNode(Node* node) {
    mFloats.ForgetNode(node);
    mCellLoads.erase(node);
    if (mPartialLayouts) std::erase(*mPartialLayouts, node);  // an emptied list lays out the whole page
    for (PageExternalFile& file : mExternalFiles) {
        if (file.node == node) file.node = nullptr;
    }
}

void Document::AddRemovedNode(Node* node, bool keep, Node*, Node*) {
    if (node == nullptr) return;
    ForgetNode(node);
    // A frame that leaves the page stops showing its document, even while a script keeps
    // the element.
    if (node->IsElement() && node->GetTag() == kTagFrame) static_cast<NodeFrame*>(node)->ReleaseChildDocument();
    // The block-level copies the parser made of an element go with it.
    if (!node->IsTextNode()) {
        std::vector<Node*> corrections;
        for (const auto& [correction, source] : mNestingCorrections) {
            if (source == node) corrections.push_back(correction);
        }
        std::erase_if(mNestingCorrections,
                      [node](const auto& pair) { return pair.second == node || pair.first == node; });
        for (Node* correction : corrections) {
            if (Node* parent = correction->GetParent()) {
                parent->RemoveChild(correction);
                AddRemovedNodes(correction, parent, nullptr);
            }
        }
    }
    // Elements and nodes a script holds stay reachable until the page goes; the rest go now.
    if (keep || node->IsElement() || node->GetScriptWrapper() != nullptr) {
        if (mDetachedMembers.insert(node).second) mDetachedNodes.push_back(node);
    } else {
        delete node;
    }
}

Node* Document::GetRemovedNode(Node* node) {
    if (node == nullptr || mDetachedMembers.erase(node) == 0) return nullptr;
    std::erase(mDetachedNodes, node);
    return node;
}

void Document::RemoveNode(Node* node) {
    if (mDetachedMembers.erase(node) != 0) std::erase(mDetachedNodes, node);
    // Only a node that was ever put on a list can be on one: the others skip the lists, which a
    // big page's teardown would otherwise walk once for every node it deletes.
    if (node->HasFlag(Node::kFlagInNodeList)) {
        for (auto& [list, members] : mNodeListMembers) {
            if (members.erase(node) != 0) std::erase(mNodeLists[list], node);
        }
        UpdateBlinkTimer();
    }
    ForgetNode(node);
    std::erase_if(mNestingCorrections, [node](const auto& pair) { return pair.first == node || pair.second == node; });
    for (auto& sheet : mPageSheets) {
        if (sheet->GetOwnerNode() == node) sheet->SetOwnerNode(nullptr);
    }
    mObjectContentTypes.erase(node);
}

void Document::RefreshNode(Node* node, bool updateNow) {
    if (node == nullptr || mView == nullptr) return;
    // A row, a row group or a column is drawn by its table: the table's box is the one to redraw.
    for (;;) {
        const int16_t display = NodeDisplay::Of(node);
        const bool tablePart = display == kDisplayTableRow || NodeDisplay::IsRowGroup(display) ||
                               display == kDisplayTableColumn || display == kDisplayTableColumnGroup;
        if (!tablePart || node->GetParent() == nullptr) break;
        node = node->GetParent();
    }
    // Inline content without a box of its own is drawn by the nearest box above it.
    while (node != nullptr && node != mRoot && LayoutObject::Of(node) == nullptr) node = node->GetParent();
    if (node == nullptr || node == mRoot) {
        mView->InvalidateView(nullptr, updateNow);
        return;
    }
    LayoutObject* box = LayoutObject::Of(node);
    long top = box->GetTop(), left = box->GetLeft();
    long bottom = box->GetBottom(), right = box->GetRight();
    // Negative margins and a negative text indent draw outside the margin box.
    top += std::min(0, box->GetMarginTop());
    left += std::min(0, box->GetMarginLeft());
    bottom -= std::min(0, box->GetMarginBottom());
    right -= std::min(0, box->GetMarginRight());
    if (const LayoutProperties* style = node->GetLayoutPropertiesIfAny(); style != nullptr) {
        if (const CSS2Unit* indent = style->GetTextIndent(); indent != nullptr && indent->value < 0)
            left += box->GetPixels(indent, box->ContentWidth());
    }
    const long dv = box->GetVerticalOffset(true), dh = box->GetHorizontalOffset(true);
    Rect area{int32_t(top + dv), int32_t(left + dh), int32_t(bottom + dv), int32_t(right + dh)};
    int32_t width = 0, height = 0;
    GetViewSize(width, height);
    if (area.bottom <= 0 || area.right <= 0 || area.top >= height || area.left >= width) return;
    area.top = std::max(area.top, 0);
    area.left = std::max(area.left, 0);
    area.bottom = std::min(area.bottom, height);
    area.right = std::min(area.right, width);
    // Form controls draw their focus ring beyond their box.
    const int32_t margin = node->IsFormElement() ? 5 : 2;
    InsetRect(&area, -margin, -margin);
    mView->InvalidateView(&area, updateNow);
}

void Document::AddNestingCorrection(Node* correction, Node* continued) {
    mNestingCorrections.emplace_back(correction, continued);
}

void Document::RemoveNestingCorrection(Node* correction) {
    std::erase_if(mNestingCorrections, [correction](const auto& pair) { return pair.first == correction; });
}

void Document::AddNodeToList(Node* node, DocumentNodeList list) {
    if (!mNodeListMembers[list].insert(node).second) return;
    if (list == DocumentNodeList::kFormElements)
        InsertFormControlInTabOrder(node);
    else
        mNodeLists[list].push_back(node);
    if (list == DocumentNodeList::kBlinking) UpdateBlinkTimer();
}

void Document::RemoveFromNodeList(Node* node, DocumentNodeList list) {
    const auto members = mNodeListMembers.find(list);
    if (members == mNodeListMembers.end() || members->second.erase(node) == 0) return;
    std::erase(mNodeLists[list], node);
    if (list == DocumentNodeList::kBlinking) UpdateBlinkTimer();
}

const std::vector<Node*>* Document::GetNodeList(DocumentNodeList list) {
    const auto found = mNodeLists.find(list);
    return found != mNodeLists.end() ? &found->second : nullptr;
}

void Document::RemoveDOMCache(const UniChar* idOrName) {
    mIDIndex.clear();
    mIDIndexMade = false;
    if (!idOrName) {
        mDOMCache.clear();
        return;
    }
    const std::u16string_view name(reinterpret_cast<const char16_t*>(idOrName));
    auto found = std::find_if(mDOMCache.begin(), mDOMCache.end(), [&](const auto& e) { return e.name == name; });
    if (found != mDOMCache.end()) mDOMCache.erase(found);
}

bool Document::CheckDOMCache(const UniChar* idOrName) {
    if (!idOrName) return false;
    const std::u16string_view name(reinterpret_cast<const char16_t*>(idOrName));
    for (DOMCacheEntry& entry : mDOMCache)
        if (entry.name == name) {
            entry.tick = TickCount();
            return true;
        }
    return false;
}

void Document::AddDOMCache(const UniChar* idOrName) {
    if (!idOrName || CheckDOMCache(idOrName)) return;
    constexpr size_t kDOMCacheSize = 10;
    DOMCacheEntry entry{std::u16string(reinterpret_cast<const char16_t*>(idOrName)), TickCount()};
    if (mDOMCache.size() < kDOMCacheSize) {
        mDOMCache.push_back(std::move(entry));
        return;
    }
    // The entry used longest ago makes room (ticks compared across the counter's wrap).
    const uint32_t now = entry.tick;
    auto oldest = std::max_element(mDOMCache.begin(), mDOMCache.end(),
                                   [now](const auto& a, const auto& b) { return now - a.tick < now - b.tick; });
    *oldest = std::move(entry);
}

Node* Document::GetElementByIDOnly(const UniChar* id) {
    if (!id || !mRoot || CheckDOMCache(id)) return nullptr;
    const std::u16string_view wanted(reinterpret_cast<const char16_t*>(id));
    // The index answers once the page is parsed; a hit is checked before it is believed.
    if (!(mFlags & kParsing)) {
        if (!mIDIndexMade) {
            mIDIndexMade = true;
            // The walk starts below the root: the root element's own id counts too.
            NodeIterator walk(mRoot, nullptr);
            for (Node* n = mRoot; n; n = walk.GetNext()) {
                if (!n->IsElement() || n->IsHelperNode()) continue;
                if (const UniChar* own = n->GetIDAttribute())
                    mIDIndex.try_emplace(std::u16string(reinterpret_cast<const char16_t*>(own)),
                                         NodeRef::For(n).GetValue());
            }
        }
        const auto found = mIDIndex.find(std::u16string(wanted));
        if (found != mIDIndex.end()) {
            Node* node = NodeRef(found->second).Resolve(nullptr);
            const UniChar* own = node != nullptr && node->GetDocument() == this ? node->GetIDAttribute() : nullptr;
            Node* top = node;
            while (top != nullptr && top != mRoot) top = top->GetParent();
            if (own && top == mRoot && std::u16string_view(reinterpret_cast<const char16_t*>(own)) == wanted)
                return node;
            mIDIndex.clear();
            mIDIndexMade = false;
        }
    }
    NodeIterator walk(mRoot, nullptr);
    for (Node* n = mRoot; n; n = walk.GetNext()) {
        if (!n->IsElement() || n->IsHelperNode()) continue;
        const UniChar* own = n->GetIDAttribute();
        if (own && std::u16string_view(reinterpret_cast<const char16_t*>(own)) == wanted) return n;
    }
    AddDOMCache(id);
    return nullptr;
}

// An attribute value "&{ script };" (given from the brace on): the script runs in the page's
// engine as a javascript: address would, and its value as text stands for the entity. No
// value (scripts off, an error, undefined) leaves the text as written.
bool Document::ResolveJavaScriptEntity(const UniChar* text, long length, UniChar** result, long& resultLength) {
    resultLength = 0;
    if (text == nullptr || result == nullptr || length < 3 || text[0] != '{' || mEngine == nullptr) return false;
    const std::u16string script(reinterpret_cast<const char16_t*>(text) + 1, size_t(length - 3));
    std::u16string value;
    GetDocumentScripting().ResolveJavaScriptURL(*this, UTF16ToUTF8(script).c_str(), value);
    if (value.empty()) return false;
    auto* copy = static_cast<UniChar*>(UnicodeText::MAlloc(long(sizeof(UniChar) * (value.size() + 1))));
    if (copy == nullptr) return false;
    std::copy(value.begin(), value.end(), copy);
    copy[value.size()] = 0;
    *result = copy;
    resultLength = long(value.size());
    return true;
}

StyleErrorList* Document::GetErrorList() {
    if (mView == nullptr) return nullptr;
    if (!mStyleErrors) mStyleErrors = std::make_unique<DocumentStyleErrors>(*this);
    return mStyleErrors.get();
}

void Document::AddError(long documentID, unsigned char kind, short column, short line, short code, short tag,
                        short attribute, const char* text, long length) {
    if (mView == nullptr || (mFlags & kBuildingInternalPage)) return;
    if (documentID == mDocumentID && !mErrorDocumentRegistered) {
        mView->AddErrorDocument(mDocumentID, mURL.GetURL());
        mErrorDocumentRegistered = true;
    }
    mView->AddError(documentID, kind, line, column, tag, attribute, code, text, length);
}

void Document::SetDocumentNode(Node* root) {
    if (root == mRoot) return;
    DeleteTree();
    mRoot = root;
    // A new tree: the document's readyState moved.
    if (root != nullptr && (mFlags & kAlive)) InvokeDocumentHandler("onreadystatechange");
}

// Layout's questions --------------------------------------------------------------------------------

void Document::GetScrollPosition(int32_t& horizontal, int32_t& vertical) const {
    horizontal = mScrollH;
    vertical = mScrollV;
}

void Document::SetScrollPosition(int32_t horizontal, int32_t vertical) {
    if (horizontal == mScrollH && vertical == mScrollV) return;
    mScrollH = horizontal;
    mScrollV = vertical;
    ++mPositionGeneration;
    ++mViewChangeCount;
}

void Document::GetViewSize(int32_t& width, int32_t& height) const {
    SInt32 w = 0, h = 0;
    if (mView != nullptr) mView->GetViewSize(w, h);
    width = w;
    height = h;
}
