/*
 * Plays the page document for the tree code: it takes over removed nodes, keeps the node lists and
 * records notifications. A removed node is either deleted at once or held in mKept until
 * RemoveNode reports it gone or the document dies. RemoveNode also clears the node from every
 * list, so neither place is left with a stale pointer.
 */
#include "tests/fakes/FakeTreeDocument.h"

#include "document/tree/Node.h"
#include "document/tree/parser/ElementList.h"
#include "foundation/UnicodeText.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

FakeTreeDocument::FakeTreeDocument(ElementType type) : mElementList(std::make_unique<ElementList>(1, 4)) {
    mElementList->SetTagType(type, 1);
}

FakeTreeDocument::~FakeTreeDocument() {
    // Kept nodes die with the document, as the page's removed-node list does.
    for (Node* node : std::vector<Node*>(mKept.begin(), mKept.end())) delete node;
}

void FakeTreeDocument::AddRemovedNode(Node* node, bool keep, Node*, Node*) {
    if (!node) return;
    // A script wrapper keeps the node even when the caller did not ask for it. Otherwise the node
    // is gone on return, and the caller must not touch it again.
    if (keep || node->GetScriptWrapper()) {
        mKept.insert(node);
    } else {
        ++mRemovedNodesDeleted;
        delete node;
    }
}

void FakeTreeDocument::RemoveNode(Node* node) {
    mRemovedNodesTold.push_back(node);
    mKept.erase(node);
    for (auto& [list, nodes] : mLists) nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
}

void FakeTreeDocument::RefreshNode(Node*, bool) { ++mRefreshes; }
void FakeTreeDocument::Reflow(Node* node) { mReflows.push_back(node); }

void FakeTreeDocument::AddNestingCorrection(Node* correction, Node* continued) {
    mNestingCorrections.emplace_back(correction, continued);
}

void FakeTreeDocument::RemoveNestingCorrection(Node* correction) {
    for (auto it = mNestingCorrections.begin(); it != mNestingCorrections.end(); ++it) {
        if (it->first == correction) {
            // Removes the first match only, and returns at once because the erase invalidates the
            // iterator.
            mNestingCorrections.erase(it);
            return;
        }
    }
}

void FakeTreeDocument::AddNodeToList(Node* node, DocumentNodeList list) {
    auto& nodes = mLists[list];
    // A node is listed once at most, in the order of first adding.
    if (std::find(nodes.begin(), nodes.end(), node) == nodes.end()) nodes.push_back(node);
}

void FakeTreeDocument::RemoveFromNodeList(Node* node, DocumentNodeList list) {
    auto& nodes = mLists[list];
    nodes.erase(std::remove(nodes.begin(), nodes.end(), node), nodes.end());
}

bool FakeTreeDocument::InList(Node* node, DocumentNodeList list) const {
    auto it = mLists.find(list);
    return it != mLists.end() && std::find(it->second.begin(), it->second.end(), node) != it->second.end();
}

std::vector<Node*> FakeTreeDocument::Listed(DocumentNodeList list) const {
    auto it = mLists.find(list);
    return it == mLists.end() ? std::vector<Node*>() : it->second;
}

ElementList* FakeTreeDocument::GetElementList(long documentID) {
    return documentID == 0 ? mElementList.get() : nullptr;
}

void FakeTreeDocument::RemoveDOMCache(const UniChar* idOrName) {
    char* text = UnicodeText::UnicodeToUTF8(idOrName, -1);
    // The converted text is a separate buffer, copied into the record and then freed here.
    mDOMCacheDrops.push_back(text ? text : "");
    std::free(text);
}

bool FakeTreeDocument::ResolveJavaScriptEntity(const UniChar* text, long length, UniChar** result, long& resultLength) {
    std::string key;
    // Units are cut to single chars, so keys in mScriptResults match reliably only for ASCII text.
    for (long i = 0; i < length; ++i) key.push_back(char(text[i]));
    auto it = mScriptResults.find(key);
    // Without an engine the answer is false, even for a text the table holds.
    if (!mHasEngine || it == mScriptResults.end()) return false;
    *result = UnicodeText::NewUniCharString(it->second.c_str(), -1);
    resultLength = long(it->second.size());
    return *result != nullptr;
}
