#include "document/tree/parser/TreeBuilder.h"

#include <stdexcept>
#include <string>

// Not built yet: every operation here fails clearly instead of building a wrong tree.
namespace {
[[noreturn]] void Unbuilt(const char* what) {
    throw std::logic_error(std::string("tree construction: ") + what + " is not built yet");
}
}  // namespace

TreeBuilder::Placement TreeBuilder::PlaceByTagRule(NodeElement*, Node*) { Unbuilt("placement rules"); }
TreeBuilder::Placement TreeBuilder::PlaceByParentRule(NodeElement*, Node*) { Unbuilt("placement rules"); }
TreeBuilder::Placement TreeBuilder::PlaceListItem(NodeElement*, Node*) { Unbuilt("placement rules"); }
TreeBuilder::Placement TreeBuilder::PlaceTable(NodeElement*, Node*) { Unbuilt("placement rules"); }
TreeBuilder::Placement TreeBuilder::PlaceCell(NodeElement*, Node*) { Unbuilt("placement rules"); }
TreeBuilder::Placement TreeBuilder::PlaceParagraph(NodeElement*, Node*) { Unbuilt("placement rules"); }
TreeBuilder::Placement TreeBuilder::PlaceInTableContent(NodeElement*, Node*) { Unbuilt("placement rules"); }
TreeBuilder::Placement TreeBuilder::PlaceInFont(NodeElement*, Node*) { Unbuilt("placement rules"); }
Node* TreeBuilder::PopLevelUntil(short, short, short, short, short, short) { Unbuilt("pop levels"); }
Node* TreeBuilder::PopLevelList(short, short, short, short, short, short) { Unbuilt("pop levels"); }
Node* TreeBuilder::PopLevelP(bool&) { Unbuilt("pop levels"); }
Node* TreeBuilder::PopLevelUntilBlockAllowed(Node*) { Unbuilt("pop levels"); }
Node* TreeBuilder::PopLevelUntilObjectOrApplet() { Unbuilt("pop levels"); }
bool TreeBuilder::CheckNestingAnchor(Node**, bool) { Unbuilt("pop levels"); }
Node* TreeBuilder::FindOrCreateTable() { Unbuilt("implied tables"); }
Node* TreeBuilder::FindOrCreateTableRowGroup() { Unbuilt("implied tables"); }
Node* TreeBuilder::FindOrCreateTableRow() { Unbuilt("implied tables"); }
bool TreeBuilder::ContainsDirectChild(Node*, short, short, short) { Unbuilt("pop levels"); }
void TreeBuilder::Record(RecordedTags&, Node*, bool) { Unbuilt("pop levels"); }
void TreeBuilder::ReportRecorded(const RecordedTags&, Node*) { Unbuilt("pop levels"); }
