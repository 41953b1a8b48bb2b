#include "document/controller/DocumentSetup.h"

#include "document/controller/Document.h"
#include "document/layout/LayoutObject.h"
#include "document/style/StyleObject.h"
#include "document/tree/parser/ElementList.h"
#include "net/load/NetworkError.h"
#include "net/url/URLServices.h"

namespace {

// The URL code's questions that the document tree answers.
class DocumentURLServices final : public URLServices {
public:
    bool IsMarkupTagName(const char* name) override { return name != nullptr && ElementList::FindTag(name, 0) != 0; }
};

DocumentURLServices sURLServices;

}  // namespace

void DocumentSetup::Initialize() {
    if (Document::sNetworkError == nullptr) Document::sNetworkError = new NetworkError;
    SetURLServices(&sURLServices);
    // Elements get layout boxes from their computed display from here on.
    LayoutObject::InstallBoxMaker();
    // Text is measured in the fonts pages ask for through the shared cache of text styles.
    StyleObject::Initialize();
}

void DocumentSetup::Finalize() {
    StyleObject::Finalize();
    SetLayoutBoxMaker(nullptr);
    SetURLServices(nullptr);
    delete Document::sNetworkError;
    Document::sNetworkError = nullptr;
}
