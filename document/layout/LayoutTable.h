#pragma once

// The table boxes: tables (and inline tables), row groups, rows, columns, cells and captions.
// They share the block's geometry and answer IsBlock as blocks do; their own layout (the
// grid, column widths and the table pass) is the table model's, which is not built yet:
// laying one out refuses clearly.

#include "document/layout/LayoutBlock.h"

class LayoutTable : public LayoutBlock {
public:
    explicit LayoutTable(Node* node) : LayoutBlock(node) {}
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kTable); }
    bool IsTable() const override { return true; }
    void Layout(bool childrenOnly) override;
};

class LayoutTableRow : public LayoutBlock {
public:
    explicit LayoutTableRow(Node* node) : LayoutBlock(node) {}
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kTableRow); }
    bool IsTableRow() const override { return true; }
    void Layout(bool childrenOnly) override;
};

class LayoutTableRowGroup : public LayoutTableRow {
public:
    explicit LayoutTableRowGroup(Node* node) : LayoutTableRow(node) {}
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kTableRowGroup); }
    bool IsTableRow() const override { return false; }
    bool IsTableRowGroup() const override { return true; }
};

class LayoutTableColumn : public LayoutBlock {
public:
    explicit LayoutTableColumn(Node* node) : LayoutBlock(node) {}
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kTableColumn); }
    bool IsTableColumn() const override { return true; }
    void Layout(bool childrenOnly) override;
};

class LayoutTableCell : public LayoutBlock {
public:
    explicit LayoutTableCell(Node* node) : LayoutBlock(node) {}
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kTableCell); }
    bool IsTableCell() const override { return true; }
    void Layout(bool childrenOnly) override;
};

class LayoutTableCaption : public LayoutTableCell {
public:
    explicit LayoutTableCaption(Node* node) : LayoutTableCell(node) {}
    int32_t GetLayoutID() const override { return int32_t(LayoutBoxKind::kTableCaption); }
    bool IsTableCell() const override { return false; }
    bool IsTableCaption() const override { return true; }
};
