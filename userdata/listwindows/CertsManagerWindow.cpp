/*
 * Shows the system's root certificates and the user's own as one flat list, and lets the user
 * trust, view, import and remove them. The data source numbers the rows from 1, system roots
 * first, so a row is compared with CountBuiltIn to tell which store it belongs to. Each
 * certificate is read once into a record of texts, which then serves the rows, the search and the
 * sheet. Changes of trust from a checkbox, the sheet or the Clear command meet in SetTrust, which
 * updates the TLS session's setting and the record. The status panel turns its buttons into list
 * commands.
 */
#include "userdata/listwindows/CertsManagerWindow.h"

#include <algorithm>
#include <cctype>

#include "browser/dialogs/Dialog.h"
#include "browser/dialogs/SheetWindow.h"
#include "browser/window/WindowTools.h"
#include "foundation/StringList.h"
#include "foundation/settings/Preferences.h"
#include "platform/framework/LCommander.h"
#include "platform/net/LTLSSession.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LControl.h"
#include "platform/views/URegistrar.h"
#include "userdata/listwindows/CertsWindow.h"
#include "userdata/listwindows/ListSearch.h"

namespace {

// Texts of a record, 0-based: the trust marker, then the certificate's sixteen.
enum : size_t { kMarker = 0, kCommonName = 3, kOrganisation = 4, kUnit = 5, kRecordTexts = 17 };
constexpr SInt16 kBuiltInKind = 17, kUserKind = 18;  // string list 170
constexpr PaneIDT kSheetView = 3, kSheetTrust = 8;   // the sheet's buttons are 1 and 2
constexpr PaneIDT kCertsButtonFirst = 15, kCertsButtonLast = 18, kCertsImportButton = 18;

bool StartsWithNoCase(const std::string& inText, std::string_view inPrefix) {
    // The length is tested first because std::equal would otherwise read past the end of a shorter
    // text.
    return inText.size() >= inPrefix.size() &&
           std::equal(inPrefix.begin(), inPrefix.end(), inText.begin(), [](char a, char b) {
               // The casts matter: tolower is undefined for negative values, which bytes above 127
               // become where char is signed.
               return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
           });
}

std::string KindText(bool inBuiltIn) {
    std::string text;
    GetIndexedString(kCertsLabelStrings, inBuiltIn ? kBuiltInKind : kUserKind, text);
    return "    " + text;
}

}  // namespace

CCertsListData::CCertsListData() {
    // Must come before LoadUserCerts, which only copies the user roots that LTLSSession already
    // holds.
    Preferences::SetOpenSSLCiphers();  // the user's roots from their folder, once
    LoadInternalCerts();
    LoadUserCerts();
}

CCertsListData::~CCertsListData() {
    // The trust flags go to the settings file.
    (void)Preferences::Save();
}

CCertsListData::Record CCertsListData::MakeRecord(const std::string& inPEM, bool inEnabled) {
    // A text that holds no certificate still gives a row: empty names, version "0", "-".
    const CertificateTexts certificate = LTLSSession::GetCertificateTexts(inPEM);
    Record record;
    // The order of these additions fixes the indexes at the top of the file. The marker shifts
    // everything by one, so the subject's third text lands at kCommonName, 3. With the marker and
    // the six texts at the end, subject and issuer must give ten together to make 17.
    record.texts.push_back(inEnabled ? "1" : "0");
    for (const std::string& part : certificate.subject) record.texts.push_back(part);
    for (const std::string& part : certificate.issuer) record.texts.push_back(part);
    for (const std::string* text : {&certificate.version, &certificate.signature, &certificate.fingerprint,
                                    &certificate.serial, &certificate.notBefore, &certificate.notAfter})
        record.texts.push_back(*text);
    // The title: the common name, unless it is missing or an address; then the organisation
    // and its unit.
    std::string& title = record.texts[kCommonName];
    if (title.empty() || StartsWithNoCase(title, "http://") || StartsWithNoCase(title, "https://")) {
        const std::string& organisation = record.texts[kOrganisation];
        // Organisation "Example" with unit "Root" gives "Example, Root"; without an organisation
        // the unit stands alone, with no comma. The title is a reference into the record, so the
        // sheet and the search get this text too.
        title = organisation + (organisation.empty() ? "" : ", ") + record.texts[kUnit];
    }
    // A row is one line: several values of a name are listed with commas.
    for (size_t at; (at = title.find('\r')) != std::string::npos;) title.replace(at, 1, ", ");
    return record;
}

void CCertsListData::LoadInternalCerts() {
    mBuiltIn.clear();
    for (const std::string& pem : LTLSSession::GetSystemRootCerts()) {
        const std::string fingerprint = LTLSSession::GetFingerprint(pem);
        // Distrust of a system root is looked up by fingerprint, not by position. The fingerprint
        // is kept in the record because SetTrust needs it again; records of user certificates
        // leave it empty and go by index.
        Record record = MakeRecord(pem, !LTLSSession::IsRootCertDistrusted(fingerprint));
        record.fingerprint = fingerprint;
        mBuiltIn.push_back(std::move(record));
    }
}

void CCertsListData::LoadUserCerts() {
    mUser.clear();
    // mUser keeps the order of the user roots in LTLSSession. SetTrust and the Clear command
    // depend on that when they turn a row back into an index.
    for (int i = 0; i < LTLSSession::CountUserRootCerts(); ++i)
        mUser.push_back(MakeRecord(LTLSSession::GetUserRootCert(i), LTLSSession::IsRootUserCertEnabled(i)));
}

// With 150 system roots, row 150 is the last of them and row 151 is mUser[0]. Zero, negative
// numbers and rows past the end give null. The pointer lasts only until the lists are loaded
// again.
CCertsListData::Record* CCertsListData::Row(SInt32 inRow) {
    if (inRow >= 1 && inRow <= CountBuiltIn()) return &mBuiltIn[size_t(inRow - 1)];
    const SInt32 user = inRow - CountBuiltIn();
    if (user >= 1 && user <= SInt32(mUser.size())) return &mUser[size_t(user - 1)];
    return nullptr;
}

const std::vector<std::string>* CCertsListData::GetRecord(SInt32 inRow) const {
    const Record* record = const_cast<CCertsListData*>(this)->Row(inRow);
    return record ? &record->texts : nullptr;
}

SInt32 CCertsListData::CountRowsInParent(void* inParent) {
    // Rows have no children, so a parent other than null has none to count.
    return inParent ? 0 : SInt32(mBuiltIn.size() + mUser.size());
}

void CCertsListData::GetData(void*, SInt32 inIndex, SInt16 inPosition, UInt32, std::u16string& outText,
                             bool& outEditable) {
    // Both results are set before the row is looked up, so an unknown row or column gives an empty
    // cell that cannot be edited.
    outEditable = false;
    outText.clear();
    const Record* record = Row(inIndex);
    if (!record) return;
    switch (GetColumnPosition(inPosition)) {
        case 1: outText = UTF8ToUTF16(record->texts[kCommonName]); break;
        case 2: outText = UTF8ToUTF16(KindText(inIndex <= CountBuiltIn())); break;
        default: break;
    }
}

// The text belongs to the record. The pointer must not be kept beyond a Reload, which replaces the
// user's records.
const char* CCertsListData::GetTitle(void*, SInt32 inIndex) {
    const Record* record = Row(inIndex);
    return record ? record->texts[kCommonName].c_str() : nullptr;
}

const char* CCertsListData::GetStatus(void* inParent, SInt32 inIndex) { return GetTitle(inParent, inIndex); }

SInt8 CCertsListData::GetCheckboxValue(void*, SInt32 inIndex, SInt32& outMessage) {
    // Each row's box has a command number of its own: row 7 sends cmd_CertsTrustFirst + 7, and
    // ObeyCommand subtracts the base to get 7 back.
    outMessage = cmd_CertsTrustFirst + inIndex;
    const Record* record = Row(inIndex);
    return record && record->texts[kMarker] == "1" ? 1 : 0;
}

void CCertsListData::SetCheckboxValue(void*, SInt32 inIndex, bool) {
    // The box draws from the record: showing the row again shows the new value.
    ListRowRef row{nullptr, inIndex};
    // The row reference lives on the stack, so a listener may use it only during this call.
    BroadcastMessage(msg_ListRowChanged, &row);
}

// The row number itself is packed into the pointer. It only tells rows apart and must not be
// dereferenced.
void* CCertsListData::GetDataPtr(void*, SInt32 inIndex) { return reinterpret_cast<void*>(intptr_t(inIndex)); }

void CCertsListData::SetTrust(SInt32 inRow, bool inTrusted) {
    Record* record = Row(inRow);
    if (!record) return;
    if (inRow <= CountBuiltIn()) {
        // For system roots the setting is distrust, so the flag is turned round.
        if (!record->fingerprint.empty()) LTLSSession::SetRootCertDistrusted(record->fingerprint, !inTrusted);
    } else {
        // User roots count from 0: with 150 system roots, row 151 is user root 0.
        LTLSSession::SetRootUserCertEnabled(int(inRow - CountBuiltIn() - 1), inTrusted);
    }
    record->texts[kMarker] = inTrusted ? "1" : "0";
    // The marker has to be set first, since the row is drawn again from the record.
    SetCheckboxValue(nullptr, inRow, inTrusted);
}

// Only the user's certificates are read again. The system roots stay as loaded, so their row
// numbers do not change. The message goes out last, when the new records are in place.
void CCertsListData::Reload() {
    LoadUserCerts();
    BroadcastMessage(msg_ListReload, nullptr);
}

void CCertsListData::Open(void*, SInt32 inIndex, const EventRecord&) {
    auto* window = dynamic_cast<CListWindow*>(GetWindow());
    const Record* record = Row(inIndex);
    if (!window || !record) return;
    SheetWindow* sheet = SheetWindow::Create(kCertsSheet, window, kCertsSheet);
    if (!sheet) return;
    // The sheet reports back long after this method has returned, so the row is remembered for
    // GetSheetData to apply the trust box to.
    mSheetRow = inIndex;
    StringList texts;
    for (const std::string& text : record->texts) texts.Add(text.c_str());
    if (auto* view = dynamic_cast<CCertsView*>(sheet->FindPaneByID(kSheetView))) view->SetContent(1, texts, true);
    WindowTools::SetValue(sheet, kSheetTrust, record->texts[kMarker] == "1" ? 1 : 0);
    // The window takes over the filled sheet and deletes it after it ends.
    window->ShowSheet(sheet);
}

void CCertsListData::GetSheetData(SheetWindow* inSheet, SInt32 inSheetID) {
    // Only the certificate sheet is handled here; any other goes to the base. The window calls
    // this after OK only, so a cancelled sheet changes no trust.
    if (inSheetID != kCertsSheet) {
        CListData::GetSheetData(inSheet, inSheetID);
        return;
    }
    SetTrust(mSheetRow, WindowTools::GetValue(inSheet, kSheetTrust) != 0);
}

bool CCertsListData::Search(void*, bool inAgain) {
    // mSearchRow is the next row to try, and 0 means that no search is under way. When the rows
    // run out it goes back to 0, so the next Find Again starts over at row 1.
    if (!inAgain || mSearchRow == 0) mSearchRow = 1;
    const SInt32 rows = CountRowsInParent(nullptr);
    for (; mSearchRow <= rows; ++mSearchRow) {
        if (!ListRowMatches({GetTitle(nullptr, mSearchRow)})) continue;
        // The position is moved on before the message is sent: after a hit in row 5 the listener
        // gets 5 while mSearchRow is already 6.
        ListRowRef row{nullptr, mSearchRow++};
        BroadcastMessage(msg_ListSelectRow, &row);
        return true;
    }
    mSearchRow = 0;
    return false;
}

// True means that the status is settled here; false leaves the command to the caller. Save As is
// answered with a firm no, not left open.
bool CCertsListData::FindCommandStatus(void*, bool inSelection, CommandT inCommand, bool& outEnabled, bool&, UInt16&,
                                       Str255) {
    switch (inCommand) {
        case cmd_CertsImport: outEnabled = true; return true;
        case cmd_CertsShow:
        case cmd_Clear: outEnabled = inSelection; return true;
        case cmd_ListSaveAs: outEnabled = false; return true;
        default: return false;
    }
}

bool CCertsListData::ObeyCommand(void*, const std::vector<ListRowRef>* inSelection, CommandT inCommand, void* ioParam) {
    // Only the first selected row counts. Rows start at 1, so 0 can stand for no selection.
    const SInt32 selected = inSelection && !inSelection->empty() ? inSelection->front().index : 0;
    switch (inCommand) {
        case cmd_CertsImport:
            // The application's import: the open dialog, then the file to the certificates.
            if (LCommander* top = LCommander::GetTopCommander()) top->ProcessCommand(cmd_CertsImport);
            // The import hands back no result here, so the list is read again whether or not a
            // certificate was added.
            Reload();
            return true;
        case cmd_CertsShow:
            if (selected) Open(nullptr, selected, EventRecord{});
            return true;
        case cmd_Clear:
            if (selected == 0) return true;
            if (selected <= CountBuiltIn()) {
                SetTrust(selected, false);  // a system root stays listed, distrusted
            } else if (Dialog::Delete(GetWindow(), true) == msg_OK) {
                (void)Preferences::DeleteCertFile(long(selected - CountBuiltIn() - 1));
                // Needed at once: the rows after a deleted certificate move up by one, and their
                // indexes have to match the stored roots again.
                Reload();
            }
            return true;
        default: break;
    }
    if (inCommand >= cmd_CertsTrustFirst && inCommand <= cmd_CertsTrustLast) {
        // The distance from the first trust command is the row, and ioParam holds the box's new
        // value. Without a value nothing changes, but the command still counts as handled.
        if (ioParam) SetTrust(inCommand - cmd_CertsTrustFirst, *static_cast<SInt32*>(ioParam) != 0);
        return true;
    }
    return false;
}

// ---------------------------------------------------------------------------------------
// CCertsStatusPanel

LPane* CCertsStatusPanel::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    // A resource that leaves these out gets a panel that starts closed, with a closed height of
    // 16.
    auto* panel = new CCertsStatusPanel(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData),
                                        inSuperView, inData.GetInt("listView", 0), inData.GetBool("closed", true),
                                        SInt16(inData.GetInt("closedHeight", 16)), inData.GetInt("disclosure", 0),
                                        inData.GetInt("caption", 0));
    URegistrar::ApplyPaneData(*panel, inData);
    return panel;
}

void CCertsStatusPanel::FinishCreateSelf() {
    CStatusPanel::FinishCreateSelf();
    // The buttons report to the panel, whose ListenToMessage passes their commands on. Ids that
    // the view lacks, or that are not controls, are skipped.
    for (PaneIDT id = kCertsButtonFirst; id <= kCertsButtonLast; ++id)
        if (auto* control = dynamic_cast<LControl*>(FindPaneByID(id))) control->AddListener(this);
}

void CCertsStatusPanel::Update() {
    const bool active = IsActive();
    for (PaneIDT id = kCertsButtonFirst; id <= kCertsButtonLast; ++id) {
        LPane* button = FindPaneByID(id);
        if (!button) continue;
        // Import needs only an active panel; the other buttons also need a selected row.
        const bool enable = active && (id == kCertsImportButton || !mSelection.empty());
        if (enable)
            button->Enable();
        else
            button->Disable();
    }
}

void CCertsStatusPanel::ListenToMessage(MessageT inMessage, void* ioParam) {
    switch (inMessage) {
        case cmd_CertsImport:
        case cmd_CertsShow:
        case cmd_Clear: {
            CommandT command = inMessage;
            // The button's message number is itself the command. It is copied into a variable
            // because msg_ListCommand carries a pointer, which the window reads during this call.
            BroadcastMessage(msg_ListCommand, &command);
            return;
        }
        default: CStatusPanel::ListenToMessage(inMessage, ioParam);
    }
}

// ---------------------------------------------------------------------------------------
// CCertsManagerWindow

LPane* CCertsManagerWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    // The kind is fixed here and not read from the view, so the window's place has its own slot.
    // The id given here applies only if the view names none.
    return CreateFromView<CCertsManagerWindow>(inData, inCommander, kCertsManagerWindowKind, kCertsManagerWindowID);
}

void CCertsManagerWindow::FinishCreateSelf() {
    // The source comes first because the base connects the panes to whatever source it finds.
    SetListData(std::make_unique<CCertsListData>());
    CListWindow::FinishCreateSelf();
}

void RegisterCertsManagerWindowClasses() {
    URegistrar::RegisterClass("CrMW", &CCertsManagerWindow::Create);
    URegistrar::RegisterClass("CrSP", &CCertsStatusPanel::Create);
}
