#pragma once

// The collapsible panel at the top of the list windows: a strip with the window's tool buttons
// and an optional caption line, opened and closed by a disclosure triangle. Opening pushes the
// window's list view down and shrinks it; closing gives the space back. When the triangle
// exists but is hidden the panel slides (moves) instead of growing. The window's list data
// remembers whether the panel is open. Each list window derives its own panel that enables its
// buttons in Update from the selection the table reports.

#include <cstdint>
#include <string>
#include <vector>

#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LListener.h"
#include "platform/views/LView.h"

class LCommander;
class ViewData;

// What the panel needs of a list window's data: where it keeps the panel's open state.
class StatusPanelListData {
public:
    virtual ~StatusPanelListData() = default;
    virtual void SetToolbarVisible(bool inVisible) = 0;
    virtual bool IsToolbarVisible() const = 0;
};

// A selected list item as the table reports it.
struct StatusSelection {
    uintptr_t item = 0;
    SInt32 number = 0;  // 32-bit: a day or folder may hold more rows than 16 bits count
    friend bool operator==(const StatusSelection&, const StatusSelection&) = default;
};

enum : MessageT {
    msg_StatusCaption = 4215,   // const char* (zero-terminated)
    msg_StatusSelect = 4216,    // const StatusSelection*
    msg_StatusDeselect = 4217,  // const StatusSelection*
    msg_StatusUpdate = 4223,    // none
};

class CStatusPanel : public LView, public LListener, public LBroadcaster {
public:
    // The open height is the frame's height.
    CStatusPanel(PaneIDT inID, const Rect& inFrame, LView* inSuperView, PaneIDT inListViewID, bool inClosed = true,
                 SInt16 inClosedHeight = 16, PaneIDT inDisclosureID = 0, PaneIDT inCaptionID = 0);
    // The view class "StPn": "listView", "closed", "closedHeight", "disclosure", "caption".
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void SetListData(StatusPanelListData* inListData) { mListData = inListData; }
    void Open();
    void Close();
    bool IsClosed() const { return mClosed; }
    bool IsSlideMode() const;

    void Add(const StatusSelection& inPair);
    void Remove(const StatusSelection& inPair);
    const std::vector<StatusSelection>& GetSelection() const { return mSelection; }
    void SelectButton(LPane* inPane);
    // Subclasses enable their buttons from the selection.
    virtual void Update() {}

    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    // The separator's vertical place in local coordinates (see DrawSelf).
    SInt32 SeparatorTop() const;

protected:
    void FinishCreateSelf() override;
    void ActivateSelf() override;
    void DeactivateSelf() override;
    void DrawSelf() override;

    std::vector<StatusSelection> mSelection;

private:
    void ChangeSizeBy(LPane& inListView, SInt32 inDelta);
    LPane* FindListView() const;
    LPane* FindInside(PaneIDT inID);

    StatusPanelListData* mListData = nullptr;  // not owned
    PaneIDT mCaptionID;
    PaneIDT mListViewID;
    bool mClosed;
    SInt16 mClosedHeight;
    SInt16 mOpenHeight;
    PaneIDT mDisclosureID;
    LPane* mSelectedButton = nullptr;
    bool mChanging = false;  // the triangle's own message while Open or Close moves it
};

void RegisterStatusPanelClasses();
