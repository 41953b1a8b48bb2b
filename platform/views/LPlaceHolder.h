#pragma once

// A view in a print layout ("plac"). Printing draws a layout panel by panel (one panel a
// page); each placeholder is told the panel before it is drawn into the printing port.

#include "platform/views/LView.h"

class LCommander;
class ViewData;

struct PanelSpec {
    SInt32 horizIndex = 1;  // the panel's column and row in the layout, from 1
    SInt32 vertIndex = 1;
    SInt32 pageNumber = 1;  // the printed page it becomes, from 1
};

class LPlaceHolder : public LView {
public:
    using LView::LView;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Draws the placeholder and what it holds for one panel, into the current port.
    virtual void PrintPanel(const PanelSpec& inPanel);
};
