#include "document/tree/parser/TreeBuilder.h"

#include <stdexcept>
#include <string>

// Not built yet: every operation here fails clearly instead of building a wrong tree.
namespace {
[[noreturn]] void Unbuilt(const char* what) {
    throw std::logic_error(std::string("tree construction: ") + what + " is not built yet");
}
}  // namespace

void TreeBuilder::AddTextNode(UniChar*, long, unsigned char) { Unbuilt("text"); }
void TreeBuilder::AddCommentNode(const UniChar*, long) { Unbuilt("comments"); }
void TreeBuilder::AddCDATANode(const UniChar*, long, long, long) { Unbuilt("CDATA sections"); }
void TreeBuilder::AddProcessingInfo(const UniChar*, long) { Unbuilt("processing instructions"); }
bool TreeBuilder::AddNode(NodeText*) { Unbuilt("text"); }
bool TreeBuilder::AddNode(NodeCDATA*) { Unbuilt("CDATA sections"); }
bool TreeBuilder::TextIsAllowed() { Unbuilt("text"); }
Node* TreeBuilder::GetCurrentNode() { Unbuilt("text"); }
void TreeBuilder::AddIsIndex(NodeElement*) { Unbuilt("isindex"); }
