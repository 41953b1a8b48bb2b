#include "document/tree/Node.h"

#include "document/tree/computed/LayoutProperties.h"
#include "document/tree/ElementDocument.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeElement.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeLayoutBox.h"
#include "document/tree/NodeNestingCorrection.h"
#include "document/tree/NodeRef.h"
#include "document/tree/NodeText.h"
#include "document/tree/TreeDocument.h"
#include "document/tree/TreeServices.h"
#include "document/tree/PictureStore.h"
#include "document/tree/forms/NodeForm.h"
#include "document/tree/parser/ElementList.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "foundation/cstringtools.h"
#include "foundation/settings/PrefsRecords.h"
#include "net/url/CURL.h"

#include <array>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

// The epochs of the answers IsUnder and NodeMayHaveChanged keep on the nodes they walk: a node
// whose mark is the current epoch has its answer still true. The tree is the main thread's
// alone; 64 bits never wrap.
uint64_t gUnderEpoch = 1;
const Node* gUnderTop = nullptr;
uint64_t gChangedEpoch = 1;
bool gChangedMarksTaken = false;  // a widths walk has marked a node in the current epoch

}  // namespace

Node::Node(TreeDocument* document, int16_t tag, NodeType type) : Node(document, tag, type, LayoutBoxKind::kPlain) {}

Node::Node(TreeDocument* document, int16_t tag, NodeType type, LayoutBoxKind boxKind)
    : mDocument(document), mTag(tag), mNodeType(type) {
    if (type != kNodeTypeAttribute) mLayout.reset(GetTreeServices().CreateLayoutBox(this, boxKind));
}

LayoutProperties* Node::GetLayoutProperties() {
    if (!mLayoutProperties) {
        mLayoutProperties = std::make_unique<LayoutProperties>(this);
        // The reads below this node went past it while it had no style.
        LayoutProperties::InheritanceChangedAt(this);
    }
    return mLayoutProperties.get();
}

LayoutProperties* Node::GetPseudoElementProperties(short) { return nullptr; }
LayoutProperties* Node::CreatePseudoElementProperties(short) { return nullptr; }

namespace {

// The image-cache handles of the elements' background images, by element: its own, its first
// letter's and its first line's.
using BackgroundHandles = std::array<void*, 3>;
std::unordered_map<Node*, BackgroundHandles>& BackgroundImages() {
    static std::unordered_map<Node*, BackgroundHandles> handles;
    return handles;
}

// The slot of a background: 5 is the first letter's, 6 the first line's, the rest the own.
size_t BackgroundSlot(short which) { return which == 5 ? 1 : which == 6 ? 2 : 0; }

// Backgrounds load through the image cache from whatever address its loader serves (as a
// picture element's do), but a page from the network gets no local file: it is never even
// asked for one. The program's icons of local files name a local path too.
bool IsCachedBackground(const char* url, const char* page) {
    if (!url || !*url) return false;
    const bool local = strnicmp(url, "file:", 5) == 0 || strnicmp(url, "internal-fileicon-", 18) == 0 ||
                       strnicmp(url, "internal-foldericon-", 20) == 0;
    return !local || !(page && CURL::IsRemote(page));
}

// A dying element lets go of its picture.
void ReleaseBackgroundImage(Node* node) {
    auto& handles = BackgroundImages();
    if (handles.empty()) return;
    auto found = handles.find(node);
    if (found == handles.end()) return;
    ElementDocument* page = ElementDocumentOf(node);
    for (void* handle : found->second)
        if (handle) GetPictureStore().Remove(handle, node, page ? page->GetImageListener() : nullptr);
    handles.erase(found);
}

}  // namespace

Node::~Node() {
    NodeRef::Release(mNodeReference);
    ReleaseBackgroundImage(this);
    SetScrollArea(nullptr, nullptr);
    // A node that was ever on one of the document's lists is taken off them even when it never
    // had a parent (a copy deleted before insertion); the rest of the detached nodes skip it.
    if (mDocument && (mParent || mFirstChild || HasFlag(kFlagInNodeList))) mDocument->RemoveNode(this);
    DestroySubtree();
    mLayout.reset();
    mLayoutProperties.reset();
    // A correction clears its own link as it dies, so a link left here is that of a continued
    // node: its corrections must not keep pointing at it.
    if (mNestingCorrection) NodeNestingCorrection::ForgetContinuedNode(this);
}

// Deletes every descendant, deepest first, so that no destructor recurses: each node deleted
// here has no children left. The walk goes down to a leaf, deletes it and goes on from its
// parent, so a chain of any depth costs one step per node. A deleted node keeps its parent
// link while it dies, so it is still told apart from a detached node (its document is told,
// its parent's lists drop it).
void Node::DestroySubtree() {
    Node* n = this;
    while (true) {
        if (n->mFirstChild) {
            n = n->mFirstChild;
            continue;
        }
        if (n == this) break;
        Node* parent = n->mParent;
        parent->UnlinkForDestruction(n);
        delete n;
        n = parent;
    }
}

void Node::UnlinkForDestruction(Node* child) {
    // Only ever the first child: DestroySubtree takes children first to last.
    mFirstChild = child->mNextSibling;
    if (mFirstChild) {
        mFirstChild->mPrevSibling = nullptr;
    } else {
        mLastChild = nullptr;
    }
    child->mNextSibling = nullptr;
    child->mPrevSibling = nullptr;
}

void Node::DisposeRemovedNode(Node* node, TreeDocument* document) {
    if (!node) return;
    if (document) {
        document->AddRemovedNode(node, false, nullptr, nullptr);
    } else {
        delete node;  // without a document nothing else can reach it
    }
}

// ---- Virtual operations: the base behaviour ----

Node* Node::GetRealParent() { return mParent; }

void Node::SetNestingCorrection(Node* node) {
    mNestingCorrection = node;
    LayoutProperties::InheritanceChanged();
}
void Node::AddAttribute(NodeAttr* attribute, bool) { DisposeRemovedNode(attribute, mDocument); }
NodeAttr* Node::RemoveAttribute(int16_t) { return nullptr; }
NodeAttr* Node::RemoveAttribute(NodeAttr*) { return nullptr; }
NodeAttr* Node::GetAttribute(int16_t) { return nullptr; }
NodeAttr* Node::GetAttribute(const UniChar*, long) { return nullptr; }
NodeAttr* Node::GetAttribute(const char*) { return nullptr; }
NodeAttr* Node::GetFirstAttribute() { return nullptr; }
NodeAttr* Node::GetLastAttribute() { return nullptr; }
long Node::CountAttributes() { return 0; }

bool Node::Normalize() {
    // Text nodes merge their following text siblings; walk the subtree and let each do so.
    bool changed = false;
    NodeIterator walk(this, nullptr);
    for (Node* n = walk.GetNext(); n; n = walk.GetNext()) {
        if (n->mNodeType == kNodeTypeText) changed = n->Normalize() || changed;
    }
    return changed;
}

void Node::ResetLayout() {}
const UniChar* Node::GetNameAttribute() { return nullptr; }
const UniChar* Node::GetIDAttribute() { return nullptr; }
const UniChar* Node::GetClassAttribute() { return nullptr; }
void Node::ResetNameAttribute() {}
void Node::ResetIDAttribute() {}
void Node::ResetClassAttribute() {}
bool Node::IsReplaced() { return false; }
bool Node::IsFormElement() { return false; }
NodeForm* Node::GetForm() { return nullptr; }
void Node::ContentChanged(bool) {}

UniChar* Node::GetTitleString(Point& where) {
    // Asked of each ancestor in turn; no recursion, however deep the tree.
    for (Node* n = mParent; n; n = n->mParent) {
        if (n->IsElement()) return n->GetTitleString(where);
    }
    return nullptr;
}

const char* Node::GetLongDesc(Point& where) {
    for (Node* n = mParent; n; n = n->mParent) {
        if (n->IsElement()) return n->GetLongDesc(where);
    }
    return nullptr;
}

const char* Node::GetLinkURL(const UniChar** target, const Point* where, bool* sameDocument) {
    // The nearest link (or area) above answers; climbing in a loop, however deep the tree.
    for (Node* n = GetRealParent(); n; n = n->GetRealParent()) {
        if (n->IsElement() && (n->IsLink() || n->GetTag() == kTagArea))
            return n->GetLinkURL(target, where, sameDocument);
    }
    return nullptr;
}

void Node::SetLayouted(bool layouted) {
    if (mLayout) mLayout->SetLayouted(layouted);
}

void Node::TreeMayHaveChanged() {
    NodeIterator walk(this, nullptr);
    for (Node* n = this; n; n = walk.GetNext()) {
        n->mFlags &= ~kFlagIntrinsicWidthsValid;
        n->ResetCachedContent();
    }
}

void Node::ResetCachedContent() {}
void Node::InitData() {}
void Node::GetMinMaxWidth(long&, long&, bool) {}
long Node::GetTopToBaseline(bool flag) { return mLayout ? mLayout->GetTopToBaseline(flag) : 0; }
bool Node::CanCollapseWithParentMargin() { return HasFlag(kFlagCollapseWithParentMargin); }
bool Node::CanCollapseWithPrevMargin() { return HasFlag(kFlagCollapseWithPrevMargin); }
long Node::CountLines() { return 0; }
const UniChar* Node::GetAltText() { return nullptr; }
long Node::GetRowSpan() { return 1; }
long Node::GetColSpan() { return 1; }
bool Node::IsHidden() { return HasFlag(kFlagHidden); }
void Node::SetHidden(bool hidden) { SetFlag(kFlagHidden, hidden); }
void Node::SetDisabled(bool disabled) { SetFlag(kFlagDisabled, disabled); }
bool Node::IsLink() { return false; }
bool Node::IsInlineContainer() { return false; }
bool Node::IsNestingContainer() { return false; }
void Node::ApplyStyleSheets(long line, long column, bool full) {
    GetTreeServices().ApplyStyleSheets(this, line, column, full);
    RenderLayoutProperties(true);
}
void Node::ApplyNewStyleSheets(bool) {}
void Node::InitStackContext(bool, bool) {}
void Node::RemoveStackContext(bool) {}

void Node::Initialize(bool, bool) {
    for (Node* n = this; n && n->HasFlag(kFlagIntrinsicWidthsValid); n = n->mParent)
        n->mFlags &= ~kFlagIntrinsicWidthsValid;
}

void Node::InitializeEventHandler() {}
void Node::Finalize() {}

void Node::RenderLayoutProperties(bool flag) {
    if (flag && mLayout) mLayout->StartTag();
}

void Node::FinishRenderLayoutProperties() {}
void Node::GetHTMLLayoutProperties() {}
long Node::StartLoading(void*) { return 0; }
long Node::FinishLoading(void*, short) { return 0; }
void Node::LoadObject(bool) {}
// The element's background pictures (its own, its first letter's, its first line's): the
// controls the page's commands use on them. An element without any answers "not missing" and
// "no animation".
void Node::LoadMissing() { LoadBackgroundsAgain(0); }
void Node::Reload() { LoadBackgroundsAgain(2); }

bool Node::IsMissing() {
    PictureStore& pictures = GetPictureStore();
    for (short which : {0, 5, 6})
        if (void* handle = GetBackgroundImage(which))
            if (pictures.IsMissing(handle) || pictures.IsFiltered(handle, this)) return true;
    return false;
}

void Node::StartAnimation() {
    for (short which : {0, 5, 6})
        if (void* handle = GetBackgroundImage(which)) GetPictureStore().StartAnimation(handle, this);
}

void Node::StopAnimation() {
    for (short which : {0, 5, 6})
        if (void* handle = GetBackgroundImage(which)) GetPictureStore().StopAnimation(handle, this);
}

long Node::GetAnimationStatus() {
    PictureStore& pictures = GetPictureStore();
    for (short which : {0, 5, 6}) {
        void* handle = GetBackgroundImage(which);
        if (handle && pictures.IsAnimation(handle)) return pictures.IsAnimationRunning(handle, this) ? 1 : 2;
    }
    return 0;
}

void Node::LoadBackgroundsAgain(SInt8 reloadLevel) {
    auto& handles = BackgroundImages();
    auto found = handles.find(this);
    if (found == handles.end()) return;
    ElementDocument* page = ElementDocumentOf(this);
    PrefsEmbed* settings = page ? page->GetPictureSettings() : nullptr;
    if (!page || !settings || !mDocument) return;
    PictureStore& pictures = GetPictureStore();
    BackgroundHandles now = found->second;
    for (void*& handle : now) {
        const char* url = handle ? pictures.GetURL(handle) : nullptr;
        if (!url) continue;
        const std::string own(url);  // the old picture may go while the handle moves
        handle = pictures.Change(own.c_str(), mDocument->GetPageURL(), page->GetWebArchive(), 0, 0, *settings, handle,
                                 this, page->GetImageListener(), reloadLevel, true);
    }
    // The store told the page of the loads meanwhile: the element is looked up again.
    found = handles.find(this);
    if (found != handles.end()) found->second = now;
}
void Node::SetDataID(void*) {}
bool Node::IsBusy() { return false; }
int16_t Node::GetDisplayType() { return kDisplayInline; }
int16_t Node::GetDisplayComputedType() { return GetDisplayType(); }
void Node::ResetComputedDisplayType() {}

void* Node::GetBackgroundImage(short which) {
    auto& handles = BackgroundImages();
    auto found = handles.find(this);
    return found != handles.end() ? found->second[BackgroundSlot(which)] : nullptr;
}

void Node::InitBackgroundImage() {
    if (!IsElement()) return;
    ElementDocument* page = ElementDocumentOf(this);
    PrefsEmbed* settings = page ? page->GetPictureSettings() : nullptr;
    auto& handles = BackgroundImages();
    auto found = handles.find(this);
    BackgroundHandles now = found != handles.end() ? found->second : BackgroundHandles{};
    const BackgroundHandles before = now;
    LListener* listener = page ? page->GetImageListener() : nullptr;
    const short pseudos[] = {0, 5, 6};
    for (size_t slot = 0; slot < now.size(); ++slot) {
        LayoutProperties* style = slot == 0 ? GetLayoutPropertiesIfAny() : GetPseudoElementProperties(pseudos[slot]);
        const char* url = style ? style->GetBackgroundImage() : nullptr;
        // The page's embed settings may show no background images. The page's address is
        // looked up only for a picture: most elements have none, and it costs a walk of URLs.
        if (url && (!settings || !settings->mShowBackgroundImages || !IsCachedBackground(url, mDocument->GetPageURL())))
            url = nullptr;
        void*& handle = now[slot];
        if (!url) {
            if (handle) GetPictureStore().Remove(handle, this, listener);
            handle = nullptr;
        } else if (handle) {
            handle = GetPictureStore().Change(url, mDocument->GetPageURL(), page->GetWebArchive(), 0, 0, *settings,
                                              handle, this, listener);
        } else {
            handle = GetPictureStore().Add(url, mDocument->GetPageURL(), page->GetWebArchive(), 0, 0, *settings, this,
                                           listener, false);
        }
    }
    if (now == before) return;
    if (now == BackgroundHandles{}) {
        handles.erase(this);
        mDocument->RemoveFromNodeList(this, DocumentNodeList::kImageHolders);
        return;
    }
    // The page tells the element when its picture has come (it is drawn then).
    if (found == handles.end()) mDocument->AddToNodeList(this, DocumentNodeList::kImageHolders);
    handles[this] = now;
}

TreeDocument* Node::GetHTMLDocument() { return nullptr; }

void Node::GetIntrinsicDimensions(long& width, long& height, bool) {
    width = 0;
    height = 0;
}

void Node::SetIntrinsicDimensions(long, long, bool) {}
bool Node::IsStackContext() { return false; }
long Node::GetStackContextNodeCount() { return 0; }
Node* Node::GetStackContextNode(long, long*) { return nullptr; }
void Node::AddStackContextNode(Node*, long, bool) {}
void Node::RemoveStackContextNode(Node*, Node*) {}
const int32_t* Node::GetStackLevel() { return nullptr; }
void Node::UpdateStackContext() {}
bool Node::StackContextHasPositioned() { return false; }
long Node::GetStackContextPositionedCount() { return 0; }
Node* Node::GetStackContextPositioned(long) { return nullptr; }
void Node::AddStackContextPositioned(Node*, bool) {}
void Node::RemoveStackContextPositioned(Node*, Node*) {}
bool Node::StackContextHasFloats() { return false; }
long Node::GetStackContextFloatCount() { return 0; }
Node* Node::GetStackContextFloat(long) { return nullptr; }
void Node::AddStackContextFloat(Node*, bool) {}
void Node::RemoveStackContextFloat(Node*, Node*) {}
void Node::SetIgnoredObjectTags(long count) { mIgnoredObjectTags = count > 0; }
long Node::GetIgnoredObjectTags() { return mIgnoredObjectTags ? 1 : 0; }

void Node::ChangeSize(long width, long height, void* dataID) {
    if (dataID &&
        (dataID == GetBackgroundImage(0) || dataID == GetBackgroundImage(5) || dataID == GetBackgroundImage(6))) {
        Refresh(false);
        return;
    }
    if (mLayout && mLayout->GetContentWidth() == width && mLayout->GetContentHeight() == height) {
        Refresh(false);
        return;
    }
    if (IsReplaced()) {
        SetIntrinsicDimensions(width, height, true);
        if (mParent && mParent->IsInlineContainer()) mParent->ResetCachedContent();
    } else if (dataID) {
        return;
    }
    NodeMayHaveChanged();
    if (mParent && mDocument) mDocument->Reflow(this);
}

TextLayoutObject* Node::GetTextLayout(short which) { return mLayout ? mLayout->GetTextLayout(which) : nullptr; }
void Node::UpdateLocation() {}

ZephTypeObject* Node::GetScriptReference() {
    if (mScriptWrapper) return mScriptWrapper;
    Zeph* engine = mDocument ? mDocument->GetScriptEngine() : nullptr;
    if (!engine) return nullptr;
    return GetTreeServices().CreateDOMElement(&mScriptWrapper, engine, GetNodeReference(), GetDOMType());
}

bool Node::AttributeHasScriptReference() { return false; }

DOMType Node::GetDOMType() {
    if (mTag > 0 && mDocument) {
        if (ElementList* list = mDocument->GetElementList(0)) return list->GetDOMType(mTag);
    }
    return 6;
}

StyleSheet* Node::GetInlineStyleSheet() { return nullptr; }
void Node::SetInlineStyleSheet(StyleSheet* sheet, bool) { GetTreeServices().DeleteStyleSheet(sheet); }

Node* Node::CloneSelf(TreeDocument*, NodeForm*) { return nullptr; }

Node* Node::Clone(bool deep, TreeDocument* document, NodeForm* form) {
    if (!document) document = mDocument;
    Node* top = CloneSelf(document, form);
    if (top && deep) CloneChildrenInto(this, top, document, form);
    return top;
}

// Copies the subtree with an explicit stack of (original, copy, form for its children).
void Node::CloneChildrenInto(Node* original, Node* copy, TreeDocument* document, NodeForm* form) {
    struct Pending {
        Node* original;
        Node* copy;
        NodeForm* form;
    };
    auto formFor = [](Node* made, NodeForm* given) {
        NodeForm* asForm = made->mTag == kTagForm ? dynamic_cast<NodeForm*>(made) : nullptr;
        return asForm ? asForm : given;
    };
    // Inline containers and corrections are the parser's, not the document's: their content
    // belongs to the level they stand on.
    auto transparent = [](Node* n) { return n->IsHelperNode() && (n->IsInlineContainer() || n->IsNestingContainer()); };
    std::vector<Pending> stack;
    stack.push_back({original, copy, formFor(copy, form)});
    while (!stack.empty()) {
        const Pending p = stack.back();
        stack.pop_back();
        Node* child = p.original->mFirstChild;
        while (child) {
            if (transparent(child) && child->mFirstChild) {
                child = child->mFirstChild;
                continue;
            }
            if (Node* made = transparent(child) ? nullptr : child->CloneSelf(document, p.form)) {
                p.copy->AddLastChild(made);
                if (child->mFirstChild) stack.push_back({child, made, formFor(made, p.form)});
            }
            // Other helper nodes give no copy, nor does what they hold.
            while (!child->mNextSibling && child->mParent != p.original) child = child->mParent;
            child = child->mNextSibling;
        }
    }
}

void Node::UpdateDataURL() {}

// ---- Tree edits ----

void Node::LinkChildAfter(Node* child, Node* after) {
    // Links one child in after the given child (at the front when null). A child that a
    // widths walk reached while it stood alone takes that walk's answer to a taller chain.
    if (child->mChangedMark == gChangedEpoch) ForgetWalkAnswers();
    child->mParent = this;
    LayoutProperties::InheritanceChangedAt(child);
    child->mPrevSibling = after;
    child->mNextSibling = after ? after->mNextSibling : mFirstChild;
    if (child->mNextSibling) {
        child->mNextSibling->mPrevSibling = child;
    } else {
        mLastChild = child;
    }
    if (after) {
        after->mNextSibling = child;
    } else {
        mFirstChild = child;
    }
}

Node* Node::InsertFragmentChildren(Node* fragment, Node* after) {
    // Moves the fragment's children, in order, after the given child (at the front when null).
    ForgetWalkAnswers();
    while (Node* child = fragment->mFirstChild) {
        fragment->mFirstChild = child->mNextSibling;
        if (fragment->mFirstChild) fragment->mFirstChild->mPrevSibling = nullptr;
        LinkChildAfter(child, after);
        after = child;
    }
    fragment->mLastChild = nullptr;
    return fragment;
}

Node* Node::InsertChildAfter(Node* child, Node* after) {
    if (child->mNodeType == kNodeTypeFragment) {
        if (!child->mFirstChild) return child;
        return InsertFragmentChildren(child, after);
    }
    // Into no children a child goes alone, whatever reference the caller named.
    LinkChildAfter(child, mFirstChild ? after : nullptr);
    return nullptr;
}

Node* Node::AddChildAfter(Node* child, Node* reference) {
    if (!child) return nullptr;
    return InsertChildAfter(child, reference ? reference : mLastChild);
}

Node* Node::AddChildBefore(Node* child, Node* reference) {
    if (!child) return nullptr;
    // A null reference means before the current last child, not an append: callers that
    // mean to append use AddLastChild.
    if (!reference) reference = mLastChild;
    return InsertChildAfter(child, reference ? reference->mPrevSibling : nullptr);
}

Node* Node::RemoveChild(Node* child) {
    if (!child || child->mParent != this) return nullptr;
    child->RemoveStackContext(true);
    // The lines of the inline container the child leaves name it (or its text) in their runs;
    // a draw or a hit test before the next layout must not reach a node deleted meanwhile.
    for (Node* n = this; n && n->mLayout; n = n->mParent) {
        if (n->IsInlineContainer()) {
            n->mLayout->ForgetLines();
            break;
        }
        if (n->mLayout->IsBlock() || n->mLayout->IsTable() || !n->mLayout->IsInline()) break;
    }
    if (child->mPrevSibling) {
        child->mPrevSibling->mNextSibling = child->mNextSibling;
    } else {
        mFirstChild = child->mNextSibling;
    }
    if (child->mNextSibling) {
        child->mNextSibling->mPrevSibling = child->mPrevSibling;
    } else {
        mLastChild = child->mPrevSibling;
    }
    child->mParent = nullptr;
    ForgetWalkAnswers();
    LayoutProperties::InheritanceChangedAt(child);
    child->mPrevSibling = nullptr;
    child->mNextSibling = nullptr;
    return child;
}

// ---- Queries ----

bool Node::IsInTree() {
    Node* top = this;
    while (top->mParent) top = top->mParent;
    return top->mNodeType == kNodeTypeRoot;
}

bool Node::IsUnder(const Node* top) {
    if (top == nullptr) return false;
    if (top != gUnderTop) {
        ++gUnderEpoch;
        gUnderTop = top;
    }
    Node* n = this;
    while (n != top && n->mUnderMark != gUnderEpoch && n->mParent) n = n->mParent;
    if (n != top && n->mUnderMark != gUnderEpoch) return false;
    for (Node* m = this; m != n; m = m->mParent) m->mUnderMark = gUnderEpoch;
    return true;
}

bool Node::IsRootElement(bool bodyToo) {
    if (!mParent) return true;
    if (bodyToo && IsElement() && mTag == kTagBody) {
        if (mParent->mNodeType == kNodeTypeFragment) return true;
        if (mParent->IsElement() && mParent->mTag == kTagHtml && !mParent->mParent) return true;
    }
    return false;
}

bool Node::IsPositioned() const {
    return mLayout && (mLayout->mPosition == NodeLayoutBox::kPositionAbsolute ||
                       mLayout->mPosition == NodeLayoutBox::kPositionFixed);
}
bool Node::IsInlineBlock() const { return mLayout && mLayout->IsBlock() && mLayout->IsInline(); }
bool Node::IsInlineTable() const { return mLayout && mLayout->IsTable() && mLayout->IsInline(); }

void Node::Refresh(bool flag) {
    if (mDocument) mDocument->RefreshNode(this, flag);
}

int32_t Node::GetNodeReference() {
    // Scripts name the document's root node -1, whatever its handle would be.
    if (mNodeType == kNodeTypeRoot) return NodeRef::kDocument;
    return NodeRef::For(this).GetValue();
}

// ---- Invalidation ----

void Node::NodeMayHaveChanged() {
    gChangedMarksTaken = true;
    for (Node* n = this; n; n = n->mParent) {
        // An ancestor an earlier walk reached has every node from it to where this walk ends
        // cleared already (whatever would make that untrue started a new epoch).
        if (n != this && n->mChangedMark == gChangedEpoch) break;
        n->mFlags &= ~kFlagIntrinsicWidthsValid;
        n->mChangedMark = gChangedEpoch;
        if (n != this && n->IsPositioned()) break;
    }
}

void Node::WidthsMeasured() {
    if (!gChangedMarksTaken) return;
    ++gChangedEpoch;
    gChangedMarksTaken = false;
}

void Node::ForgetWalkAnswers() {
    ++gUnderEpoch;
    ++gChangedEpoch;
    gChangedMarksTaken = false;
}

void Node::NodesMayHaveChanged() {
    NodeIterator walk(this, nullptr);
    for (Node* n = this; n; n = walk.GetNext()) n->mFlags &= ~kFlagIntrinsicWidthsValid;
}

void Node::InitializeEventHandlers() {
    NodeIterator walk(this, nullptr);
    for (Node* n = this; n; n = walk.GetNext()) n->InitializeEventHandler();
}

void Node::ResetInlineContainer() {
    NodeIterator walk(this, nullptr);
    for (Node* n = this; n; n = walk.GetNext()) {
        if (n->mLayout) n->mLayout->SetInlineContainer(nullptr);
    }
}
