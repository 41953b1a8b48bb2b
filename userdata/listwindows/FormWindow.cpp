/*
 * Runs a window of three panels, one shown at a time, that list and edit form strings, name and
 * value pairs, and the pages whose forms were saved. The rows hold no text of their own: an item
 * finds its entry by its row number, so the rows and the lists in Preferences and FormDataList
 * must keep the same order. New text is therefore appended to the list before its row is made.
 * Controls and tables report to the window's ListenToMessage, which ends the edit of a new row
 * first and brings the remove buttons up to date last. The preference lists are saved when such an
 * edit ends and when the window closes.
 */
#include "userdata/listwindows/FormWindow.h"

#include <string>

#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "foundation/UnicodeList.h"
#include "foundation/settings/Preferences.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/views/LControl.h"
#include "platform/views/URegistrar.h"
#include "userdata/forms/FormDataList.h"

namespace {

// The three ids must stay consecutive: loops run from the first to the last, and the middle one is
// written as first + 1.
constexpr PaneIDT kFirstPanelButton = 701, kLastPanelButton = 703;
// The views that hold each panel's panes, by panel button.
constexpr PaneIDT kPanelViewOffset = 7000;
constexpr PaneIDT kStringsTable = 22001, kAddString = 22002, kAutoComplete = 22003, kRemoveStrings = 22004,
                  kAutoFill = 22005;
constexpr PaneIDT kGeneralTable = 16001, kAddPair = 16003, kRemovePairs = 16004;
constexpr PaneIDT kSavedTable = 5001, kRemoveSaved = 5004;
// The row is added to the base, so one message names both column and row: the name in row 3 is
// 400003, its value 500003.
constexpr MessageT kNameMessages = 400000, kValueMessages = 500000;
constexpr SInt32 kRowHeight = 18;
const char16_t kNewEntry[] = u"???";

// The panel chosen last, while the program runs.
PaneIDT sRememberedPanel = 0;

// Indices count from 1. An index outside the list gives an empty text, so a row without an entry
// draws blank.
std::u16string ListText(const UnicodeList& inList, SInt32 inIndex) {
    const UniChar* text = inIndex >= 1 && inIndex <= inList.Count() ? inList.Get(UInt16(inIndex)) : nullptr;
    if (!text) return {};
    size_t length = 0;
    while (text[length]) ++length;
    return std::u16string(reinterpret_cast<const char16_t*>(text), length);
}

// An empty text is kept as "?", so that no entry disappears by being emptied.
void StoreText(UnicodeList& ioList, SInt32 inIndex, std::u16string inText) {
    if (inText.empty()) inText.push_back(u'?');
    // The index was fixed when the edit began, so it is checked against the list as it is now; a
    // text without an entry is dropped.
    if (inIndex < 1 || inIndex > ioList.Count()) return;
    ioList.Set(UInt16(inIndex), reinterpret_cast<const UniChar*>(inText.c_str()));
}

// The length is passed along because a string view need not end in a null. The result tells the
// caller whether a row may be added.
bool AppendText(UnicodeList& ioList, std::u16string_view inText) {
    return ioList.Add(reinterpret_cast<const UniChar*>(inText.data()), long(inText.size()));
}

// Gives 0 for an item that is in no table. Rows count from 1, so StoreText drops a text filed
// under 0.
TableIndexT RowOf(const LOutlineItem* inItem) {
    return inItem->GetOutlineTable() ? inItem->GetOutlineTable()->FindRowForItem(inItem) : 0;
}

// A form string: one column, edited in place; its edit stores on the row's message.
class FormItem : public CEditableOutlineItem, public LListener {
public:
    // The row number becomes the field's value message, and ListenToMessage uses that message as
    // the list index: an edit begun in row 4 stores into entry 4. Without a field there is nothing
    // to listen to.
    void StartInPlaceEdit(const STableCell& inCell) override {
        CEditableOutlineItem::StartInPlaceEdit(inCell);
        if (!mEditField) return;
        mEditField->AddListener(this);
        mEditField->SetValueMessage(MessageT(RowOf(this)));
    }
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        // Only the field's end of an edit stores; the keys it reports (Tab among them) do not.
        if (!mEditField || ioParam != mEditField || inMessage != mEditField->GetValueMessage()) return;
        StoreText(Preferences::sFormStrings, SInt32(inMessage), mEditField->GetText());
    }

protected:
    // The text is fetched anew at each drawing by row number, so after a removal the rows below
    // show their entries without being changed themselves.
    void GetDrawContentsSelf(const STableCell& inCell, SOutlineDrawContents& ioContents) override {
        ioContents.outTextString = ListText(Preferences::sFormStrings, SInt32(inCell.row));
        ioContents.outShowSelection = true;
        ioContents.outCanDoInPlaceEdit = true;
    }
};

// A name (column 1) and value (column 2) pair.
class FormGeneralItem : public CEditableOutlineItem, public LListener {
public:
    // Column 1 and any other column get different bases, so that the end of the edit can tell a
    // name from a value.
    void StartInPlaceEdit(const STableCell& inCell) override {
        CEditableOutlineItem::StartInPlaceEdit(inCell);
        if (!mEditField) return;
        mEditField->AddListener(this);
        mEditField->SetValueMessage((inCell.col == 1 ? kNameMessages : kValueMessages) + MessageT(inCell.row));
    }
    void ListenToMessage(MessageT inMessage, void* ioParam) override {
        // The upper limit works out as 600000, which gives names and values a span of 100000
        // messages each.
        if (!mEditField || ioParam != mEditField || inMessage <= kNameMessages ||
            inMessage >= kValueMessages * 2 - kNameMessages)
            return;
        // Undoes the coding of StartInPlaceEdit. For row 3 a name, 400003, gives 2 * 3 - 1 = 5,
        // and a value, 500003, gives 2 * 3 = 6.
        const SInt32 index = inMessage < kValueMessages ? 2 * SInt32(inMessage - kNameMessages) - 1
                                                        : 2 * SInt32(inMessage - kValueMessages);
        StoreText(Preferences::sFormGeneralStrings, index, mEditField->GetText());
    }

protected:
    void GetDrawContentsSelf(const STableCell& inCell, SOutlineDrawContents& ioContents) override {
        // The pairs lie flat in one list, name before value: row 3 reads entry 5 in column 1 and
        // entry 6 in column 2.
        ioContents.outTextString =
            ListText(Preferences::sFormGeneralStrings, 2 * SInt32(inCell.row) - 2 + SInt32(inCell.col));
        ioContents.outShowSelection = true;
        ioContents.outCanDoInPlaceEdit = true;
        if (mOutlineTable && !mOutlineTable->IsEnabled())
            ioContents.outTextTraits.color = RGBColor{0x8888, 0x8888, 0x8888};
    }
};

// A page whose forms were saved, by its address.
class FormSpecialItem : public COutlineItem {
protected:
    void GetDrawContentsSelf(const STableCell& inCell, SOutlineDrawContents& ioContents) override {
        // The address may be missing for a row; the row then draws as an empty text.
        const std::string* url = FormDataList::GetSavedForms().GetURL(SInt32(inCell.row));
        std::string shown = url ? url->substr(0, 255) : std::string();
        ioContents.outTextString = UTF8ToUTF16(shown);
        ioContents.outShowSelection = true;
    }
};

// Makes only the row and its item. The entry it shows must already be in the list, since the item
// looks it up by row number.
template <class Item>
bool InsertRow(COutlineTable& ioTable, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) {
    ioTable.InsertItem(new Item, inParent, inAfter, inSelect ? ERedraw::Yes : ERedraw::No, true);
    return true;
}

template <class Table>
LPane* MakeTable(const ViewData& inData, LView* inSuperView, LCommander* inCommander,
                 std::initializer_list<SInt32> inWidths) {
    auto* table = new Table(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                            inCommander, false);
    table->SetRowColors(inData.GetColor("shade", RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
    table->SetDefaultRowHeight(kRowHeight);
    TableIndexT col = 0;
    // Each column goes in after the one before it, starting after 0, so the widths are given from
    // left to right.
    for (SInt32 width : inWidths) table->InsertCols(1, col++, width);
    URegistrar::ApplyPaneData(*table, inData);
    return table;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The three tables

CFormsTable::CFormsTable(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper)
    : COutlineTable(inID, inFrame, inSuperView, inSuper, false),
      CDragAndDrop(inSuperView ? inSuperView->GetWindow() : nullptr, this) {}

SInt32 CFormsTable::GetCount() { return Preferences::sFormStrings.Count(); }

bool CFormsTable::AddRowSelf(TableIndexT, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) {
    return InsertRow<FormItem>(*this, inParent, inAfter, inSelect);
}

void CFormsTable::RemoveSelf(const STableCell& inCell) { Preferences::sFormStrings.Remove(UInt16(inCell.row)); }

// A disabled table takes no drops, and an item must offer plain text.
bool CFormsTable::ItemIsAcceptable(DragReference inDrag, ItemReference inItem) {
    return IsEnabled() && inDrag && inDrag->HasFlavor(inItem, kFlavorTypeText);
}

// The text is appended first, so the list's count is then the number of the new row. An unreadable
// or empty text, or a failed append, leaves list and table as they were.
void CFormsTable::ReceiveDragItem(DragReference inDrag, DragAttributes, ItemReference inItem, Rect&) {
    std::u16string text;
    if (!DragDropTools::GetDragUnicharString(inDrag, inItem, false, text) || text.empty()) return;
    if (!AppendText(Preferences::sFormStrings, text)) return;
    AddRow(Preferences::sFormStrings.Count(), true);
    Refresh();
}

// Two entries make a row: 6 entries give 3 rows. The division ignores a last entry without a
// partner, so the list has to be kept even.
SInt32 CFormsGeneralTable::GetCount() { return Preferences::sFormGeneralStrings.Count() / 2; }

bool CFormsGeneralTable::AddRowSelf(TableIndexT, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) {
    return InsertRow<FormGeneralItem>(*this, inParent, inAfter, inSelect);
}

void CFormsGeneralTable::RemoveSelf(const STableCell& inCell) {
    // The name goes, then the value that moved into its place.
    const UInt16 name = UInt16(2 * inCell.row - 1);
    // For row 3 this removes entry 5; the value moves from 6 to 5, which is why the same index is
    // used again.
    Preferences::sFormGeneralStrings.Remove(name);
    Preferences::sFormGeneralStrings.Remove(name);
}

SInt32 CFormsSpecialTable::GetCount() { return FormDataList::GetSavedForms().CountURLs(); }

bool CFormsSpecialTable::AddRowSelf(TableIndexT, LOutlineItem* inParent, LOutlineItem* inAfter, bool inSelect) {
    return InsertRow<FormSpecialItem>(*this, inParent, inAfter, inSelect);
}

// Unlike the two preference lists, which wait for the end of an edit or the closing of the window,
// this removal is written out here.
void CFormsSpecialTable::RemoveSelf(const STableCell& inCell) {
    FormDataList::GetSavedForms().Remove(SInt32(inCell.row));
    // The saved forms live in the keychain: it is rewritten at once.
    (void)FormDataList::SaveSavedForms();
}

// ---------------------------------------------------------------------------------------
// CFormWindow

LPane* CFormWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return URegistrar::MakeWindow<CFormWindow>(inData, inCommander, kFormWindowID);
}

CFormWindow* CFormWindow::Open() { return dynamic_cast<CFormWindow*>(WindowTools::OpenOnce(kFormWindowID, nullptr)); }

// Called when the lists changed outside the window; without an open window there is nothing to do.
// The buttons follow the tables because their state depends on the selection.
void CFormWindow::Update() {
    auto* window = dynamic_cast<CFormWindow*>(WindowTools::FindWindowByID(kFormWindowID));
    if (!window) return;
    for (PaneIDT id : {kStringsTable, kGeneralTable, kSavedTable})
        if (auto* table = dynamic_cast<COutlineTable*>(window->FindPaneByID(id))) table->UpdateAll();
    window->UpdateRemoveButtons();
}

void CFormWindow::FinishCreateSelf() {
    LWindow::FinishCreateSelf();
    SInt16 left = 0, top = 0, width = 0, height = 0;
    // These are the measures the destructor stored when the window last closed.
    WindowManager::GetSize(kFormWindowKind, left, top, width, height);
    WindowTools::ResizeForScreen(this, left, top, width, height);
    for (PaneIDT id : {kFirstPanelButton, PaneIDT(kFirstPanelButton + 1), kLastPanelButton, kAddString, kAutoComplete,
                       kRemoveStrings, kAutoFill, kAddPair, kRemovePairs, kRemoveSaved})
        if (auto* control = dynamic_cast<LControl*>(FindPaneByID(id))) control->AddListener(this);
    for (PaneIDT id : {kStringsTable, kGeneralTable, kSavedTable})
        if (auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(id))) table->AddListener(this);
    UpdateRemoveButtons();
    WindowTools::SetValue(this, kAutoComplete, Preferences::sFormAutoComplete != 0);
    WindowTools::SetValue(this, kAutoFill, Preferences::sFormSpecialAutoFill != 0);
    // A remembered panel of 0 means that none was chosen since the program started, and the first
    // one is shown.
    ShowPanel(sRememberedPanel ? sRememberedPanel : kFirstPanelButton);
}

// The edit has to end while the tables and its field still exist, and before the save, so that its
// text is included. The second save is needed because EndPendingEdit saves only when an edit was
// pending; it covers the check boxes, removals and drops.
CFormWindow::~CFormWindow() {
    EndPendingEdit();
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowTools::GetWindSize(this, left, top, width, height);
    WindowManager::SetSize(kFormWindowKind, left, top, width, height);
    LCommander::SetUpdateCommandStatus(true);
    (void)Preferences::Save();
}

// Brings buttons and panel views in line with one choice. It does not remember the choice;
// ListenToMessage does that when the user clicks.
void CFormWindow::ShowPanel(PaneIDT inButton) {
    mPanel = inButton;
    for (PaneIDT button = kFirstPanelButton; button <= kLastPanelButton; ++button) {
        if (auto* control = dynamic_cast<LControl*>(FindPaneByID(button)))
            if ((control->GetValue() != 0) != (button == inButton)) {
                // The window listens to these buttons, so a broadcast here would come back to
                // ListenToMessage as if the user had clicked.
                control->StopBroadcasting();
                control->SetValue(button == inButton ? 1 : 0);
                control->StartBroadcasting();
            }
        // Button 702 belongs to view 7702.
        WindowTools::SetVisible(this, kPanelViewOffset + button, button == inButton);
    }
    Refresh();
}

// A remove button works only while its table has a selection, so this must run after whatever may
// change a selection.
void CFormWindow::UpdateRemoveButtons() {
    const struct {
        PaneIDT table, button;
    } pairs[] = {{kStringsTable, kRemoveStrings}, {kGeneralTable, kRemovePairs}, {kSavedTable, kRemoveSaved}};
    for (const auto& pair : pairs) {
        auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(pair.table));
        WindowTools::SetEnabled(this, pair.button, table && table->IsSelected());
    }
}

void CFormWindow::EndPendingEdit() {
    if (!mEditing) return;
    LEditableOutlineItem* item = mEditing;
    // Cleared before the edit is stopped: a message sent while stopping calls this method again,
    // which then finds nothing to end.
    mEditing = nullptr;
    item->StopInPlaceEdit();
    (void)Preferences::Save();
}

// Expects the entry to be in the list already, so the table's count is the number of the new row.
// The edit opens in column 1, which for a pair is the name.
void CFormWindow::EditNewRow(PaneIDT inTableID) {
    auto* table = dynamic_cast<COutlineTable*>(FindPaneByID(inTableID));
    if (!table) return;
    const SInt32 rows = table->GetCount();
    table->AddRow(TableIndexT(rows), true);
    UpdatePort();
    auto* item = dynamic_cast<LEditableOutlineItem*>(table->FindItemForRow(TableIndexT(rows)));
    if (!item) return;
    item->StartInPlaceEdit(STableCell{TableIndexT(rows), 1});
    // Set only once the edit has begun, so a message sent during its start cannot end it.
    mEditing = item;
}

void CFormWindow::ListenToMessage(MessageT inMessage, void* ioParam) {
    // The edit of a row added last ends before anything else happens.
    EndPendingEdit();
    switch (inMessage) {
        case kFirstPanelButton:
        case kFirstPanelButton + 1:
        case kLastPanelButton:
            // A button that is switched off reports too, with the value 0; only the one switched
            // on changes the panel.
            if (ioParam && *static_cast<SInt32*>(ioParam) != 0) {
                sRememberedPanel = PaneIDT(inMessage);
                ShowPanel(PaneIDT(inMessage));
            }
            break;
        case kAddString:
            // A failed append adds no row, which would have no entry to show.
            if (AppendText(Preferences::sFormStrings, kNewEntry)) EditNewRow(kStringsTable);
            break;
        case kAddPair:
            if (!AppendText(Preferences::sFormGeneralStrings, kNewEntry)) break;
            if (!AppendText(Preferences::sFormGeneralStrings, kNewEntry)) {
                // The name went in but its value did not. The name is taken out again, as a lone
                // entry would shift every pair added later by one. Indices count from 1, so the
                // count is the last entry.
                Preferences::sFormGeneralStrings.Remove(Preferences::sFormGeneralStrings.Count());
                break;
            }
            EditNewRow(kGeneralTable);
            break;
        case kRemoveStrings:
        case kRemovePairs:
        case kRemoveSaved: {
            const PaneIDT table = inMessage == kRemoveStrings ? kStringsTable
                                  : inMessage == kRemovePairs ? kGeneralTable
                                                              : kSavedTable;
            if (auto* outline = dynamic_cast<COutlineTable*>(FindPaneByID(table))) outline->Remove(false);
            break;
        }
        case kAutoComplete:
            // Changes the setting in memory only; it reaches the disk with the next save, at the
            // latest when the window closes.
            if (ioParam) Preferences::sFormAutoComplete = *static_cast<SInt32*>(ioParam) != 0;
            break;
        case kAutoFill:
            if (ioParam) Preferences::sFormSpecialAutoFill = *static_cast<SInt32*>(ioParam) != 0;
            break;
        // The tables' own messages need no case: ending the edit above and updating the buttons
        // below is all they call for.
        default: break;
    }
    UpdateRemoveButtons();
}

// For these two commands the pending edit is ended and the command counts as handled, so it does
// not reach LWindow.
bool CFormWindow::ObeyCommand(CommandT inCommand, void* ioParam) {
    if (inCommand == cmd_Clear || inCommand == 2004) {
        EndPendingEdit();
        return true;
    }
    return LWindow::ObeyCommand(inCommand, ioParam);
}

// The same two commands are shown as disabled here; the rest get their state from LWindow.
void CFormWindow::FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                    Str255 outName) {
    if (inCommand == cmd_Clear || inCommand == 2004) {
        outEnabled = false;
        return;
    }
    LWindow::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
}

void RegisterFormWindowClasses() {
    URegistrar::RegisterClass("FoMW", &CFormWindow::Create);
    // The return type is spelled out because the lambda would otherwise return CFormsTable*, while
    // the other creators return LPane*.
    URegistrar::RegisterClass("FrTb",
                              [](const ViewData& inData, LView* inSuperView, LCommander* inCommander) -> LPane* {
                                  auto* table = new CFormsTable(inData.GetInt("id", PaneIDT_Unspecified),
                                                                URegistrar::FrameOf(inData), inSuperView, inCommander);
                                  table->SetRowColors(inData.GetColor("shade", RGBColor{0xFFFF, 0xFFFF, 0xFFFF}));
                                  table->SetDefaultRowHeight(kRowHeight);
                                  table->InsertCols(1, 0, 420);
                                  URegistrar::ApplyPaneData(*table, inData);
                                  return table;
                              });
    // The two widths belong to the name and value columns; together they are as wide as the single
    // column of the other tables, 420.
    URegistrar::RegisterClass("FGTb", [](const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
        return MakeTable<CFormsGeneralTable>(inData, inSuperView, inCommander, {250, 170});
    });
    URegistrar::RegisterClass("FSTb", [](const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
        return MakeTable<CFormsSpecialTable>(inData, inSuperView, inCommander, {420});
    });
}
