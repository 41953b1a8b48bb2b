#pragma once

// DumpTree: a tree as text, one node a line, indented two spaces a level (the root at none).
// Tests compare it and tolm-dump --tree prints it.
//
//   <html>
//     <body bgcolor="white">
//       <#anonymous table-row>
//         "one\ttwo"
//       <#inline>
//       <#correction b>
//         <!--note-->
//
// Elements show their tag and attributes (lower case as the vocabulary names them, custom
// names as written) in the element's order; an attribute without a value shows its name
// alone. Nodes the program made up for the box model show what they are: an anonymous box
// with its display, an inline container, a nesting correction with the tag it repeats.
// Text, comment and CDATA contents are quoted with \" \\ \n \t, \xHH for other control
// characters, other characters as UTF-8. The walk uses the tree's links, not the stack, so
// any depth dumps.

#include "document/tree/Forward.h"

#include <cstdint>

#include <functional>
#include <string>

// Names of custom tags and attributes come from the root's document's vocabulary.
std::string DumpTree(Node* root);
// The same with the vocabulary given (a parse without a document has one of its own).
std::string DumpTree(Node* root, ElementList* vocabulary);

// Visits the root and every node below it in document order with its depth below the root;
// the walk follows the tree's links, so any depth is fine.
void ForEachNodeWithDepth(Node* root, const std::function<void(Node*, long)>& visit);

// One node as DumpTree shows it, without indentation or line break.
std::string DumpNodeLabel(Node* node, ElementList* vocabulary);

// The CSS name of a display keyword id ("" when it is not one).
const char* DisplayKeywordName(int16_t display);

#include "document/tree/parser/TreeConstruction.h"

#include <memory>

// Hands every construct on to another tree construction and remembers the first exception
// that comes back through it (the parse thread ends on one, leaving a tree cut short), so
// that a dump can refuse to show that tree. The exception goes on as before.
class TreeConstructionWatch : public TreeConstruction {
public:
    TreeConstructionWatch(std::unique_ptr<TreeConstruction> inner, std::string& failure);

    short AddTagNode(const UniChar* name, long length, const AttributeValues* attributes, short count,
                     unsigned char selfClosing) override;
    void AddEndTagNode(const UniChar* name, long length) override;
    void AddTextNode(UniChar* text, long length, unsigned char owned) override;
    void AddCommentNode(const UniChar* text, long length) override;
    void AddCDATANode(const UniChar* text, long length, long column, long line) override;
    void AddProcessingInfo(const UniChar* text, long length) override;
    void DocumentTypeRead(const UniChar* text, long length) override;
    void EndOfText() override;
    void FinishOpenElements() override;
    bool TakeIgnoredObjectEnd() override;

private:
    template <typename Call>
    auto Watch(Call call) -> decltype(call());

    std::unique_ptr<TreeConstruction> mInner;
    std::string& mFailure;  // empty while nothing failed
};
