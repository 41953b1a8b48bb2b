/*
 * Paints a site icon, keeps an animated one moving and turns a press on it into a drag of the
 * field's address. DrawSelf looks up the current tab at each draw and also drives the animation:
 * an animated icon sets mNextAnimTicks and starts idling, after which SpendTime asks for a redraw
 * whenever 10 ticks have passed. Drawing a still or default icon ends this through StopAnimating.
 * mNextAnimTicks doubles as the running flag, so it must change together with StartIdling and
 * StopIdling.
 */
#include "browser/toolbars/FavIcon.h"

#include <algorithm>
#include <string>

#include "browser/controls/CDragAndDrop.h"
#include "browser/page/BrowserArea.h"
#include "browser/search/LocationField.h"
#include "browser/toolbars/ToolbarButtons.h"
#include "browser/window/BrowserWindow.h"
#include "media/objects/GlobalImageCache.h"
#include "net/url/CURL.h"
#include "platform/graphics/GWorld.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/Clock.h"
#include "platform/views/LView.h"
#include "platform/views/URegistrar.h"

namespace {

constexpr UInt32 kFavIconAnimationTicks = 10;
constexpr SInt32 kFavIconSize = 16;

}  // namespace

FavIcon::FavIcon(PaneIDT inID, const Rect& inFrame, LView* inSuperView, SInt16 inDefaultIconID, PaneIDT inFieldID)
    : LPane(inID, inFrame, inSuperView), mDefaultIconID(inDefaultIconID), mFieldID(inFieldID) {}

LPane* FavIcon::Create(const ViewData& inData, LView* inSuperView, LCommander*) {
    auto* icon = new FavIcon(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                             SInt16(inData.GetInt("defaultIcon", 0)), inData.GetInt("field", 0));
    URegistrar::ApplyPaneData(*icon, inData);
    return icon;
}

Rect FavIcon::IconRect() const {
    Rect frame{};
    CalcLocalFrameRect(frame);
    // Two pixels in from the right (next to the field), centred one pixel below the middle.
    Rect square;
    square.right = frame.right - 2;
    square.left = square.right - kFavIconSize;
    // The added 1 gives an odd spare pixel to the top: a frame 21 high leaves 5 over, and (5 + 1)
    // / 2 puts 3 above the square and 2 below.
    square.top = frame.top + (frame.bottom - frame.top - kFavIconSize + 1) / 2;
    square.bottom = square.top + kFavIconSize;
    return square;
}

BrowserArea* FavIcon::CurrentTab() const {
    auto* window = dynamic_cast<BrowserWindow*>(GetWindow());
    return window ? window->GetCurrentTab() : nullptr;
}

void FavIcon::StopAnimating() {
    // Zero means idling was not started here, so StopIdling is called only to match an earlier
    // StartIdling.
    if (mNextAnimTicks == 0) return;
    mNextAnimTicks = 0;
    StopIdling();
}

void FavIcon::SpendTime(const EventRecord& inMacEvent) {
    // The signed difference keeps the comparison right when the 32-bit tick count wraps past zero;
    // a plain "less than" would not.
    if (mNextAnimTicks == 0 || SInt32(inMacEvent.when - mNextAnimTicks) < 0) return;
    mNextAnimTicks = inMacEvent.when + kFavIconAnimationTicks;
    // The next update draws the icon's next frame.
    Refresh();
}

void FavIcon::DrawSelf() {
    const Rect square = IconRect();
    BrowserArea* tab = CurrentTab();
    if (void* icon = tab ? tab->GetFavIcon() : nullptr) {
        int32_t width = 0, height = 0;
        GlobalImageCache::GetDimensions(icon, width, height, nullptr);
        // An icon over 16 pixels is squeezed into the square, since the clamped size becomes the
        // box it is drawn in.
        width = std::clamp(width, 0, kFavIconSize);
        height = std::clamp(height, 0, kFavIconSize);
        // A smaller icon sits in the middle of the square.
        Rect box;
        box.left = square.left + (kFavIconSize - width) / 2;
        box.top = square.top + (kFavIconSize - height) / 2;
        box.right = box.left + width;
        box.bottom = box.top + height;
        GlobalImageCache::DrawIcon(icon, tab->GetFavIconNode(), box);
        if (GlobalImageCache::IsAnimation(icon)) {
            // Only the first draw starts the clock; redraws asked for by SpendTime find it running
            // and must not start idling again.
            if (mNextAnimTicks == 0) {
                mNextAnimTicks = TickCount() + kFavIconAnimationTicks;
                StartIdling();
            }
        } else {
            StopAnimating();
        }
        return;
    }
    StopAnimating();
    const GrafPort* fallback = GetToolbarIcon(mDefaultIconID);
    if (!fallback) return;
    // The whole default image is fitted to the square, whatever its own size.
    const Rect from{0, 0, fallback->Height(), fallback->Width()};
    CopyBits(const_cast<GrafPort*>(fallback), GetPort(), &from, &square, srcAlphaOver, nullptr);
}

void FavIcon::ClickSelf(const SMouseDownEvent& inMouseDown) {
    // Every press drags the address the location field holds; there is no other click.
    auto* field = mSuperView ? dynamic_cast<LocationField*>(mSuperView->FindPaneByID(mFieldID)) : nullptr;
    // The field must be found under the same super view; without it, or with no address in it, a
    // press does nothing.
    if (!field) return;
    const std::string typed = field->GetDescriptor();
    if (typed.empty()) return;
    std::u16string title;
    auto* window = dynamic_cast<BrowserWindow*>(GetWindow());
    // The page's title goes with its own address only.
    if (window && window->GetCurrentURL() == typed) title = window->GetCurrentTitle();
    Rect frame{};
    CalcLocalFrameRect(frame);
    CDragTask drag(inMouseDown.macEvent);
    drag.AddURL(*this, frame, 1, typed, title);
    drag.AddImage(*this);
    (void)drag.DoDrag();
}

void RegisterFavIconClass() { URegistrar::RegisterClass("FIcn", &FavIcon::Create); }
