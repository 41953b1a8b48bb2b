#pragma once

// A window: the top view of a pane tree, drawn into a window of the display backend, and a
// commander in the chain between its panes and the application. Windows keep a z-order
// (front first); the front window is the active one. Drawing is deferred: panes mark what
// changed (Refresh), and UpdatePort draws the marked region and presents it.

#include <string>
#include <vector>

#include "platform/framework/LCommander.h"
#include "platform/views/LView.h"

struct DisplayEvent;

// Window attributes.
enum : UInt32 {
    windAttr_CloseBox = 1u << 0,
    windAttr_Resizable = 1u << 1,
    windAttr_Modal = 1u << 2,
    windAttr_Floating = 1u << 3,
    windAttr_HideOnSuspend = 1u << 4,
    windAttr_Regular = windAttr_CloseBox | windAttr_Resizable,
};

class LWindow : public LView, public LCommander {
public:
    // inBounds: the content area in global coordinates. The window starts hidden.
    LWindow(const Rect& inBounds, const std::string& inTitle, UInt32 inAttributes = windAttr_Regular,
            LCommander* inSuperCommander = nullptr);
    ~LWindow() override;

    UInt32 GetDisplayWindow() const { return mDisplayWindow; }
    GrafPort* GetWindowPort() const;
    UInt32 GetAttributes() const { return mAttributes; }

    std::string GetDescriptor() const { return mTitle; }
    void SetDescriptor(const std::string& inTitle);

    // The content area in global coordinates.
    Rect GetGlobalBounds() const;
    virtual void DoSetBounds(const Rect& inBounds);
    void GlobalToPortPoint(Point& ioPoint) const;
    void PortToGlobalPoint(Point& ioPoint) const;

    void Show() override;
    void Hide() override;
    // Brings the window to the front, activates it and makes its remembered target current.
    virtual void Select();
    bool IsFront() const;

    // --- Updating ---
    void InvalPortRect(const Rect& inRect);
    void InvalPortRgn(const Region& inRegion);
    void ValidPortRect(const Rect& inRect);
    const Region& GetUpdateRegion() const { return mUpdateRgn; }
    // Draws what is marked and shows it.
    virtual void UpdatePort();

    // Closing: AttemptClose asks (AllowClose); DoClose deletes the window.
    virtual void AttemptClose();
    virtual void DoClose();

    // The pane under the mouse gets the click; a window behind the front one is selected first.
    virtual void HandleClick(const EventRecord& inEvent);
    void AdjustCursor(const EventRecord& inEvent);

    // --- The window list ---
    static LWindow* FetchWindowObject(UInt32 inDisplayWindow);
    static LWindow* FindWindowAt(Point inGlobal);
    // A pane (and what it holds) leaves the window: it is no longer the one under the mouse.
    void ForgetPane(const LPane* inPane);
    static LWindow* GetFrontWindow();
    static const std::vector<LWindow*>& GetWindowList() { return sWindows; }  // front first, visible only
    // Draws every window with something marked.
    static void UpdateAllWindows();
    // Handles what concerns windows in an event loop: mouse downs go to the window under
    // the mouse, mouse moves adjust the cursor. True when the event was taken.
    static bool DispatchEvent(const EventRecord& inEvent);
    // Window-level display events (resize, close box, activation) reach the window here.
    static void HandleDisplayEvent(const DisplayEvent& inEvent);

protected:
    virtual bool AllowClose() { return true; }
    void ActivateSelf() override;
    void DeactivateSelf() override;
    bool AllowBeTarget(LCommander* inNewTarget) override;

private:
    void PutInFront();
    // Takes the window out of the front-to-back list, runs inThen, and then brings the next
    // window forward if this one was in front. Defined and used in LWindow.cpp only.
    template <typename Then>
    void LeaveWindowList(Then inThen);

    static std::vector<LWindow*> sWindows;

    UInt32 mDisplayWindow = 0;
    UInt32 mAttributes;
    std::string mTitle;
    Region mUpdateRgn;  // port coordinates
    LPane* mPaneUnderMouse = nullptr;
};
