#include "document/tree/parser/NestingRepair.h"

#include <stdexcept>
#include <string>

// Not built yet: every repair fails clearly instead of leaving a tree that does not fit.
namespace {
[[noreturn]] void Unbuilt(const char* what) {
    throw std::logic_error(std::string("nesting repair: ") + what + " is not built yet");
}
}  // namespace

void NestingRepair::AdjustInlineAndBlockNesting(Node*, NestingState&, bool) { Unbuilt("inline containers"); }
void NestingRepair::CorrectNesting(Node*, NestingState&, bool*) { Unbuilt("anonymous table parts"); }
Node* NestingRepair::CorrectNestingP(Node*, NestingState&) { Unbuilt("paragraph corrections"); }
void NestingRepair::DisplayHasChanged(Node*, bool, bool*) { Unbuilt("display changes"); }
void NestingRepair::AddLayoutProperties(Node*, Node*, Node*) { Unbuilt("inherited style"); }
