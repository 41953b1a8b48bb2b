#include "document/layout/LayoutTable.h"

namespace {

[[noreturn]] void TableLayoutNotBuilt() {
    throw LayoutNotBuilt("table layout is not built yet: the page holds a table");
}

}  // namespace

void LayoutTable::Layout(bool) { TableLayoutNotBuilt(); }
void LayoutTableRow::Layout(bool) { TableLayoutNotBuilt(); }
void LayoutTableColumn::Layout(bool) { TableLayoutNotBuilt(); }
void LayoutTableCell::Layout(bool) { TableLayoutNotBuilt(); }
