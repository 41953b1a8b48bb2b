/*
 * Sets the page number caption before the inherited PrintPanel runs, so the number is in place
 * when the panel prints.
 */
#include "browser/controls/CPlaceHolder.h"

#include <string>

#include "platform/views/LCaption.h"
#include "platform/views/URegistrar.h"

namespace {

constexpr PaneIDT kPageNumberCaption = 5;

}  // namespace

LPane* CPlaceHolder::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* holder = new CPlaceHolder(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView);
    URegistrar::ApplyPaneData(*holder, inData);
    return holder;
}

void CPlaceHolder::PrintPanel(const PanelSpec& inPanel) {
    if (LView* super = GetSuperView()) {
        auto* number = dynamic_cast<LCaption*>(super->FindPaneByID(kPageNumberCaption));
        // An empty caption is left empty. Once set, the number itself is the text that keeps the
        // caption in use for later panels.
        if (number && !number->GetDescriptor().empty()) number->SetDescriptor(std::to_string(inPanel.pageNumber));
    }
    LPlaceHolder::PrintPanel(inPanel);
}
