/*
 * Supplies the list tables of a preferences window: folder paths, search engines, stored
 * credentials, domain names, kiosk patterns and plug-ins. The tables keep no copy of their data. A
 * row number is a 1-based index into a list held elsewhere, which GetCount counts, AddRowSelf
 * wraps in an outline item and the item reads again when it draws. In-place edits and check boxes
 * come back as messages whose number encodes the row or entry they belong to, so the encoding and
 * decoding sides must change together. RegisterPrefsTables links class tags to MakePrefsTable,
 * which builds a table from its view data.
 */
#include "prefs/window/PrefsTables.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "browser/dialogs/Dialog.h"
#include "browser/search/INSearchList.h"
#include "foundation/FSSpecList.h"
#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "media/plugins/Plugins.h"
#include "net/store/WWWAuth.h"
#include "platform/files/FSSpec.h"
#include "platform/files/Files.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/LStdControl.h"
#include "platform/views/URegistrar.h"
#include "prefs/Kiosk.h"

namespace {

constexpr SInt32 kPrefsRowHeight = 18;
// The kiosk table with this pane ID works on Kiosk::mSite; a kiosk table with another ID works on
// Kiosk::mForm.
constexpr PaneIDT kKioskSiteTable = 24002;
// The value messages of a search engine's in-place edits: the column's base plus the row.
constexpr MessageT kSearchColumnBase[5] = {0, 400000, 500000, 600000, 700000};

// Indexes are 1-based. An index outside the list, or a null entry, gives an empty string, so a row
// that has outlived its entry draws blank.
std::string ListText(const StringList& inList, SInt32 inIndex) {
    const char* text = inIndex >= 1 && inIndex <= inList.Count() ? inList.Get(UInt16(inIndex)) : nullptr;
    return text ? std::string(text) : std::string();
}

// Gives 0, which is no valid row, while the item is not in a table.
TableIndexT RowOfItem(const LOutlineItem* inItem) {
    return inItem->GetOutlineTable() ? inItem->GetOutlineTable()->FindRowForItem(inItem) : 0;
}

template <class Item>
bool InsertPrefsRow(COutlineTable& ioTable, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) {
    ioTable.InsertItem(new Item, inParent, inAfter, inSelect ? ERedraw::Yes : ERedraw::No, true);
    return true;
}

// A row whose text is a function of its row and column.
template <std::string (*Text)(COutlineTable*, TableIndexT, TableIndexT)>
class TextItem : public COutlineItem {
protected:
    void GetDrawContentsSelf(const STableCell& inCell, SOutlineDrawContents& ioContents) override {
        ioContents.outTextString =
            UTF8ToUTF16(Text(dynamic_cast<COutlineTable*>(mOutlineTable), inCell.row, inCell.col));
        ioContents.outShowSelection = true;
    }
};

// GetList picks between the two path lists, so this one function serves both the folder and the
// style sheet table.
std::string PathText(COutlineTable* inTable, TableIndexT inRow, TableIndexT) {
    auto* table = dynamic_cast<CPathsTable*>(inTable);
    const FSSpec* file = table && inRow <= table->GetList().Count() ? table->GetList().Get(UInt16(inRow)) : nullptr;
    return file ? file->GetPath() : std::string();
}

// Host (with its port), realm, user and a bullet when the password is kept; the password
// itself is never a cell's text.
std::string AuthText(COutlineTable*, TableIndexT inRow, TableIndexT inColumn) {
    std::string host, user, password, realm;
    bool save = false, basic = true;
    UInt16 port = 0;
    if (!WWWAuthList::Get(UInt16(inRow), host, user, password, realm, save, port, basic)) return {};
    // Get hands out the password along with the other fields. Only the other fields are needed
    // here, so the copy is overwritten before the string is released.
    std::fill(password.begin(), password.end(), '\0');
    switch (inColumn) {
        // Port 0 means no port was stored: host "a.b" with port 8080 shows as "a.b:8080", with
        // port 0 as "a.b".
        case 1: return port ? host + ":" + std::to_string(port) : host;
        case 2: return realm;
        case 3: return user;
        default: return save ? "\u2022" : "";
    }
}

std::string IDNText(COutlineTable*, TableIndexT inRow, TableIndexT) {
    return ListText(Preferences::sIDNWhiteList, SInt32(inRow));
}

// A kiosk pattern, edited in place.
class KioskItem : public CEditableOutlineItem, public LListener {
public:
    void StartInPlaceEdit(const STableCell& inCell) override {
        CEditableOutlineItem::StartInPlaceEdit(inCell);
        // The base class may leave no edit field, in which case there is nothing to listen to.
        if (!mEditField) return;
        mEditField->AddListener(this);
        // The message number is the row itself, fixed when the edit starts. ListenToMessage uses
        // it as the index to store under.
        mEditField->SetValueMessage(MessageT(RowOfItem(this)));
    }
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        auto* table = dynamic_cast<CKioskTable*>(mOutlineTable);
        // Both the sender and its current message number must match, so reports from other
        // controls never write into the list.
        if (!table || !mEditField || ioParam != mEditField || inMessage != mEditField->GetValueMessage()) return;
        std::string text = mEditField->GetDescriptor();
        if (text.empty()) text = "?";  // an emptied pattern stays a row
        table->GetList().Set(UInt16(inMessage), text.c_str());
    }

protected:
    void GetDrawContentsSelf(const STableCell& inCell, SOutlineDrawContents& ioContents) override {
        auto* table = dynamic_cast<CKioskTable*>(mOutlineTable);
        ioContents.outTextString = UTF8ToUTF16(table ? ListText(table->GetList(), SInt32(inCell.row)) : std::string());
        ioContents.outShowSelection = true;
        ioContents.outCanDoInPlaceEdit = true;
    }
};

// A search engine: four cells edited in place.
class INetSearchItem : public CEditableOutlineItem, public LListener {
public:
    void ConfigureInPlaceEdit(const STableCell& inCell, SInt32& outMaxChars) override {
        // Column 1 holds the one-character shortcut, column 2 the name, and the remaining columns
        // take up to 255 characters.
        outMaxChars = inCell.col == 1 ? 1 : inCell.col == 2 ? 63 : 255;
    }
    void StartInPlaceEdit(const STableCell& inCell) override {
        CEditableOutlineItem::StartInPlaceEdit(inCell);
        if (!mEditField || inCell.col < 1 || inCell.col > 4) return;
        mEditField->AddListener(this);
        // Column 2 of row 7 gives 500000 + 7 = 500007. ListenToMessage takes the two parts out
        // again.
        mEditField->SetValueMessage(kSearchColumnBase[inCell.col] + MessageT(inCell.row));
    }
    void SingleClick(const STableCell& inCell, const SMouseDownEvent& inMouseDown,
                     const SOutlineDrawContents& inContents, bool inHitText) override {
        auto* table = dynamic_cast<COutlineTable*>(mOutlineTable);
        // With several rows selected the click is dropped before the base class sees it.
        if (table && table->ManySelected()) return;
        CEditableOutlineItem::SingleClick(inCell, inMouseDown, inContents, inHitText);
    }
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        if (!mEditField || ioParam != mEditField || inMessage <= 400000 || inMessage >= 800000) return;
        // Undoes the numbering of StartInPlaceEdit: 500007 / 100000 - 3 is column 2, and 500007 %
        // 100000 is row 7. Rows must therefore stay below 100000, or they would spill into the
        // next column's range.
        const TableIndexT column = TableIndexT(inMessage / 100000 - 3);
        StoreSearchEngineCell(UInt16(inMessage % 100000), column, mEditField->GetDescriptor());
    }

protected:
    void GetDrawContentsSelf(const STableCell& inCell, SOutlineDrawContents& ioContents) override {
        ioContents.outTextString = UTF8ToUTF16(SearchEngineCellText(UInt16(inCell.row), inCell.col));
        ioContents.outShowSelection = true;
        ioContents.outCanDoInPlaceEdit = true;
    }
};

// A plug-in's row (its name and description, in the first of the table's colours) or one of
// its types' rows (the type and its description or extensions, indented past the box).
class PluginItem : public COutlineItem {
public:
    // Both numbers are 1-based, and type 0 stands for the plug-in itself. They are fixed for the
    // item's life, while the text is looked up in Plugins::sPluginList when asked for.
    PluginItem(UInt16 inPlugin, UInt16 inType) : mPlugin(inPlugin), mType(inType) {}

    std::u16string GetContent(const STableCell& inCell) override { return UTF8ToUTF16(Text(inCell.col)); }
    void DrawRowAdornments(const Rect& inRowRect) override {
        // Plug-in rows take the table's first colour and type rows the second, whatever their
        // position.
        if (auto* table = dynamic_cast<COutlineTable*>(mOutlineTable))
            ShadeRow(table->GetRowColor(mType == 0 ? 0 : 1), inRowRect);
    }
    void DrawCell(const STableCell& inCell, const SOutlineDrawContents& inContents) override {
        if (mType == 0 || inCell.col != 2) return COutlineItem::DrawCell(inCell, inContents);
        SOutlineDrawContents indented = inContents;
        // The indent stops at the frame's right edge, so a very narrow column gives an empty
        // frame, not an inverted one.
        indented.prTextFrame.left = std::min(indented.prTextFrame.right, indented.prTextFrame.left + kTypeIndent);
        COutlineItem::DrawCell(inCell, indented);
    }

protected:
    void GetDrawContentsSelf(const STableCell& inCell, SOutlineDrawContents& ioContents) override {
        ioContents.outTextString = GetContent(inCell);
        if (mType == 0) ioContents.outTextTraits.bold = true;
    }

private:
    // A type's box sits 16 pixels further right than a plug-in's, over the next column.
    static constexpr SInt32 kTypeIndent = 18;

    std::string Text(TableIndexT inColumn) const {
        const auto& list = Plugins::sPluginList;
        // The list is read live and may no longer hold this plug-in, so the number is checked at
        // each call before it is used as an index.
        if (mPlugin < 1 || mPlugin > list.size()) return {};
        const PluginDescription& plugin = *list[mPlugin - 1];
        if (mType == 0) return inColumn == 2 ? plugin.name : inColumn == 3 ? plugin.description : std::string();
        const size_t type = mType - 1;
        if (type >= plugin.types.size()) return {};
        if (inColumn == 2) return plugin.types[type];
        if (inColumn != 3) return {};
        // Descriptions and extensions are separate lists that may be shorter than the list of
        // types; a missing entry counts as empty.
        std::string text = type < plugin.typeDescriptions.size() ? plugin.typeDescriptions[type] : std::string();
        const std::string extensions = type < plugin.extensions.size() ? plugin.extensions[type] : std::string();
        // Description "Movie" with extensions "mov" gives "Movie (mov)"; without a description the
        // extensions stand alone, without brackets.
        if (!extensions.empty()) text += text.empty() ? extensions : " (" + extensions + ")";
        return text;
    }

    UInt16 mPlugin, mType;
};

template <class Table>
LPane* MakePrefsTable(const ViewData& inData, LView* inSuperView, LCommander* inCommander,
                      std::initializer_list<SInt32> inWidths) {
    Table* table;
    // CPathsTable's constructor passes the last base argument itself, so it takes one argument
    // fewer than the other tables.
    if constexpr (std::is_same_v<Table, CPathsTable>)
        table =
            new Table(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView, inCommander);
    else
        table = new Table(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                          inCommander, false);
    const RGBColor shade = inData.GetColor("shade", RGBColor{0xFFFF, 0xFFFF, 0xFFFF});
    // Without a "shade2" both colours are the same, and without a "shade" both are white.
    table->SetRowColors(shade, inData.GetColor("shade2", shade));
    table->SetDefaultRowHeight(std::is_same_v<Table, CPluginTable> ? CPluginTable::kRowHeight : kPrefsRowHeight);
    TableIndexT col = 0;
    const Rect frame = URegistrar::FrameOf(inData);
    // A width of 0 means the frame's width less 2 pixels, for tables of a single column.
    // InsertCols gets the column to insert after, so starting at 0 keeps the order of the list.
    for (SInt32 width : inWidths) table->InsertCols(1, col++, width > 0 ? width : frame.right - frame.left - 2);
    URegistrar::ApplyPaneData(*table, inData);
    return table;
}

}  // namespace

// --- Search engines ---

std::string SearchEngineCellText(UInt16 inEngine, TableIndexT inColumn) {
    SearchEngine engine;
    INSearchList list;
    if (!list.Get(inEngine, engine)) return " ";
    std::string text;
    const char shortcut = INSearchList::ShortcutOf(engine.name);
    switch (inColumn) {
        case 1: text = shortcut ? std::string(1, shortcut) : std::string(); break;
        // The shortcut is kept inside the name as a three-character prefix: "[g]Google" shows "g"
        // in column 1 and "Google" in column 2.
        case 2: text = shortcut ? engine.name.substr(3) : engine.name; break;
        case 3: text = engine.urlPrefix; break;
        case 4: text = engine.postPrefix; break;
        default: break;
    }
    return text.empty() ? " " : text;
}

// Writes one edited cell back by changing a copy of the engine and storing the whole record. An
// unknown engine or column leaves the list as it was.
void StoreSearchEngineCell(UInt16 inEngine, TableIndexT inColumn, const std::string& inText) {
    INSearchList list;
    SearchEngine engine;
    if (!list.Get(inEngine, engine)) return;
    const bool hasShortcut = INSearchList::ShortcutOf(engine.name) != 0;
    // A leading space or tab counts as no shortcut. An empty shortcut cell is shown as a space, so
    // leaving it untouched must not create the shortcut "[ ]".
    const bool letter = !inText.empty() && inText[0] != ' ' && inText[0] != '\t';
    switch (inColumn) {
        case 1:
            // An engine that has a shortcut gets its letter replaced in place, or loses the whole
            // prefix if the cell was cleared: "[g]Google" becomes "Google".
            if (hasShortcut) {
                if (letter)
                    engine.name[1] = inText[0];
                else
                    engine.name.erase(0, 3);
            } else if (letter) {
                // Cutting the name to 250 characters keeps the result, with its three-character
                // prefix, within 253.
                engine.name = "[" + std::string(1, inText[0]) + "]" + engine.name.substr(0, 250);
            }
            break;
        // The cell shows the name without its prefix, so the prefix must be put back in front or
        // the shortcut would be lost.
        case 2: engine.name = hasShortcut ? engine.name.substr(0, 3) + inText : inText; break;
        case 3: engine.urlPrefix = inText; break;
        case 4: {
            // Trailing blanks go, so the single space shown for an empty cell is stored as an
            // empty string again.
            std::string post = inText;
            while (!post.empty() && (post.back() == ' ' || post.back() == '\t')) post.pop_back();
            engine.postPrefix = post;
            break;
        }
        default: return;
    }
    list.Set(inEngine, engine);
}

SInt32 CINetSearchTable::GetCount() { return INSearchList().Count(); }

bool CINetSearchTable::AddRowSelf(TableIndexT, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) {
    return InsertPrefsRow<INetSearchItem>(*this, inParent, inAfter, inSelect);
}

void CINetSearchTable::RemoveSelf(const STableCell& inCell) { INSearchList().Remove(UInt16(inCell.row)); }

// Moves an engine in front of row inTo, both counted before the move; inTo 0 means behind the last
// row. Returns false if the numbers are out of range or the order would not change, so that the
// caller can skip saving.
bool CINetSearchTable::MoveEngine(UInt16 inFrom, UInt16 inTo) {
    INSearchList list;
    const UInt16 count = list.Count();
    const UInt16 to = inTo == 0 ? UInt16(count + 1) : inTo;
    // In front of itself and in front of the next row are both the place the engine already has.
    if (inFrom < 1 || inFrom > count || to < 1 || to > count + 1 || to == inFrom || to == inFrom + 1) return false;
    // The list is read out whole, reordered in memory and written back. With five engines, moving
    // 2 in front of 5 gives place 4; moving 2 to the end makes to 6 and the place 5; moving 4 in
    // front of 2 gives place 2.
    std::vector<SearchEngine> engines(count);
    for (UInt16 i = 1; i <= count; ++i) list.Get(i, engines[i - 1]);
    // Down: in front of row t is place t - 1 once the engine left its own place.
    const UInt16 place = to > inFrom ? UInt16(to - 1) : to;
    SearchEngine moved = engines[inFrom - 1];
    engines.erase(engines.begin() + (inFrom - 1));
    engines.insert(engines.begin() + (place - 1), std::move(moved));
    for (UInt16 i = 1; i <= count; ++i) list.Set(i, engines[i - 1]);
    return true;
}

// Gives the pixels to scroll in one pass, negative for up, growing with the distance from the
// frame. 20 pixels above gives -20 / 6 - 1 = -4, and 20 below gives 4. The extra 1 keeps the step
// from being 0 just outside, and one pixel beyond either edge is still treated as inside.
SInt32 CINetSearchTable::EdgeScrollStep(SInt32 inV, SInt32 inFrameTop, SInt32 inFrameBottom) {
    if (inV < inFrameTop - 1) return (inV - inFrameTop) / 6 - 1;
    if (inV > inFrameBottom + 1) return (inV - inFrameBottom) / 6 + 1;
    return 0;
}

// Gives the two-pixel marker for a drop in front of inRow. Row 0 or a row past the end means
// behind the last row, where the band straddles that row's bottom edge. The empty rectangle means
// there is nothing to draw.
Rect CINetSearchTable::InsertBand(TableIndexT inRow) const {
    Rect frame{}, row{};
    if (!CalcLocalFrameRect(frame) || CountRows() == 0) return Rect{};
    if (inRow == 0 || inRow > CountRows()) {
        GetLocalRowRect(CountRows(), row);
        return Rect{row.bottom - 1, frame.left, row.bottom + 1, frame.right};
    }
    GetLocalRowRect(inRow, row);
    return Rect{row.top, frame.left, row.top + 2, frame.right};
}

// Moves the dragged row's rectangle so that the mouse keeps its hold on it. A row with its top at
// 36 grabbed at 40 has offset 4; with the mouse at 90 the outline's top is 90 - 4 = 86.
Rect CINetSearchTable::GetDragOutline() const {
    Rect outline = mDragRow;
    OffsetRect(&outline, 0, mDragMouseV - mDragOffset - mDragRow.top);
    return outline;
}

void CINetSearchTable::DrawRect(const Rect& inRow, SInt32 inOffset, SInt32 inMouseV) {
    Rect outline = inRow;
    OffsetRect(&outline, 0, inMouseV - inOffset - inRow.top);
    static const Pattern kHalfGrey{{0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA, 0x55, 0xAA}};
    PenNormal();
    PenPat(&kHalfGrey);
    for (int ring = 0; ring < 2; ++ring) {
        // The inset comes before each frame, so the two rings lie one and two pixels inside the
        // row's rectangle.
        InsetRect(&outline, 1, 1);
        FrameRect(&outline);
    }
    PenNormal();
}

void CINetSearchTable::DrawInsert(const Rect&, TableIndexT inRow) {
    const Rect band = InsertBand(inRow);
    if (EmptyRect(&band)) return;
    PenNormal();
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
    FrameRect(&band);
}

void CINetSearchTable::DrawSelf() {
    // The rows must be drawn first, since they would otherwise cover the marks.
    COutlineTable::DrawSelf();
    if (!mDragging) return;
    // The drag's marks are drawn over the rows at each drawing (not inverted in place): the
    // rows under them are drawn again whenever the table scrolls.
    Rect frame{};
    CalcLocalFrameRect(frame);
    DrawInsert(frame, mInsertRow);
    DrawRect(mDragRow, mDragOffset, mDragMouseV);
}

// Runs its own event loop until the button is released, so it returns only when the drag is over.
// The mDrag fields and mInsertRow carry the state to DrawSelf, which paints it after each Refresh;
// the list itself changes only after the loop.
void CINetSearchTable::TrackDrag(const STableCell& inCell, const SMouseDownEvent& inMouseDown) {
    LWindow* window = GetWindow();
    Rect frame{}, row{};
    if (!window || !CalcLocalFrameRect(frame) || !GetLocalRowRect(inCell.row, row)) return;
    row.left = frame.left;
    row.right = frame.right;
    const SInt32 height = row.bottom - row.top;
    mDragRow = row;
    mDragOffset = inMouseDown.whereLocal.v - row.top;
    mDragMouseV = inMouseDown.whereLocal.v;
    // Starting at the engine's own row makes a release without movement a drop in front of itself,
    // which MoveEngine turns down.
    mInsertRow = inCell.row;
    mDragging = true;
    Refresh();
    // A source that never reports the release would hold the drag for ever; ten minutes of
    // nothing is taken as a release where the mouse is.
    constexpr int kMaxQuietPasses = 36000;
    int quiet = 0;
    SInt32 lastV = mDragMouseV;
    while (true) {
        EventRecord event;
        const bool got = UEventLoop::NextEvent(event, 1);
        // A pass without an event judges the button from the modifiers, so the drag can end even
        // if no mouseUp arrives.
        const bool released = got ? event.what == mouseUp : (event.modifiers & btnState) == 0;
        // Any event starts the count again, so only an unbroken quiet spell reaches the limit.
        // 36000 passes make ten minutes at 60 passes a second.
        quiet = got ? 0 : quiet + 1;
        Point where = event.where;
        // The event's position is global, while the frame and the rows are local, so it goes
        // through the window's coordinates first.
        window->GlobalToPortPoint(where);
        PortToLocalPoint(where);
        CalcLocalFrameRect(frame);
        if (const SInt32 step = EdgeScrollStep(where.v, frame.top, frame.bottom); step != 0) {
            // Outside the frame the table scrolls while the button is held; the marker stays
            // where it was (a release there drops the engine at the marker).
            if (released) break;
            // Pinned to the image: no farther than its top or its bottom.
            SPoint32 position;
            GetScrollPosition(position);
            SDimension32 size, image;
            GetFrameSize(size);
            GetImageSize(image);
            // If the image is shorter than the frame, the upper limit becomes 0 and the table does
            // not scroll.
            const SInt32 to =
                std::clamp<SInt32>(position.v + step, 0, std::max<SInt32>(0, image.height - size.height));
            if (to != position.v) ScrollImageTo(position.h, to, ERedraw::Yes);
            where = event.where;
            // Scrolling may have shifted the local coordinates under a mouse that did not move, so
            // the same global point is converted again before the outline is placed.
            window->GlobalToPortPoint(where);
            PortToLocalPoint(where);
            mDragMouseV = where.v;
            Refresh();
        } else if (where.v != lastV) {
            // The row under the outline's middle is where the engine goes.
            STableCell hit;
            // A point that hits no cell gives row 0, which InsertBand and MoveEngine both take as
            // behind the last row.
            mInsertRow = GetCellHitBy(Point{SInt16(where.v + height / 2), SInt16(frame.left + 1)}, hit) ? hit.row : 0;
            mDragMouseV = where.v;
            Refresh();
        }
        lastV = where.v;
        if (released || quiet > kMaxQuietPasses) break;
    }
    // Cleared before the Refresh, so that the next drawing leaves the marks out.
    mDragging = false;
    Refresh();
    // A drop that changes nothing is not saved.
    if (!MoveEngine(UInt16(inCell.row), UInt16(mInsertRow))) return;
    Preferences::Save();
}

// --- Paths ---

CPathsTable::CPathsTable(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper)
    : COutlineTable(inID, inFrame, inSuperView, inSuper, false),
      CDragAndDrop(inSuperView ? inSuperView->GetWindow() : nullptr, this) {}

FSSpecList& CPathsTable::GetList() const { return IsStyleSheets() ? Preferences::sCSSPaths : Preferences::sPaths; }

SInt32 CPathsTable::GetCount() { return GetList().Count(); }

bool CPathsTable::AddRowSelf(TableIndexT, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) {
    return InsertPrefsRow<TextItem<&PathText>>(*this, inParent, inAfter, inSelect);
}

// The style sheet counter goes up with each removal, as it does with each added path in
// ReceiveDragItem, so its value differs after a change to that list.
void CPathsTable::RemoveSelf(const STableCell& inCell) {
    GetList().Remove(UInt16(inCell.row));
    if (IsStyleSheets()) ++Preferences::sCSSHashValue;
}

// Only file items are taken, and only while the table is enabled.
bool CPathsTable::ItemIsAcceptable(DragReference inDrag, ItemReference inItem) {
    return IsEnabled() && inDrag && inDrag->HasFlavor(inItem, kFlavorTypeHFS);
}

// Adds the dropped file or folder to the list and then shows it. An item without a readable path
// is ignored, and a path that Add refuses gets no row, which keeps rows and list entries in step.
void CPathsTable::ReceiveDragItem(DragReference inDrag, DragAttributes, ItemReference inItem, Rect&) {
    std::string path;
    if (!inDrag || inDrag->GetFlavorData(inItem, kFlavorTypeHFS, path) != noErr || path.empty()) return;
    // An alias is to be replaced by what it points to before it is stored. The result of resolving
    // is not checked, so the path goes on to Add either way.
    FSSpec file(path);
    Boolean isFolder = false, wasAlias = false;
    (void)ResolveAliasFile(&file, true, &isFolder, &wasAlias);
    if (!GetList().Add(&file)) return;
    if (IsStyleSheets()) ++Preferences::sCSSHashValue;
    // The new row takes the list's count as its number, so the list has to grow before the row is
    // added.
    AddRow(TableIndexT(GetList().Count()), true);
    Refresh();
}

// --- Stored credentials ---

SInt32 CAuthTable::GetCount() { return WWWAuthList::CountEntries(); }

bool CAuthTable::AddRowSelf(TableIndexT, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) {
    return InsertPrefsRow<TextItem<&AuthText>>(*this, inParent, inAfter, inSelect);
}

void CAuthTable::RemoveSelf(const STableCell& inCell) {
    // Three strings per entry: host, user and password, realm.
    const UInt16 first = UInt16(3 * inCell.row - 2);
    // Row 1 starts at string 1 and row 4 at string 10. The index stays the same for all three
    // removals, because the following strings move up each time.
    for (int i = 0; i < 3; ++i) Preferences::sInternetAuth.Remove(first);
    WWWAuthList::DeleteCache();
}

// Opens the edit dialog for the selected rows, one after another. An entry is written back only on
// OK and with both host and user filled in; otherwise it stays as it was.
void CAuthTable::ShowInfo(LCommander* inSuper) {
    // The dialog works on Pascal strings, whose first byte is the length. That byte can count to
    // 255 at most, so longer text is cut.
    auto toPString = [](const std::string& inText, Str255 outText) {
        const size_t length = std::min<size_t>(inText.size(), 255);
        outText[0] = UInt8(length);
        std::memcpy(outText + 1, inText.data(), length);
    };
    auto fromPString = [](const unsigned char* inText) {
        return std::string(reinterpret_cast<const char*>(inText + 1), inText[0]);
    };
    for (TableIndexT row = 1; row <= CountRows(); ++row) {
        if (!RowIsSelected(row)) continue;
        std::string host, user, password, realm, scheme;
        bool save = false, basic = true;
        UInt16 port = 0;
        if (!WWWAuthList::Get(UInt16(row), host, user, password, realm, save, port, basic, &scheme)) continue;
        Str255 hostText, realmText, userText, passwordText;
        toPString(host, hostText);
        toPString(realm, realmText);
        toPString(user, userText);
        toPString(password, passwordText);
        // The password is now in passwordText, so this copy is wiped before the dialog opens. The
        // buffer itself is cleared below, whatever the dialog's answer.
        std::fill(password.begin(), password.end(), '\0');
        if (Dialog::EditAuth(hostText, realmText, userText, passwordText, save, port, inSuper) == msg_OK &&
            hostText[0] != 0 && userText[0] != 0) {
            // The dialog does not offer basic and scheme, so the values read by Get are passed
            // back; an entry without a scheme is stored as "http".
            WWWAuthList::Set(UInt16(row), fromPString(hostText), fromPString(userText), fromPString(passwordText),
                             fromPString(realmText), save, port, basic, scheme.empty() ? "http" : scheme);
            WWWAuthList::DeleteCache();
        }
        std::memset(passwordText, 0, sizeof passwordText);
    }
    Refresh();
}

// --- International domains ---

SInt32 CIDNTable::GetCount() { return Preferences::sIDNWhiteList.Count(); }

bool CIDNTable::AddRowSelf(TableIndexT, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) {
    return InsertPrefsRow<TextItem<&IDNText>>(*this, inParent, inAfter, inSelect);
}

void CIDNTable::RemoveSelf(const STableCell& inCell) { Preferences::sIDNWhiteList.Remove(UInt16(inCell.row)); }

// --- Kiosk patterns ---

StringList& CKioskTable::GetList() const { return GetPaneID() == kKioskSiteTable ? Kiosk::mSite : Kiosk::mForm; }

SInt32 CKioskTable::GetCount() { return GetList().Count(); }

bool CKioskTable::AddRowSelf(TableIndexT, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) {
    return InsertPrefsRow<KioskItem>(*this, inParent, inAfter, inSelect);
}

void CKioskTable::RemoveSelf(const STableCell& inCell) { GetList().Remove(UInt16(inCell.row)); }

// --- Plug-ins ---

namespace {

// Type 0 asks about the plug-in as a whole, which is on as soon as one of its types is. Numbers
// outside the lists, such as the {0, 0} of RowEntry, count as off.
bool EntryIsOn(UInt16 inPlugin, UInt16 inType) {
    if (inPlugin < 1 || inPlugin > Plugins::sPluginList.size()) return false;
    const PluginDescription& plugin = *Plugins::sPluginList[inPlugin - 1];
    if (inType == 0) return plugin.CountEnabled() > 0;
    return inType <= plugin.enabled.size() && plugin.enabled[inType - 1] != 0;
}

// Sets a box without its report: the registry made the change, not a click.
void SetBox(LView& inTable, UInt16 inPlugin, UInt16 inType, bool inOn) {
    // The box is found by the ID that AddRowSelf gave it. A row may have no box yet, and then
    // nothing is done.
    auto* box =
        dynamic_cast<LControl*>(inTable.FindPaneByID(CPluginTable::kBoxBase + PaneIDT(inPlugin) * 4096 + inType));
    if (!box || box->GetValue() == (inOn ? 1 : 0)) return;
    // With broadcasting on, the new value would reach ListenToMessage and call Use again.
    box->StopBroadcasting();
    box->SetValue(inOn ? 1 : 0);
    box->StartBroadcasting();
}

}  // namespace

// Turns a row into plug-in and type by walking the list, where each plug-in takes one row plus one
// per type. With two plug-ins of two types and one type, row 3 is {1, 2}, row 4 is {2, 0} and row
// 5 is {2, 1}. A row outside the table gives {0, 0}. The limit of 4095 keeps both numbers within
// the 12 bits they have in a box's ID.
std::pair<UInt16, UInt16> CPluginTable::RowEntry(TableIndexT inRow) {
    if (inRow < 1) return {0, 0};
    TableIndexT row = 1;
    const auto& list = Plugins::sPluginList;
    for (size_t p = 0; p < list.size() && p < 4095; ++p) {
        const size_t types = std::min<size_t>(list[p]->types.size(), 4095);
        if (inRow < row + 1 + types) return {UInt16(p + 1), UInt16(inRow - row)};
        row += TableIndexT(1 + types);
    }
    return {0, 0};
}

bool CPluginTable::RowIsOn(TableIndexT inRow) {
    const auto [plugin, type] = RowEntry(inRow);
    return EntryIsOn(plugin, type);
}

// Uses the same limits as RowEntry; otherwise the table would count rows that have no entry.
SInt32 CPluginTable::GetCount() {
    SInt32 count = 0;
    const auto& list = Plugins::sPluginList;
    for (size_t p = 0; p < list.size() && p < 4095; ++p)
        count += 1 + SInt32(std::min<size_t>(list[p]->types.size(), 4095));
    return count;
}

bool CPluginTable::AddRowSelf(TableIndexT inRow, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) {
    const auto [plugin, type] = RowEntry(inRow);
    if (plugin == 0) return false;
    InsertItem(new PluginItem(plugin, type), inParent, inAfter, inSelect ? ERedraw::Yes : ERedraw::No, true);
    // Plug-in 2, type 3 gives kBoxBase + 8195. The same number serves as pane ID, for SetBox, and
    // as value message, for ListenToMessage.
    const PaneIDT id = kBoxBase + PaneIDT(plugin) * 4096 + type;
    auto* box = new LCheckBox(id, Rect{0, 0, 20, 20}, nullptr, id, std::string(), RowIsOn(inRow) ? 1 : 0);
    // The box gets its starting value in the constructor, before the table listens, so filling the
    // table does not count as a click.
    box->AddListener(this);
    // The item is inserted first, so that the box has a cell to sit in. A type's box is placed 16
    // pixels further right than a plug-in's.
    HostPaneInCell(box, STableCell{inRow, 1}, Point{0, SInt16(type == 0 ? 4 : 20)});
    return true;
}

void CPluginTable::ListenToMessage(MessageT inMessage, void* ioParam) {
    // A box reports its new value.
    if ((inMessage >> 24) != (kBoxBase >> 24) || !ioParam) return;
    // Splits the message again: 8195 >> 12 is plug-in 2 and 8195 & 0xFFF is type 3. This needs the
    // low 24 bits of kBoxBase to be zero.
    Use(UInt16((inMessage >> 12) & 0xFFF), UInt16(inMessage & 0xFFF), *static_cast<const SInt32*>(ioParam) != 0);
}

// Switches a row from code. The box is set silently, so Use has to be called here; the return
// value tells whether there was anything to change.
bool CPluginTable::SetRow(TableIndexT inRow, bool inOn) {
    const auto [plugin, type] = RowEntry(inRow);
    if (plugin == 0 || RowIsOn(inRow) == inOn) return false;
    SetBox(*this, plugin, type, inOn);
    Use(plugin, type, inOn);
    return true;
}

// Clicks and SetRow both end here. One switch can change other entries too, so the boxes of the
// changes that UseMIME reports are brought into line, and the preferences are set up again last.
void CPluginTable::Use(UInt16 inPlugin, UInt16 inType, bool inOn) {
    for (const Plugins::Change& change : Plugins::UseMIME(inPlugin, inType, inOn))
        SetBox(*this, change.plugin, change.type, change.enabled);
    // A plug-in without types stays off whatever its box was set to.
    SetBox(*this, inPlugin, inType, EntryIsOn(inPlugin, inType));
    Plugins::InitPrefs();
}

// The number of widths sets the number of columns, which must match the column numbers the cell
// code expects: the four of "PrST" are columns 1 to 4 of SearchEngineCellText. In "PrPg" the first
// column holds the boxes.
void RegisterPrefsTables() {
    URegistrar::RegisterClass("PrPT", [](const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
        return MakePrefsTable<CPathsTable>(inData, inSuperView, inCommander, {0});
    });
    URegistrar::RegisterClass("PrST", [](const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
        return MakePrefsTable<CINetSearchTable>(inData, inSuperView, inCommander, {26, 110, 186, 75});
    });
    URegistrar::RegisterClass("PrAT", [](const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
        return MakePrefsTable<CAuthTable>(inData, inSuperView, inCommander, {170, 135, 135, 20});
    });
    URegistrar::RegisterClass("PrIT", [](const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
        return MakePrefsTable<CIDNTable>(inData, inSuperView, inCommander, {0});
    });
    URegistrar::RegisterClass("PrKT", [](const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
        return MakePrefsTable<CKioskTable>(inData, inSuperView, inCommander, {0});
    });
    URegistrar::RegisterClass("PrPg", [](const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
        return MakePrefsTable<CPluginTable>(inData, inSuperView, inCommander, {24, 180, 225});
    });
}
