#pragma once

// A page document as the document controller's contract describes it to the tree: it keeps
// removed nodes while they are "reachable by script" (the keep flag or a script wrapper) and
// deletes the rest, keeps the node lists, owns a vocabulary, and logs every call the tree
// makes so tests can check what the document was told.

#include "document/tree/TreeDocument.h"
#include "document/tree/parser/HTMLVocabulary.h"

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class FakeTreeDocument : public TreeDocument {
public:
    explicit FakeTreeDocument(ElementType type = kElementTypeHTML);
    ~FakeTreeDocument() override;

    void AddRemovedNode(Node* node, bool keep, Node* parent, Node* next) override;
    void RemoveNode(Node* node) override;
    void RefreshNode(Node* node, bool flag) override;
    void Reflow(Node* node) override;
    void AddNestingCorrection(Node* correction, Node* continued) override;
    void RemoveNestingCorrection(Node* correction) override;
    void AddNodeToList(Node* node, DocumentNodeList list) override;
    void RemoveFromNodeList(Node* node, DocumentNodeList list) override;
    ElementList* GetElementList(long documentID) override;
    long GetDocumentID() const override { return 7; }
    const char* GetBaseURL() override { return mBaseURL.empty() ? nullptr : mBaseURL.c_str(); }
    const char* GetCharset() override { return "utf-8"; }
    const UniChar* GetBaseTarget() override { return mBaseTarget.empty() ? nullptr : mBaseTarget.data(); }
    Zeph* GetScriptEngine() override { return mHasEngine ? reinterpret_cast<Zeph*>(&mEngineToken) : nullptr; }
    void RemoveDOMCache(const UniChar* idOrName) override;
    bool ResolveJavaScriptEntity(const UniChar* text, long length, UniChar** result, long& resultLength) override;

    bool Holds(Node* node) const { return mKept.count(node) != 0; }
    bool InList(Node* node, DocumentNodeList list) const;
    std::vector<Node*> Listed(DocumentNodeList list) const;

    std::unique_ptr<ElementList> mElementList;
    std::string mBaseURL = "http://example.test/dir/page.html";
    std::vector<UniChar> mBaseTarget;
    bool mHasEngine = false;
    // Script entities: the text between "&" and ";" (from "{" on) mapped to its result.
    std::map<std::string, std::string> mScriptResults;

    // Registered nesting corrections with the elements they continue, in order.
    std::vector<std::pair<Node*, Node*>> mNestingCorrections;
    std::vector<Node*> mRemovedNodesTold;  // RemoveNode calls
    int mRemovedNodesDeleted = 0;          // AddRemovedNode calls that deleted the node
    int mRefreshes = 0;
    std::vector<Node*> mReflows;
    std::vector<std::string> mDOMCacheDrops;

private:
    std::set<Node*> mKept;
    std::map<DocumentNodeList, std::vector<Node*>> mLists;
    char mEngineToken = 0;
};
