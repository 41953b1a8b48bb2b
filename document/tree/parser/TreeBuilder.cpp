#include "document/tree/parser/TreeBuilder.h"

#include <stdexcept>
#include <string>

// Not built yet: every operation here fails clearly instead of building a wrong tree.
namespace {
[[noreturn]] void Unbuilt(const char* what) {
    throw std::logic_error(std::string("tree construction: ") + what + " is not built yet");
}
}  // namespace

TreeBuilder::TreeBuilder(DocumentParser& parser) : mParser(parser), mDocument(nullptr), mVocabulary(nullptr) {}
TreeBuilder::~TreeBuilder() = default;
short TreeBuilder::AddTagNode(const UniChar*, long, const AttributeValues*, short, unsigned char) { Unbuilt("start tags"); }
void TreeBuilder::DocumentTypeRead(const UniChar*, long) { Unbuilt("document types"); }
void TreeBuilder::EndOfText() { Unbuilt("the end of the text"); }
void TreeBuilder::FinishOpenElements() { Unbuilt("finishing open elements"); }
bool TreeBuilder::TakeIgnoredObjectEnd() { Unbuilt("object fallback"); }
void TreeBuilder::Error(short, short, short) { Unbuilt("reports"); }
void TreeBuilder::Error(short, short, short, const char*) { Unbuilt("reports"); }
void TreeBuilder::Warning(short, short, short) { Unbuilt("reports"); }
void TreeBuilder::Hint(short, short, short) { Unbuilt("reports"); }
void TreeBuilder::AddAttributes(NodeElement*, int16_t, const AttributeValues*, short) { Unbuilt("attributes"); }
void TreeBuilder::AddNode(NodeElement*, bool) { Unbuilt("element placement"); }
bool TreeBuilder::AddToTree(Node*, bool) { Unbuilt("insertion"); }
bool TreeBuilder::AddToTree(Node*, Node*, Node*) { Unbuilt("insertion"); }
bool TreeBuilder::ProcessNode(Node*, bool) { Unbuilt("insertion"); }
bool TreeBuilder::StartTagFinished(Node*) { Unbuilt("insertion"); }
void TreeBuilder::AddHeadOnlyNode(NodeElement*, bool) { Unbuilt("head elements"); }
void TreeBuilder::AddFragmentHeadOnlyNode(NodeElement*, bool) { Unbuilt("head elements"); }
NodeElement* TreeBuilder::MakeHead() { Unbuilt("head elements"); }
void TreeBuilder::AddBodyNode(NodeElement*) { Unbuilt("body elements"); }
void TreeBuilder::AddFrameNode(NodeElement*, bool) { Unbuilt("frames"); }
bool TreeBuilder::AtDepthCap(Node*) const { Unbuilt("the depth cap"); }
NestingState TreeBuilder::MakeNestingState() { Unbuilt("nesting state"); }
