#pragma once

// The placeholder of print layouts ("CPla"): before each printed panel, a caption with id 5
// beside it (in its super view) that holds some text shows the panel's page number instead.

#include "platform/views/LPlaceHolder.h"

class CPlaceHolder : public LPlaceHolder {
public:
    using LPlaceHolder::LPlaceHolder;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void PrintPanel(const PanelSpec& inPanel) override;
};
