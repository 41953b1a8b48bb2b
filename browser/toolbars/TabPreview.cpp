/*
 * Provides a page thumbnail shown under a tab, a turning busy indicator and a key command that
 * closes windows. ShowPreview replaces the current preview with a new one; CreateSnapshot draws
 * the page in its own window and copies it, scaled, into an offscreen image that DrawSelf paints.
 * The indicator advances its phase from idle time and draws its spokes from that phase. The key
 * command works through a copy of the window list, because closing one window can take others with
 * it.
 */
#include "browser/toolbars/TabPreview.h"

#include <algorithm>
#include <cmath>

#include "browser/dialogs/SheetWindow.h"
#include "browser/page/BrowserArea.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/views/LWindow.h"
#include "platform/views/URegistrar.h"

// The one preview on show, or null. The destructor clears it, so it stays right however the
// preview is destroyed.
TabPreview* TabPreview::sPreview = nullptr;

// --- Tab preview ---

TabPreview::TabPreview(LView* inWindow) : LView(PaneIDT_Unspecified, Rect{0, 0, kSize, kSize}, inWindow) {
    // Stays hidden until ShowPreview has taken the snapshot and put it in place.
    Hide();
    SetFrameBinding(SBooleanRect{false, true, false, false});
}

TabPreview::~TabPreview() {
    if (mThumbnail) DisposeGWorld(mThumbnail);
    if (sPreview == this) sPreview = nullptr;
    Refresh();
}

// Uses the smaller of the two scales, so the page keeps its shape and fits the square: 800 by 400
// becomes 200 by 100. A small page is enlarged. Fractions are cut off, so a very flat page can
// come out with height 0, and CreateSnapshot then makes no image.
void TabPreview::ThumbnailSize(SInt32 inWidth, SInt32 inHeight, SInt32& outWidth, SInt32& outHeight) {
    outWidth = outHeight = 0;
    if (inWidth <= 0 || inHeight <= 0) return;
    const float scale = std::min(float(kSize) / float(inWidth), float(kSize) / float(inHeight));
    outWidth = SInt32(float(inWidth) * scale);
    outHeight = SInt32(float(inHeight) * scale);
}

// Centres the preview under the tab and keeps it in the window. A tab from 700 to 800 in a window
// 800 wide has its middle at 750; 750 + 100 passes the edge, so the left becomes 600. The left
// edge is applied last and wins when the window is narrower than the preview.
SInt32 TabPreview::PreviewLeft(SInt32 inTabLeft, SInt32 inTabRight, SInt32 inWindowLeft, SInt32 inWindowRight) {
    const SInt32 middle = inTabLeft + (inTabRight - inTabLeft) / 2;
    const SInt32 x = middle + kSize / 2 > inWindowRight ? inWindowRight - kSize : middle - kSize / 2;
    return std::max(x, inWindowLeft);
}

void TabPreview::HidePreview() { delete sPreview; }

// The old preview goes first, even when no new one can be shown. The view and the tab button must
// be in the same window, as the tab's position is used to place the preview there.
void TabPreview::ShowPreview(BrowserArea* inView, LPane* inTabButton) {
    HidePreview();
    if (!inView || !inTabButton) return;
    LWindow* window = inView->GetWindow();
    if (!window || window != inTabButton->GetWindow()) return;
    Rect tab, windowFrame;
    if (!inTabButton->CalcPortFrameRect(tab) || !window->CalcLocalFrameRect(windowFrame)) return;
    const SInt32 x = PreviewLeft(tab.left, tab.right, windowFrame.left, windowFrame.right);
    auto* preview = new TabPreview(window);
    sPreview = preview;
    // The result is not needed: without an image DrawSelf paints a white, framed square. The
    // snapshot also sets the preview's size, so placing and showing come after it.
    preview->CreateSnapshot(inView);
    preview->PlaceInSuperImageAt(x, tab.bottom, ERedraw::No);
    preview->Show();
    preview->Refresh();
}

bool TabPreview::CreateSnapshot(BrowserArea* inView) {
    // Makes DrawSelf return at once, so the preview cannot paint itself into the page being
    // copied.
    mSnapshotting = true;
    SDimension32 size;
    inView->GetFrameSize(size);
    SInt32 thumbW = 0, thumbH = 0;
    ThumbnailSize(size.width, size.height, thumbW, thumbH);
    bool made = false;
    LWindow* window = inView->GetWindow();
    GrafPort* port = inView->GetMacPort();
    if (window && port && thumbW > 0 && thumbH > 0) {
        // The page is drawn where it lives, alone: the tabs that cover its frame step aside
        // for the moment, and what was drawn is marked to be drawn again.
        std::vector<LPane*> hidden;
        // Only siblings that are shown now are noted, so that showing them again does not reveal
        // one that was hidden before.
        if (LView* super = inView->GetSuperView()) {
            for (LPane* sibling : super->GetSubPanes())
                if (sibling != inView && sibling->IsShownSelf()) hidden.push_back(sibling);
        }
        for (LPane* pane : hidden) pane->Hide();
        // Read before Show, so that a page in a background tab is hidden again afterwards.
        const bool wasShown = inView->IsShownSelf();
        Hide();
        inView->Show();
        Rect portFrame;
        if (inView->IsVisible() && inView->CalcPortFrameRect(portFrame)) {
            inView->Draw(nullptr);
            const Rect thumbBounds{0, 0, thumbH, thumbW};
            if (NewGWorld(&mThumbnail, 32, &thumbBounds) == noErr) {
                // The origin is set to 0, 0 so that portFrame, which is in port coordinates, names
                // the right pixels; the port's own origin is put back straight after the copy.
                // CopyBits does the scaling, from the page's frame to the thumbnail's bounds.
                StPortSaver saver;
                const Rect portRect = port->PortRect();
                SetPort(port);
                port->SetOrigin(0, 0);
                CopyBits(port, mThumbnail, &portFrame, &thumbBounds, srcCopy, nullptr);
                port->SetOrigin(portRect.left, portRect.top);
                made = true;
            }
        }
        if (!wasShown) inView->Hide();
        for (LPane* pane : hidden) pane->Show();
        window->InvalPortRect(portFrame);
    }
    // The preview takes the thumbnail's size (200 by 200, empty, when none was made).
    if (thumbW > 0 && thumbH > 0) ResizeFrameTo(thumbW, thumbH, ERedraw::No);
    mSnapshotting = false;
    return made;
}

void TabPreview::DrawSelf() {
    if (mSnapshotting) return;
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    const RGBColor white{0xFFFF, 0xFFFF, 0xFFFF};
    RGBForeColor(&white);
    PaintRect(&frame);
    if (mThumbnail) {
        const Rect source{0, 0, mThumbnail->Height(), mThumbnail->Width()};
        CopyBits(mThumbnail, GetMacPort(), &source, &frame, srcCopy, nullptr);
    }
    const RGBColor grey{0x8888, 0x8888, 0x8888};
    RGBForeColor(&grey);
    FrameRect(&frame);
    // The image gets two one-pixel borders: grey at the very edge and white just inside it, both
    // drawn over the picture.
    Rect inner = frame;
    InsetRect(&inner, 1, 1);
    RGBForeColor(&white);
    FrameRect(&inner);
    // Leaves the pen black, so the next pane to draw does not inherit white.
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

// --- Busy indicator ---

BusyIndicator::BusyIndicator(PaneIDT inID, const Rect& inFrame, LView* inSuperView)
    : LPane(inID, inFrame, inSuperView) {
    StartIdling();
}

LPane* BusyIndicator::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* pane = new BusyIndicator(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView);
    URegistrar::ApplyPaneData(*pane, inData);
    return pane;
}

void BusyIndicator::Start() {
    mRunning = true;
    mPhase = 0;
    StartIdling();
}

// The last refresh wipes the spokes, since DrawSelf draws nothing once mRunning is false.
void BusyIndicator::Stop() {
    mRunning = false;
    mPhase = 0;
    StopIdling();
    Refresh();
}

void BusyIndicator::SpendTime(const EventRecord& inMacEvent) {
    // Advances only when more than 5 ticks have passed: after a step at 100, an event at 105 is
    // ignored and one at 106 counts. Zero means no step has been taken yet, so the first call goes
    // through.
    if (mLastTicks != 0 && inMacEvent.when - mLastTicks <= 5) return;
    mPhase = SInt16((mPhase + 1) % kPhases);
    mLastTicks = inMacEvent.when;
    Refresh();
}

void BusyIndicator::DrawSelf() {
    if (!mRunning) return;
    Rect frame;
    if (!CalcLocalFrameRect(frame)) return;
    // Only the bottom 16 pixels of the pane are used, however tall it is.
    frame.top = frame.bottom - 16;
    // Twelve spokes round the middle; the one of the phase darkest, those before it fading.
    const double cx = (frame.left + frame.right) / 2.0, cy = (frame.top + frame.bottom) / 2.0;
    const double outer = std::min(frame.right - frame.left, frame.bottom - frame.top) / 2.0 - 1;
    for (int k = 0; k < kPhases; ++k) {
        // The remainder is taken twice because C++ gives a negative one for a negative number:
        // phase 1 and spoke 3 give -2, which becomes 10.
        const int behind = ((mPhase - k) % kPhases + kPhases) % kPhases;
        // Higher is lighter: the current spoke is 0x2222, the one before it 0x3722, and from 9
        // behind onwards the level stays at 0xDDDD.
        const UInt16 level = UInt16(std::min(0xDDDD, 0x2222 + behind * 0x1500));
        const RGBColor colour{level, level, level};
        RGBForeColor(&colour);
        // Spoke 0 points straight up and the numbers run clockwise, since y grows downwards and
        // the cosine is subtracted. Spoke 3 points right.
        const double angle = k * 2 * M_PI / kPhases;
        const double s = std::sin(angle), c = std::cos(angle);
        PenSize(2, 2);
        MoveTo(SInt32(std::lround(cx + s * outer * 0.45)), SInt32(std::lround(cy - c * outer * 0.45)));
        LineTo(SInt32(std::lround(cx + s * outer)), SInt32(std::lround(cy - c * outer)));
    }
    PenNormal();
    const RGBColor black{0, 0, 0};
    RGBForeColor(&black);
}

// --- Close all windows ---

CloseAllWindowsAttachment::CloseAllWindowsAttachment() : LAttachment(msg_KeyPress, true) {}

// Command and option must both be down; other modifiers are ignored. The character is compared
// with three codes, so the command works whether or not the keyboard changes the letter under
// option.
bool CloseAllWindowsAttachment::IsCloseAllKey(const EventRecord& inEvent) {
    if (inEvent.what != keyDown) return false;
    if ((inEvent.modifiers & (cmdKey | optionKey)) != (cmdKey | optionKey)) return false;
    const UInt8 c = UInt8(inEvent.message & charCodeMask);
    return c == 0xB7 || c == 'w' || c == 'W';
}

void CloseAllWindowsAttachment::CloseAllWindows() {
    // A copy, because the live list changes as windows close. The pointers in it may go stale, so
    // each is looked up in the live list before it is used.
    std::vector<LWindow*> windows = LWindow::GetWindowList();
    for (size_t i = 0; i < windows.size(); ++i) {
        LWindow* window = windows[i];
        // A window closed with an earlier one (a sheet with its parent) is no longer listed.
        const auto& now = LWindow::GetWindowList();
        if (std::find(now.begin(), now.end(), window) == now.end()) continue;
        // Modal windows, sheets and windows that have a sheet open are left alone.
        if (window->GetAttributes() & windAttr_Modal) continue;
        if (dynamic_cast<SheetWindow*>(window) || SheetWindow::HasSheet(window)) continue;
        window->AttemptClose();
    }
}

void CloseAllWindowsAttachment::ExecuteSelf(MessageT, void* ioParam) {
    // The key normally goes on to the host. Only after the windows have been dealt with is that
    // switched off, so the same key press is not handled twice.
    SetExecuteHost(true);
    const auto* event = static_cast<const EventRecord*>(ioParam);
    if (!event || !IsCloseAllKey(*event)) return;
    CloseAllWindows();
    SetExecuteHost(false);
}

// Has to run before a view description that names "BusI" is built, since this ties the name to the
// Create function.
void RegisterTabPreviewClasses() { URegistrar::RegisterClass("BusI", &BusyIndicator::Create); }
