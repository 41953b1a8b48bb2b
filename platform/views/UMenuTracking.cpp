#include "platform/views/UMenuTracking.h"

#include <algorithm>
#include <cstdlib>
#include <cmath>

#include "platform/display/Display.h"
#include "platform/graphics/GrafPort.h"
#include "platform/graphics/QuickDraw.h"
#include "platform/graphics/Theme.h"
#include "platform/text/UTF.h"
#include "platform/views/LMenu.h"
#include "platform/views/LWindow.h"
#include "platform/views/UEventLoop.h"
#include "platform/views/UTextDrawing.h"

const LMenu* UMenuTracking::sOpenMenu = nullptr;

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

int gMenuDepth = 0;  // menus open one inside another (a submenu is 2)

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
                                bool inButtonDown, SInt16* outBarStep) {
    if (outBarStep) *outBarStep = 0;
    if (inMenu.CountItems() == 0) return 0;
    // Kept inside the window: the menu is drawn over its content.
    Rect frame = MenuFrame(inMenu, inPortTopLeft);
    Rect bounds;
    inWindow.CalcPortFrameRect(bounds);
    const SInt32 width = frame.right - frame.left, height = frame.bottom - frame.top;
    if (frame.right > bounds.right) OffsetRect(&frame, bounds.right - frame.right, 0);
    if (frame.bottom > bounds.bottom) OffsetRect(&frame, 0, bounds.bottom - frame.bottom);
    if (frame.left < bounds.left) OffsetRect(&frame, bounds.left - frame.left, 0);
    if (frame.top < bounds.top) OffsetRect(&frame, 0, bounds.top - frame.top);
    frame.right = std::min(frame.right, frame.left + width);
    frame.bottom = std::min(frame.bottom, frame.top + height);

    inWindow.UpdatePort();
    GrafPort* port = inWindow.GetWindowPort();
    SInt16 hilited = inButtonDown ? 0 : (Choosable(inMenu, inPopUpItem) ? inPopUpItem : 0);
    auto show = [&] {
        StPortSaver saver;
        SetPort(port);
        port->SetOrigin(0, 0);
        port->clipRgn.SetRect(frame);
        DrawMenu(inMenu, frame, hilited);
        port->clipRgn.SetRect(Rect{-(1 << 29), -(1 << 29), 1 << 29, 1 << 29});
        GetDisplay().Present(inWindow.GetDisplayWindow(), Region(frame));
    };
    sOpenMenu = &inMenu;
    const int inDepth = ++gMenuDepth;
    show();

    bool buttonDown = inButtonDown;
    bool reachedItem = false;
    SInt16 chosen = 0;
    SInt32 chosenInSub = 0;
    bool done = false;
    // A hierarchical item opens its menu beside this one; what is chosen there is the answer,
    // and a submenu left without a choice comes back here.
    auto openSub = [&](SInt16 inItem) {
        LMenu* sub = SubMenuOf(inMenu, inItem);
        if (!sub) return false;
        sub->UpdateCommandStatus();
        const LMenu* open = sOpenMenu;
        chosenInSub = TrackMenu(*sub, inWindow, Point{frame.top + ItemTop(inMenu, inItem) - 4, frame.right - 2}, 0,
                                false, outBarStep);
        sOpenMenu = open;
        if (chosenInSub != 0 || (outBarStep && *outBarStep != 0)) {
            done = true;
        } else {
            inWindow.UpdatePort();
            show();
        }
        return true;
    };
    // A menu opened just below a press (a contextual menu) may have been moved over the press
    // point to stay inside the window: until the mouse leaves that point it chooses nothing,
    // so the release of a quick click leaves the menu open.
    const Point pressAt{inPortTopLeft.v - 1, inPortTopLeft.h};
    bool stillAtPress = inButtonDown && inPopUpItem == 0;
    auto atPress = [&](Point where) {
        if (!stillAtPress) return false;
        if (std::abs(where.v - pressAt.v) <= 2 && std::abs(where.h - pressAt.h) <= 2) return true;
        stillAtPress = false;
        return false;
    };
    auto hiliteAt = [&](Point where) {
        if (atPress(where)) return;
        const SInt16 item = ItemAt(inMenu, frame, where);
        const SInt16 lit = Choosable(inMenu, item) ? item : 0;
        if (lit) reachedItem = true;
        if (lit != hilited) {
            hilited = lit;
            show();
        }
    };
    constexpr int kMaxQuietPasses = 36000;  // a source that never answers: ten minutes, then closed
    int quiet = 0;
    while (!done) {
        EventRecord e;
        const bool got = UEventLoop::NextEvent(e, 1);
        Point where = e.where;
        inWindow.GlobalToPortPoint(where);
        if (!got) {
            if (++quiet > kMaxQuietPasses) break;
            if (buttonDown && (e.modifiers & btnState) == 0) {
                // The release went unseen: treat it as one where the mouse is.
                e.what = mouseUp;
            } else {
                if (buttonDown) hiliteAt(where);
                continue;
            }
        }
        quiet = 0;
        switch (e.what) {
            case mouseDown:
                buttonDown = true;
                if (ItemAt(inMenu, frame, where) == 0 && !(where.h >= frame.left && where.h < frame.right &&
                                                           where.v >= frame.top && where.v < frame.bottom)) {
                    done = true;  // a click outside closes the menu; the click is used up
                } else {
                    hiliteAt(where);
                }
                break;
            case mouseUp: {
                buttonDown = false;
                if (atPress(where)) break;
                hiliteAt(where);
                const SInt16 item = ItemAt(inMenu, frame, where);
                if (Choosable(inMenu, item) && SubMenuOf(inMenu, item)) {
                    openSub(item);
                } else if (Choosable(inMenu, item)) {
                    chosen = item;
                    done = true;
                } else if (reachedItem) {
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
                    if (next != hilited) {
                        hilited = next;
                        show();
                    }
                } else if ((key == 0x0D || key == 0x03 || key == 0x1D) && hilited && SubMenuOf(inMenu, hilited)) {
                    openSub(hilited);
                } else if (key == 0x1C && inDepth > 1) {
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
    inWindow.InvalPortRect(frame);
    inWindow.UpdatePort();
    --gMenuDepth;
    if (chosenInSub != 0) return chosenInSub;
    return chosen ? (SInt32(inMenu.GetMenuID()) << 16) | chosen : 0;
}
