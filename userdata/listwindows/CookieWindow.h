#pragma once

// The cookie window: the cookie store in a flat list window (view 142, kind 8), one row per
// stored cookie in the order the user keeps them: domain, name, value, path, expiry, secure
// and accept date. Rows are never edited in place; they are removed (the next request goes
// without the cookie), sorted by a column, dragged into another order and searched.

#include <string>

#include "userdata/listwindows/CListData.h"
#include "userdata/listwindows/CListWindow.h"

inline constexpr SInt16 kCookieWindowID = 142;
inline constexpr SInt16 kCookieWindowKind = 8;
// The sheet that shows one cookie whole and changes whether it ends with the session.
inline constexpr SInt16 kCookieInfoSheet = 150;

enum : CommandT {
    cmd_CookieInfo = 2004,
    cmd_CookieUsageFirst = 10000,  // + row: the row's "send it" check box
    cmd_CookieUsageLast = 13999,
};

class CCookieListData : public CListData {
public:
    CCookieListData();
    ~CCookieListData() override;

    SInt16 CountColumns() override { return 7; }
    void SetListWindow(LListener* inWindow) override;
    SInt32 CountRowsInParent(void* inParent) override;
    SInt8 GetCheckboxValue(void* inParent, SInt32 inIndex, SInt32& outMessage) override;
    void GetData(void* inParent, SInt32 inIndex, SInt16 inPosition, UInt32 inRow, std::u16string& outText,
                 bool& outEditable) override;
    void* GetDataPtr(void* inParent, SInt32 inIndex) override;
    SInt16 GetWindowID() override { return kCookieWindowID; }
    bool Remove(void* inParent, SInt32 inIndex, bool inNotify) override;
    const char* GetTitle(void* inParent, SInt32 inIndex) override;
    const char* GetStatus(void* inParent, SInt32 inIndex) override;
    bool Search(void* inRoot, bool inAgain) override;
    void SortByIndex(void* inRoot, SInt16 inColumn) override;
    bool IsToolbarVisible() override;
    void SetToolbarVisible(bool inVisible) override;
    void InitMove() override;
    void Push(void* inParent, SInt32 inIndex) override;
    bool DoMove(void* inParent, SInt32 inIndex) override;
    bool OwnItemsAreAcceptable() override { return true; }
    bool FindCommandStatus(void* inRoot, bool inSelection, CommandT inCommand, bool& outEnabled, bool& outUsesMark,
                           UInt16& outMark, Str255 outName) override;
    bool ObeyCommand(void* inRoot, const std::vector<ListRowRef>* inSelection, CommandT inCommand,
                     void* ioParam) override;
    CommandT RemoveFromContextualMenu(bool inContainer, bool inSelection, bool inFirst) override;
    // The information sheet of the cookie.
    void Open(void* inParent, SInt32 inIndex, const EventRecord& inEvent) override;
    void GetSheetData(SheetWindow* inSheet, SInt32 inSheetID) override;

private:
    SInt32 mSearchPosition = 0;  // the next cookie a Find Again looks at; 0: none
    SInt32 mShownCookie = 0;     // the cookie of the information sheet
    std::string mText;
};

class CCookieWindow : public CListWindow {
public:
    using CListWindow::CListWindow;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

protected:
    void FinishCreateSelf() override;
};

void RegisterCookieWindowClasses();
