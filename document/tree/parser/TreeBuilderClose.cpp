#include "document/tree/parser/TreeBuilder.h"

#include <stdexcept>
#include <string>

// Not built yet: every operation here fails clearly instead of building a wrong tree.
namespace {
[[noreturn]] void Unbuilt(const char* what) {
    throw std::logic_error(std::string("tree construction: ") + what + " is not built yet");
}
}  // namespace

void TreeBuilder::AddEndTagNode(const UniChar*, long) { Unbuilt("end tags"); }
void TreeBuilder::CloseNode(short) { Unbuilt("closing"); }
Node* TreeBuilder::CloseLevelUntil(short) { Unbuilt("closing"); }
void TreeBuilder::EndTagFinished(Node*, Node*) { Unbuilt("finishing nodes"); }
Node* TreeBuilder::FindParentNode(short) { Unbuilt("closing"); }
void TreeBuilder::LiftPastAnonymousLevels(short, Node*) { Unbuilt("closing"); }
