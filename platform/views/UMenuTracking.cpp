#include "platform/views/UMenuTracking.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>

#include "platform/display/Display.h"
#include "platform/graphics/Region.h"
#include "platform/toolbox/Clock.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/views/DisplayEventSource.h"
#include "platform/views/LMenu.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/UScreens.h"
#include "platform/views/UTextDrawing.h"

const LMenu* UMenuTracking::sOpenMenu = nullptr;
Rect UMenuTracking::sOpenBounds{};

namespace {

constexpr SInt32 kMarkColumn = 20;
constexpr SInt32 kRightMargin = 14;
constexpr SInt32 kKeyGap = 24;

const RGBColor kMenuBack{0xFAFA, 0xFAFA, 0xFAFA};
const RGBColor kMenuFrameColor{0x9999, 0x9999, 0x9999};
const RGBColor kHiliteBack{0x2E2E, 0x6B6B, 0xC8C8};
const RGBColor kWhiteColor{0xFFFF, 0xFFFF, 0xFFFF};
const RGBColor kTextColor{0x1010, 0x1010, 0x1010};
const RGBColor kDisabledText{0x9999, 0x9999, 0x9999};

SInt32 ItemHeight(const SMenuItem& inItem) { return inItem.IsSeparator() ? kMenuSeparatorHeight : kMenuItemHeight; }

std::u16string KeyText(const SMenuItem& inItem) {
    if (!inItem.cmdKey) return {};
    std::u16string text;
    if (inItem.cmdShift) text += u"Shift+";
    if (inItem.cmdOption) text += u"Alt+";
    text += u"Ctrl+";
    text += char16_t(inItem.cmdKey);
    return text;
}

SInt32 ItemTop(const LMenu& inMenu, SInt16 inItem) {
    SInt32 top = 4;
    for (SInt16 i = 1; i < inItem && i <= inMenu.CountItems(); ++i) top += ItemHeight(*inMenu.GetItem(i));
    return top;
}

bool Choosable(const LMenu& inMenu, SInt16 inItem) {
    const SMenuItem* item = inMenu.GetItem(inItem);
    return item && item->enabled && !item->IsSeparator();
}

SInt16 NextChoosable(const LMenu& inMenu, SInt16 inFrom, int inStep) {
    const SInt16 n = inMenu.CountItems();
    if (n == 0) return 0;
    SInt16 i = inFrom;
    for (SInt16 tries = 0; tries < n; ++tries) {
        i = SInt16(i + inStep);
        if (i < 1) i = n;
        if (i > n) i = 1;
        if (Choosable(inMenu, i)) return i;
    }
    return 0;
}

// The submenu an item leads to, when the menu bar has it.
LMenu* SubMenuOf(const LMenu& inMenu, SInt16 inItem) {
    const SMenuItem* item = inMenu.GetItem(inItem);
    LMenuBar* bar = LMenuBar::GetCurrentMenuBar();
    return item && item->submenuID != 0 && bar ? bar->FetchMenu(item->submenuID) : nullptr;
}

}  // namespace

Rect UMenuTracking::MenuFrame(const LMenu& inMenu, Point inPortTopLeft) {
    const TextStyle style = UTextDrawing::ThemeStyle(kThemeSystemFont);
    double textWidth = 40, keyWidth = 0;
    SInt32 height = 8;
    for (SInt16 i = 1; i <= inMenu.CountItems(); ++i) {
        const SMenuItem& item = *inMenu.GetItem(i);
        height += ItemHeight(item);
        if (item.IsSeparator()) continue;
        textWidth = std::max(textWidth, UTextDrawing::MeasureText(UTF8ToUTF16(item.text), style));
        keyWidth = std::max(keyWidth, UTextDrawing::MeasureText(item.submenuID ? u"\u25B8" : KeyText(item), style));
    }
    const SInt32 width = kMarkColumn + SInt32(std::ceil(textWidth)) +
                         (keyWidth > 0 ? kKeyGap + SInt32(std::ceil(keyWidth)) : 0) + kRightMargin;
    return Rect{inPortTopLeft.v, inPortTopLeft.h, inPortTopLeft.v + height, inPortTopLeft.h + width};
}

SInt16 UMenuTracking::ItemAt(const LMenu& inMenu, const Rect& inFrame, Point inPortPt) {
    if (inPortPt.h < inFrame.left || inPortPt.h >= inFrame.right) return 0;
    SInt32 top = inFrame.top + 4;
    for (SInt16 i = 1; i <= inMenu.CountItems(); ++i) {
        const SInt32 bottom = top + ItemHeight(*inMenu.GetItem(i));
        if (inPortPt.v >= top && inPortPt.v < bottom) return i;
        top = bottom;
    }
    return 0;
}

void UMenuTracking::DrawMenu(const LMenu& inMenu, const Rect& inFrame, SInt16 inHilited) {
    PenNormal();
    RGBForeColor(&kMenuBack);
    PaintRect(&inFrame);
    RGBForeColor(&kMenuFrameColor);
    FrameRect(&inFrame);
    const TextStyle plain = UTextDrawing::ThemeStyle(kThemeSystemFont, kTextColor);
    SInt32 top = inFrame.top + 4;
    for (SInt16 i = 1; i <= inMenu.CountItems(); ++i) {
        const SMenuItem& item = *inMenu.GetItem(i);
        const Rect row{top, inFrame.left + 1, top + ItemHeight(item), inFrame.right - 1};
        top = row.bottom;
        if (item.IsSeparator()) {
            RGBForeColor(&kMenuFrameColor);
            MoveTo(row.left + 6, row.top + 4);
            LineTo(row.right - 7, row.top + 4);
            continue;
        }
        TextStyle style = plain;
        if (i == inHilited && item.enabled) {
            RGBForeColor(&kHiliteBack);
            PaintRect(&row);
            style.color = kWhiteColor;
        } else if (!item.enabled) {
            style.color = kDisabledText;
        }
        if (item.mark == kCheckMarkChar) {
            UTextDrawing::DrawWithJustification(
                u"\u2713", Rect{row.top, row.left + 4, row.bottom, row.left + kMarkColumn}, teFlushLeft, style);
        } else if (item.mark != noMark) {
            UTextDrawing::DrawWithJustification(std::u16string(1, char16_t(item.mark)),
                                                Rect{row.top, row.left + 4, row.bottom, row.left + kMarkColumn},
                                                teFlushLeft, style);
        }
        const Rect textBox{row.top, row.left + kMarkColumn - 1, row.bottom, row.right - kRightMargin + 1};
        UTextDrawing::DrawWithJustification(UTF8ToUTF16(item.text), textBox, teFlushLeft, style);
        const std::u16string key = item.submenuID != 0 ? std::u16string(u"\u25B8") : KeyText(item);
        if (!key.empty()) UTextDrawing::DrawWithJustification(key, textBox, teFlushRight, style);
    }
}

Rect UMenuTracking::PlaceMenu(const Rect& inWhole, const Rect& inRoom, const Rect* inTitle) {
    const SInt32 width = std::min(inWhole.right - inWhole.left, inRoom.right - inRoom.left);
    const SInt32 height = inWhole.bottom - inWhole.top;
    Rect out = inWhole;
    out.left = std::clamp(inWhole.left, inRoom.left, inRoom.right - width);
    out.right = out.left + width;
    if (inTitle) {
        const SInt32 below = inRoom.bottom - inTitle->bottom, above = inTitle->top - inRoom.top;
        if (height <= below || below >= above) {
            out.top = inTitle->bottom;
            out.bottom = inTitle->bottom + std::min(height, below);
        } else {
            out.bottom = inTitle->top;
            out.top = inTitle->top - std::min(height, above);
        }
        return out;
    }
    const SInt32 shown = std::min(height, inRoom.bottom - inRoom.top);
    out.top = std::clamp(inWhole.top, inRoom.top, inRoom.bottom - shown);
    out.bottom = out.top + shown;
    return out;
}

SInt32 UMenuTracking::PopUpMenuSelect(LMenu& inMenu, SInt32 inTop, SInt32 inLeft, SInt16 inPopUpItem) {
    LWindow* window = LWindow::FindWindowAt(Point{inTop, inLeft});
    if (!window) window = LWindow::GetFrontWindow();
    if (!window) return 0;
    Point port{inTop, inLeft};
    window->GlobalToPortPoint(port);
    if (inPopUpItem > 0) port.v -= ItemTop(inMenu, inPopUpItem) + kMenuItemHeight / 2;
    return TrackMenu(inMenu, *window, port, inPopUpItem, true);
}

SInt32 UMenuTracking::TrackMenu(LMenu& inMenu, LWindow& inWindow, Point inPortTopLeft, SInt16 inPopUpItem,
                                bool inButtonDown, SInt16* outBarStep, const SMenuBarTitles* inBar) {
    Point global = inPortTopLeft;
    inWindow.PortToGlobalPoint(global);
    Nested from;
    std::vector<Rect> titles;
    if (inBar && inBar->open < inBar->titles.size()) {
        for (Rect title : inBar->titles) {
            Point corner{title.top, title.left};
            inWindow.PortToGlobalPoint(corner);
            OffsetRect(&title, corner.h - title.left, corner.v - title.top);
            titles.push_back(title);
        }
        from.barTitles = &titles;
        from.barOpen = inBar->open;
    }
    return Track(inMenu, inWindow, global, inPopUpItem, inButtonDown, outBarStep, from, nullptr);
}

namespace {

// Where a menu is drawn: a window of its own on the display, or, when the display cannot
// make one, the window it opens from (then it stays inside that window).
class MenuSurface {
public:
    MenuSurface(LWindow& inWindow, const Rect& inGlobal) : mWindow(inWindow), mGlobal(inGlobal) {
        mPopup = GetDisplay().CreatePopupWindow(inGlobal);
        Point origin{0, 0};
        inWindow.PortToGlobalPoint(origin);
        mWindowOrigin = origin;
    }
    ~MenuSurface() {
        if (mPopup) {
            GetDisplay().DestroyWindow(mPopup);
        } else {
            Rect frame = mGlobal;
            OffsetRect(&frame, -mWindowOrigin.h, -mWindowOrigin.v);
            mWindow.InvalPortRect(frame);
        }
        mWindow.UpdatePort();
    }
    MenuSurface(const MenuSurface&) = delete;
    MenuSurface& operator=(const MenuSurface&) = delete;

    bool OwnWindow() const { return mPopup != 0; }
    // Without a window of its own the menu must fit inside the one it opens from.
    static Rect FallbackRoom(LWindow& inWindow) {
        Rect bounds;
        inWindow.CalcPortFrameRect(bounds);
        Point origin{0, 0};
        inWindow.PortToGlobalPoint(origin);
        OffsetRect(&bounds, origin.h, origin.v);
        return bounds;
    }

    // Draws with inDraw, given the menu's shown frame in the port's coordinates.
    template <typename Draw>
    void Show(Draw inDraw) {
        GrafPort* port = mPopup ? GetDisplay().WindowPort(mPopup) : (mWindow.UpdatePort(), mWindow.GetWindowPort());
        if (!port) return;
        Rect frame = mGlobal;
        if (mPopup)
            OffsetRect(&frame, -mGlobal.left, -mGlobal.top);
        else
            OffsetRect(&frame, -mWindowOrigin.h, -mWindowOrigin.v);
        {
            StPortSaver saver;
            SetPort(port);
            port->SetOrigin(0, 0);
            port->clipRgn.SetRect(frame);
            inDraw(frame);
            port->clipRgn.SetRect(Rect{-(1 << 29), -(1 << 29), 1 << 29, 1 << 29});
        }
        if (mPopup) {
            GetDisplay().Present(mPopup, Region(frame));
            if (!mShown) GetDisplay().ShowWindow(mPopup, true);
            mShown = true;
        } else {
            GetDisplay().Present(mWindow.GetDisplayWindow(), Region(frame));
        }
    }

private:
    LWindow& mWindow;
    Rect mGlobal;
    Point mWindowOrigin{};
    uint32_t mPopup = 0;
    bool mShown = false;
};

constexpr UInt32 kSubmenuDelayTicks = 8;  // the mouse rests this long on an item before its submenu opens
constexpr SInt32 kScrollStep = 4;         // pixels a menu scrolls each pass with the mouse on its arrow

bool Inside(Point inPt, const Rect& inRect) {
    return inPt.h >= inRect.left && inPt.h < inRect.right && inPt.v >= inRect.top && inPt.v < inRect.bottom;
}

}  // namespace

SInt32 UMenuTracking::Track(LMenu& inMenu, LWindow& inWindow, Point inTopLeft, SInt16 inPopUpItem, bool inButtonDown,
                            SInt16* outBarStep, const Nested& inFrom, bool* outBack) {
    if (outBarStep) *outBarStep = 0;
    if (outBack) *outBack = false;
    if (inMenu.CountItems() == 0) return 0;
    const Rect whole = MenuFrame(inMenu, inTopLeft);
    const SInt32 wholeHeight = whole.bottom - whole.top, width = whole.right - whole.left;
    Rect room = UScreens::GetAvailableBounds(UScreens::FindScreenFor(whole));
    if (EmptyRect(&room)) room = MenuSurface::FallbackRoom(inWindow);
    const Rect* title = inFrom.barTitles && !inFrom.parentShown ? &(*inFrom.barTitles)[inFrom.barOpen] : nullptr;
    Rect wanted = whole;
    // A submenu that does not fit beside its item on the right opens on its left.
    if (inFrom.parentShown && wanted.right > room.right)
        OffsetRect(&wanted, inFrom.parentShown->left + 2 - wanted.right, 0);
    Rect shown = PlaceMenu(wanted, room, title);
    std::unique_ptr<MenuSurface> surface = std::make_unique<MenuSurface>(inWindow, shown);
    if (!surface->OwnWindow()) {
        // Drawn over its window: kept inside it.
        surface.reset();
        room = MenuSurface::FallbackRoom(inWindow);
        shown = PlaceMenu(wanted, room, title);
        surface = std::make_unique<MenuSurface>(inWindow, shown);
    }
    const SInt32 maxScroll = std::max<SInt32>(0, wholeHeight - (shown.bottom - shown.top));
    // A menu cut to its room keeps the wanted item where it was asked for.
    SInt32 scroll = std::clamp<SInt32>(shown.top - wanted.top, 0, maxScroll);
    auto wholeFrame = [&] { return Rect{shown.top - scroll, shown.left, shown.top - scroll + wholeHeight, shown.left + width}; };
    auto itemAt = [&](Point inPt) -> SInt16 {
        if (!Inside(inPt, shown)) return 0;
        if (scroll > 0 && inPt.v < shown.top + kMenuScrollArrowHeight) return 0;
        if (scroll < maxScroll && inPt.v >= shown.bottom - kMenuScrollArrowHeight) return 0;
        return ItemAt(inMenu, wholeFrame(), inPt);
    };

    SInt16 hilited = Choosable(inMenu, inPopUpItem) ? inPopUpItem : 0;
    auto show = [&] {
        surface->Show([&](const Rect& inFrame) {
            const SInt32 dv = inFrame.top - shown.top, dh = inFrame.left - shown.left;
            Rect all = wholeFrame();
            OffsetRect(&all, dh, dv);
            DrawMenu(inMenu, all, hilited);
            if (maxScroll == 0) return;
            const TextStyle style = UTextDrawing::ThemeStyle(kThemeSystemFont, kTextColor);
            auto arrow = [&](const Rect& inStrip, const char16_t* inGlyph) {
                RGBForeColor(&kMenuBack);
                PaintRect(&inStrip);
                UTextDrawing::DrawWithJustification(inGlyph, inStrip, teCenter, style);
            };
            if (scroll > 0)
                arrow(Rect{inFrame.top + 1, inFrame.left + 1, inFrame.top + kMenuScrollArrowHeight, inFrame.right - 1},
                      u"\u25B4");
            if (scroll < maxScroll)
                arrow(Rect{inFrame.bottom - kMenuScrollArrowHeight, inFrame.left + 1, inFrame.bottom - 1,
                           inFrame.right - 1},
                      u"\u25BE");
            RGBForeColor(&kMenuFrameColor);
            FrameRect(&inFrame);
        });
    };
    // Keeps a lit item in sight in a menu that scrolls.
    auto reveal = [&](SInt16 inItem) {
        if (maxScroll == 0 || inItem == 0) return;
        const SInt32 top = shown.top - scroll + ItemTop(inMenu, inItem);
        const SInt32 bottom = top + ItemHeight(*inMenu.GetItem(inItem));
        if (top < shown.top + kMenuScrollArrowHeight)
            scroll -= shown.top + kMenuScrollArrowHeight - top;
        else if (bottom > shown.bottom - kMenuScrollArrowHeight)
            scroll += bottom - (shown.bottom - kMenuScrollArrowHeight);
        scroll = std::clamp<SInt32>(scroll, 0, maxScroll);
    };
    reveal(hilited);
    sOpenMenu = &inMenu;
    sOpenBounds = shown;
    show();

    bool buttonDown = inButtonDown;
    bool reachedItem = false;
    SInt16 chosen = 0;
    SInt32 chosenInSub = 0;
    bool done = false;
    UInt32 litSince = TickCount();
    SInt16 subOpenedFor = 0;  // the item whose submenu was open: resting on it opens it no more
    Nested inner;
    inner.barTitles = inFrom.barTitles;
    inner.barOpen = inFrom.barOpen;
    inner.parentShown = &shown;
    inner.parentItemAt = itemAt;
    // A hierarchical item opens its menu beside this one; what is chosen there is the answer,
    // and a submenu left without a choice comes back here.
    auto openSub = [&](SInt16 inItem) {
        LMenu* sub = SubMenuOf(inMenu, inItem);
        if (!sub) return false;
        sub->UpdateCommandStatus();
        subOpenedFor = inItem;
        inner.parentItem = inItem;
        const LMenu* open = sOpenMenu;
        bool back = false;
        chosenInSub = Track(*sub, inWindow, Point{shown.top - scroll + ItemTop(inMenu, inItem) - 4, shown.right - 2},
                            0, false, outBarStep, inner, &back);
        sOpenMenu = open;
        sOpenBounds = shown;
        if (chosenInSub != 0 || (outBarStep && *outBarStep != 0)) done = true;
        return true;
    };
    // A menu opened by a press stays open when the button comes up where it went down: until
    // the mouse leaves that point, a release chooses nothing (an item the menu put under the
    // mouse, or the current item of a pop-up list, is not chosen by a click).
    // The press itself, not where the mouse is by the time the menu shows: it may have moved on.
    Point pressAt = GetDisplay().MouseLocation();
    if (Point press; inButtonDown && DisplayEventSource::GetLastPress(press)) pressAt = press;
    bool stillAtPress = inButtonDown;
    auto atPress = [&](Point where) {
        if (!stillAtPress) return false;
        if (std::abs(where.v - pressAt.v) <= 3 && std::abs(where.h - pressAt.h) <= 3) return true;
        stillAtPress = false;
        return false;
    };
    auto light = [&](SInt16 inItem) {
        if (inItem == hilited) return;
        hilited = inItem;
        litSince = TickCount();
        if (hilited != subOpenedFor) subOpenedFor = 0;
        show();
    };
    auto hiliteAt = [&](Point where) {
        if (atPress(where)) return;
        const SInt16 item = itemAt(where);
        const SInt16 lit = Choosable(inMenu, item) ? item : 0;
        if (lit) reachedItem = true;
        // Off the menu, the lit item stays lit while its submenu is open or the mouse is on
        // the way to it.
        if (lit == 0 && !Inside(where, shown) && hilited && SubMenuOf(inMenu, hilited)) return;
        light(lit);
    };
    // The mouse elsewhere on the menu bar moves to that menu; back on the menu this one opened
    // from, on another of its items, it closes this one.
    auto leaves = [&](Point where) {
        if (Inside(where, shown)) return false;
        if (inFrom.barTitles && outBarStep) {
            for (size_t i = 0; i < inFrom.barTitles->size(); ++i) {
                if (i != inFrom.barOpen && Inside(where, (*inFrom.barTitles)[i])) {
                    *outBarStep = SInt16(SInt32(i) - SInt32(inFrom.barOpen));
                    return true;
                }
            }
        }
        if (inFrom.parentShown && Inside(where, *inFrom.parentShown) && inFrom.parentItemAt(where) != inFrom.parentItem) {
            if (outBack) *outBack = true;
            return true;
        }
        return false;
    };
    // Each pass: the mouse on a scroll arrow moves the menu; resting on an item with a
    // submenu opens it.
    auto dwell = [&](Point where) {
        if (maxScroll > 0 && Inside(where, shown)) {
            const SInt32 before = scroll;
            if (where.v < shown.top + kMenuScrollArrowHeight) scroll = std::max<SInt32>(0, scroll - kScrollStep);
            if (where.v >= shown.bottom - kMenuScrollArrowHeight) scroll = std::min(maxScroll, scroll + kScrollStep);
            if (scroll != before) show();
        }
        if (hilited && hilited != subOpenedFor && TickCount() - litSince >= kSubmenuDelayTicks &&
            SubMenuOf(inMenu, hilited))
            openSub(hilited);
    };
    constexpr int kMaxQuietPasses = 36000;  // a source that never answers: ten minutes, then closed
    int quiet = 0;
    Point lastWhere = GetDisplay().MouseLocation();
    while (!done) {
        EventRecord e;
        const bool got = UEventLoop::NextEvent(e, 1);
        const Point where = e.where;
        if (!got) {
            if (++quiet > kMaxQuietPasses) break;
            if (buttonDown && (e.modifiers & btnState) == 0) {
                // The release went unseen: treat it as one where the mouse is.
                e.what = mouseUp;
            } else {
                // The mouse's moves: a menu opened by a key follows it only once it moves.
                const bool moved = !(where == lastWhere);
                lastWhere = where;
                if ((buttonDown || moved) && leaves(where)) break;
                if (buttonDown || moved) hiliteAt(where);
                dwell(where);
                continue;
            }
        }
        quiet = 0;
        switch (e.what) {
            case mouseDown:
                buttonDown = true;
                if (leaves(where)) {
                    // On the menu this one came from, or on another title: that handles the press.
                    if (outBack && *outBack) UEventLoop::PushBack(e);
                    done = true;
                } else if (inFrom.parentShown && Inside(where, *inFrom.parentShown) &&
                           inFrom.parentItemAt(where) == inFrom.parentItem) {
                    break;  // a click on the item that opened this menu keeps it open
                } else if (!Inside(where, shown)) {
                    done = true;  // a click outside closes the menu; the click is used up
                } else {
                    hiliteAt(where);
                }
                break;
            case mouseUp: {
                buttonDown = false;
                if (atPress(where)) break;
                if (title && Inside(where, *title)) break;  // a release on the title chooses nothing
                hiliteAt(where);
                const SInt16 item = itemAt(where);
                if (Choosable(inMenu, item) && SubMenuOf(inMenu, item)) {
                    openSub(item);
                } else if (Choosable(inMenu, item)) {
                    chosen = item;
                    done = true;
                } else if (reachedItem && !Inside(where, shown)) {
                    done = true;
                }
                // Released before reaching an item: the menu stays open for a click.
                break;
            }
            case keyDown:
            case autoKey: {
                const int key = int(e.message & charCodeMask);
                if (key == 0x1B) {
                    done = true;
                } else if (key == 0x1E || key == 0x1F) {
                    const SInt16 next = NextChoosable(
                        inMenu, hilited ? hilited : (key == 0x1E ? 1 : inMenu.CountItems()), key == 0x1E ? -1 : 1);
                    reveal(next);
                    if (next != hilited) {
                        light(next);
                        subOpenedFor = next;  // lit by a key: its submenu opens by Right or Return
                    } else {
                        show();
                    }
                } else if ((key == 0x0D || key == 0x03 || key == 0x1D) && hilited && SubMenuOf(inMenu, hilited)) {
                    openSub(hilited);
                } else if (key == 0x1C && inFrom.parentShown) {
                    done = true;  // left arrow in a submenu goes back
                } else if ((key == 0x1C || key == 0x1D) && outBarStep) {
                    // A menu of a menu bar: the arrow moves on to the neighbouring menu.
                    *outBarStep = key == 0x1C ? -1 : 1;
                    done = true;
                } else if ((key == 0x0D || key == 0x03) && hilited) {
                    chosen = hilited;
                    done = true;
                }
                break;
            }
            default: break;
        }
    }
    sOpenMenu = nullptr;
    sOpenBounds = Rect{};
    surface.reset();
    if (chosenInSub != 0) return chosenInSub;
    return chosen ? (SInt32(inMenu.GetMenuID()) << 16) | chosen : 0;
}
