#pragma once

// What a list window's table shows, as its user reads it.

#include <string>
#include <vector>

#include "platform/text/UTF.h"
#include "platform/views/LOutlineTable.h"

// The texts of a column for every row, top to bottom.
inline std::vector<std::string> ColumnTexts(LOutlineTable& inTable, TableIndexT inColumn) {
    std::vector<std::string> texts;
    for (TableIndexT r = 1; r <= inTable.CountRows(); ++r) {
        SOutlineDrawContents contents;
        inTable.FindItemForRow(r)->GetDrawContents(STableCell{r, inColumn}, contents);
        texts.push_back(UTF16ToUTF8(contents.outTextString));
    }
    return texts;
}
