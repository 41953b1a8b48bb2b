// Handler functions the browser installs from handler text of the page.

#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephNativeFunction.h"
#include "zeph/ZephTypeObject.h"

#include <string>
#include <vector>

void Zeph::defineWindowHandler(const char* name, const char* text, int32_t line, int32_t column) {
    if (!name || !text || !globalObject) return;
    // The function is made as this engine's, outside any call id of the run that asks.
    Zeph* previous = ZephControl::setActiveDocument(this);
    const char* previousCallID = ZephControl::setCallID(nullptr);
    static const std::vector<std::string> kParameters{"event"};
    if (auto* handler =
            new ZephNativeFunction(this, name, kParameters, text, true, line, column, nullptr, nullptr, false))
        globalObject->Put(name, handler, 0, false);
    ZephControl::setCallID(previousCallID);
    ZephControl::setActiveDocument(previous);
}
