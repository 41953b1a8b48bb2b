#pragma once

// Three small pieces of the window layer: the preview of a background tab's page under its tab
// button (at most one on screen), the busy indicator of the navigation toolbar (twelve phases
// of a spinning wheel), and the application attachment that closes every ordinary window on
// Command-Option-W.

#include <memory>

#include "platform/framework/LAttachment.h"
#include "platform/framework/LPeriodical.h"
#include "platform/graphics/GWorld.h"
#include "platform/views/LView.h"

class BrowserArea;
class LCommander;
class ViewData;
class LPane;

class TabPreview : public LView {
public:
    static constexpr SInt32 kSize = 200;

    ~TabPreview() override;

    // Replaces any preview by one of the page view's page under the tab button.
    static void ShowPreview(BrowserArea* inView, LPane* inTabButton);
    static void HidePreview();
    static TabPreview* GetPreview() { return sPreview; }

    // The thumbnail's size for a page view inWidth by inHeight: the page's proportions within
    // 200 by 200 (each side truncated).
    static void ThumbnailSize(SInt32 inWidth, SInt32 inHeight, SInt32& outWidth, SInt32& outHeight);
    // Where the preview goes across a window whose local frame runs inWindowLeft to
    // inWindowRight, for a tab button from inTabLeft to inTabRight: centred under the tab, kept
    // inside the window.
    static SInt32 PreviewLeft(SInt32 inTabLeft, SInt32 inTabRight, SInt32 inWindowLeft, SInt32 inWindowRight);

    // The scaled picture of the page; false when it could not be made (the preview then
    // shows an empty framed area).
    bool CreateSnapshot(BrowserArea* inView);
    const GrafPort* GetThumbnail() const { return mThumbnail; }

protected:
    explicit TabPreview(LView* inWindow);
    void DrawSelf() override;

private:
    static TabPreview* sPreview;
    bool mSnapshotting = false;
    GWorldPtr mThumbnail = nullptr;  // owned
};

class BusyIndicator : public LPane, public LPeriodical {
public:
    static constexpr SInt16 kPhases = 12;

    BusyIndicator(PaneIDT inID, const Rect& inFrame, LView* inSuperView);
    // The view class "BusI".
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    void Start();
    void Stop();
    bool IsRunning() const { return mRunning; }
    SInt16 GetPhase() const { return mPhase; }
    // One step when more than 5 ticks passed since the last one.
    void SpendTime(const EventRecord& inMacEvent) override;

protected:
    void DrawSelf() override;

private:
    UInt32 mLastTicks = 0;
    SInt16 mPhase = 0;
    bool mRunning = true;
};

class CloseAllWindowsAttachment : public LAttachment {
public:
    CloseAllWindowsAttachment();
    // Whether a key-down is Command-Option-W (the character 0xB7 that Option-W types, or a
    // plain w with both keys held).
    static bool IsCloseAllKey(const EventRecord& inEvent);
    // Sends the close command to every window that is not modal, is not a sheet and has no
    // sheet open, front to back.
    static void CloseAllWindows();

protected:
    void ExecuteSelf(MessageT inMessage, void* ioParam) override;
};

void RegisterTabPreviewClasses();
