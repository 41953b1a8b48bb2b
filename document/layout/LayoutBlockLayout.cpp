// LayoutBlock::Layout: the block formatting pass.

#include "document/layout/LayoutBlock.h"

// FIXME: block layout reads every size from the computed style, which is not built yet; it
// refuses clearly until then.
void LayoutBlock::Layout(bool) {
    if (IsLayouted()) return;
    throw LayoutNotBuilt("block layout is not built yet: it waits for computed style");
}
