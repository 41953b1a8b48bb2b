/*
 * Makes placeholders from view data and prints each panel by drawing the whole view, with no
 * region to limit it.
 */
#include "platform/views/LPlaceHolder.h"

#include "platform/views/URegistrar.h"

LPane* LPlaceHolder::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* holder = new LPlaceHolder(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView);
    URegistrar::ApplyPaneData(*holder, inData);
    return holder;
}

void LPlaceHolder::PrintPanel(const PanelSpec&) { Draw(nullptr); }
