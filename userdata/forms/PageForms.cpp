#include "userdata/forms/PageForms.h"

#include <string>

#include "document/controller/Document.h"
#include "document/controller/HistoryForm.h"
#include "userdata/forms/FormDataList.h"

namespace {

std::string PageAddress(Document& inPage) {
    const char* url = inPage.GetDocumentURL().GetURL();
    return url ? url : "";
}

void AddPageForms(Document& inPage, FormDataList& ioSaved) {
    for (Document* frame : inPage.GetChildDocuments())
        if (frame) AddPageForms(*frame, ioSaved);
    const std::string url = PageAddress(inPage);
    if (url.empty()) return;
    for (SInt16 n = 1; n <= inPage.CountForms(); ++n) ioSaved.Add(url, n, inPage.GetFormData(n));
}

int FillPageForms(Document& inPage, const FormDataList& inSaved, bool inFrames) {
    int filled = 0;
    if (inFrames)
        for (Document* frame : inPage.GetChildDocuments())
            if (frame) filled += FillPageForms(*frame, inSaved, true);
    const std::string url = PageAddress(inPage);
    const SInt32 count = url.empty() ? 0 : inSaved.Count(url);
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

int FillInPageForms(Document& inPage) {
    return FillPageForms(inPage, FormDataList::GetSavedForms(), true);
}

int FillInOwnForms(Document& inDocument) {
    return FillPageForms(inDocument, FormDataList::GetSavedForms(), false);
}
