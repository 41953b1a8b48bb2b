/*
 * Moves form contents between an open page and the shared list of saved forms. Saving walks the
 * frame tree, hands each document's forms to the list and then writes the list out once. Filling
 * can walk the same tree; a document with saved forms gets those, and one without is matched
 * control by control against the personal data. The counts of the frames and of the document
 * itself are added up.
 */
#include "userdata/forms/PageForms.h"

#include <algorithm>
#include <cctype>
#include <string>
#include <string_view>

#include "document/controller/Document.h"
#include "document/controller/HistoryForm.h"
#include "document/tree/forms/NodeFormElement.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "userdata/forms/FormDataList.h"

namespace {

std::string PageAddress(Document& inPage) {
    const char* url = inPage.GetDocumentURL().GetURL();
    return url ? url : "";
}

// Forms are handed over from 1 upward because the list starts a URL only with slot 1 and appends
// only the next slot. If a frame has the same address as its parent, the parent comes later and
// its form k replaces the frame's.
void AddPageForms(Document& inPage, FormDataList& ioSaved) {
    for (Document* frame : inPage.GetChildDocuments())
        if (frame) AddPageForms(*frame, ioSaved);
    const std::string url = PageAddress(inPage);
    if (url.empty()) return;
    for (SInt16 n = 1; n <= inPage.CountForms(); ++n) ioSaved.Add(url, n, inPage.GetFormData(n));
}

// Only ASCII is folded, since std::tolower is not defined for values beyond the unsigned char
// range; other characters must match exactly.
char16_t Lower(char16_t inChar) { return inChar < 0x80 ? char16_t(std::tolower(inChar)) : inChar; }

// Whether a comma-separated list of field names holds the name as a whole entry, ignoring
// case and the blanks around each entry.
bool NamesHold(std::u16string_view inNames, std::u16string_view inName) {
    while (!inNames.empty()) {
        const size_t comma = inNames.find(u',');
        std::u16string_view entry = inNames.substr(0, comma);
        inNames = comma == std::u16string_view::npos ? std::u16string_view() : inNames.substr(comma + 1);
        while (!entry.empty() && (entry.front() == u' ' || entry.front() == u'\t')) entry.remove_prefix(1);
        while (!entry.empty() && (entry.back() == u' ' || entry.back() == u'\t')) entry.remove_suffix(1);
        // Sizes are compared first because std::equal reads as many characters from the name as
        // the entry has. "Name, E-Mail" holds "e-mail" but not "mail".
        if (entry.size() == inName.size() && std::equal(entry.begin(), entry.end(), inName.begin(),
                                                        [](char16_t a, char16_t b) { return Lower(a) == Lower(b); }))
            return true;
    }
    return false;
}

std::u16string_view Text(const UniChar* inText) {
    return inText ? std::u16string_view(reinterpret_cast<const char16_t*>(inText)) : std::u16string_view();
}

// A page with no saved forms takes the personal data: a control whose id (else name) is one of
// a pair's names gets the pair's value; a later pair wins. File fields are left alone: a value
// there would send a file of the user's disk.
int FillFromGeneralData(Document& inPage) {
    const UnicodeList& pairs = Preferences::sFormGeneralStrings;
    if (pairs.Count() < 2) return 0;
    int filled = 0;
    for (Node* node : inPage.GetFormControls()) {
        auto* control = dynamic_cast<NodeFormElement*>(node);
        if (!control || control->GetControlType() == NodeFormElement::kTypeFile) continue;
        std::u16string_view key = Text(control->GetIDAttribute());
        // The name counts only when there is no id; an id that matches no pair does not fall back
        // to it.
        if (key.empty()) key = Text(control->GetNameAttribute());
        if (key.empty()) continue;
        const UniChar* value = nullptr;
        // Names sit at odd positions with their value right after. The bound skips a last name
        // without a value: five strings give the pairs 1-2 and 3-4.
        for (UInt16 n = 1; n + 1 <= pairs.Count(); n += 2)
            if (NamesHold(Text(pairs.Get(n)), key)) value = pairs.Get(UInt16(n + 1));
        if (!value) continue;
        control->SetValue(value);
        ++filled;
    }
    // A document filled this way counts as one, however many controls were set.
    return filled ? 1 : 0;
}

int FillPageForms(Document& inPage, const FormDataList& inSaved, bool inFrames) {
    int filled = 0;
    if (inFrames)
        for (Document* frame : inPage.GetChildDocuments())
            if (frame) filled += FillPageForms(*frame, inSaved, true);
    const std::string url = PageAddress(inPage);
    const SInt32 count = url.empty() ? 0 : inSaved.Count(url);
    if (count == 0) return filled + FillFromGeneralData(inPage);
    // The page may have changed since it was saved, so both counts limit the loop: three saved
    // forms on a page with two fill two.
    for (SInt32 k = 1; k <= count && k <= inPage.CountForms(); ++k) {
        inPage.SetFormData(SInt16(k), inSaved.Get(url, k), true);
        ++filled;
    }
    return filled;
}

}  // namespace

bool SavePageForms(Document& inPage) {
    AddPageForms(inPage, FormDataList::GetSavedForms());
    return FormDataList::SaveSavedForms();
}

int FillInPageForms(Document& inPage) { return FillPageForms(inPage, FormDataList::GetSavedForms(), true); }

int FillInOwnForms(Document& inDocument) { return FillPageForms(inDocument, FormDataList::GetSavedForms(), false); }
