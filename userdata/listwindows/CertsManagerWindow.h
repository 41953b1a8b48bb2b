#pragma once

// The root certificate manager (window 233, class "CrMW", remembered as window kind 96): the
// system's root certificates, then the roots the user imported, one row each with its title
// and kind and a check box that trusts or distrusts it. A row opens in a sheet (234) that
// shows the certificate whole; the status panel imports certificate files, shows the selected
// root and removes it: a system root is only distrusted (the row stays, unchecked), a user's
// root is deleted with its file after the user confirms. The trust is kept in the settings.

#include <string>
#include <vector>

#include "browser/toolbars/CStatusPanel.h"
#include "userdata/listwindows/CListData.h"
#include "userdata/listwindows/CListWindow.h"

inline constexpr SInt16 kCertsManagerWindowID = 233;
inline constexpr SInt16 kCertsManagerWindowKind = 96;
inline constexpr SInt16 kCertsSheet = 234;

enum : CommandT {
    cmd_CertsImport = 1006,
    cmd_CertsShow = 2004,
    cmd_CertsTrustFirst = 10000,  // + row: the row's check box
    cmd_CertsTrustLast = 13999,
};

class CCertsListData : public CListData {
public:
    CCertsListData();
    ~CCertsListData() override;

    SInt16 CountColumns() override { return 2; }
    SInt16 GetWindowID() override { return kCertsManagerWindowID; }
    SInt32 CountRowsInParent(void* inParent) override;
    void GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow, std::u16string& outText,
                 bool& outEditable) override;
    const char* GetTitle(void* inParent, SInt32 inIndex) override;
    const char* GetStatus(void* inParent, SInt32 inIndex) override;
    SInt8 GetCheckboxValue(void* inParent, SInt32 inIndex, SInt32& outMessage) override;
    void SetCheckboxValue(void* inParent, SInt32 inIndex, bool inValue) override;
    void* GetDataPtr(void* inParent, SInt32 inIndex) override;
    // Rows go only through the remove command: a system root cannot be deleted.
    bool Remove(void*, SInt32, bool) override { return true; }
    void Open(void* inParent, SInt32 inIndex, const EventRecord& inEvent) override;
    void GetSheetData(SheetWindow* inSheet, SInt32 inSheetID) override;
    bool Search(void* inRoot, bool inAgain) override;
    bool FindCommandStatus(void* inRoot, bool inSelection, CommandT inCommand, bool& outEnabled, bool& outUsesMark,
                           UInt16& outMark, Str255 outName) override;
    bool ObeyCommand(void* inRoot, const std::vector<ListRowRef>* inSelection, CommandT inCommand,
                     void* ioParam) override;
    bool OwnItemsAreAcceptable() override { return false; }
    // The status panel with the buttons starts open; it closes for this window only.
    bool IsToolbarVisible() override { return mPanelOpen; }
    void SetToolbarVisible(bool inVisible) override { mPanelOpen = inVisible; }

    void LoadInternalCerts();
    void LoadUserCerts();
    SInt32 CountBuiltIn() const { return SInt32(mBuiltIn.size()); }
    // The record of a row (1-based): the trust marker ("1" or "0"), then the sixteen texts.
    const std::vector<std::string>* GetRecord(SInt32 inRow) const;

private:
    struct Record {
        std::vector<std::string> texts;  // the marker, then the sixteen certificate texts
        std::string fingerprint;         // a system root's SHA-256, which keeps its distrust
    };
    Record* Row(SInt32 inRow);
    static Record MakeRecord(const std::string& inPEM, bool inEnabled);
    // Trusts or distrusts a row's root; the marker follows.
    void SetTrust(SInt32 inRow, bool inTrusted);
    void Reload();

    std::vector<Record> mBuiltIn;
    std::vector<Record> mUser;
    SInt32 mSearchRow = 0;  // where Find Again goes on; 0: from the start
    SInt32 mSheetRow = 0;   // the row of the open sheet
    bool mPanelOpen = true;
    std::string mText;
};

class CCertsStatusPanel : public CStatusPanel {
public:
    using CStatusPanel::CStatusPanel;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    void Update() override;
    void ListenToMessage(MessageT inMessage, void* ioParam) override;

protected:
    void FinishCreateSelf() override;
};

class CCertsManagerWindow : public CListWindow {
public:
    using CListWindow::CListWindow;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

protected:
    void FinishCreateSelf() override;
};

void RegisterCertsManagerWindowClasses();
