/*
 * Holds the one installed maker and defines the interfaces' destructors.
 */
#include "document/tree/forms/FormTextEdit.h"

namespace {
FormTextEditMaker* sMaker = nullptr;
}

FormTextEditOwner::~FormTextEditOwner() = default;
FormTextEdit::~FormTextEdit() = default;
FormTextEditMaker::~FormTextEditMaker() = default;

FormTextEditMaker* GetFormTextEditMaker() { return sMaker; }
// The previous maker is dropped, not deleted.
void SetFormTextEditMaker(FormTextEditMaker* maker) { sMaker = maker; }
