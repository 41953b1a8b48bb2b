#pragma once

// The menu bar drawn at the top of a window: the titles of the current menu bar's menus.
// A click on a title opens that menu below it; the chosen item's command goes to the
// current target (after its command status says it is enabled). Class id "mbar".

#include "platform/views/LPane.h"

class LMenu;
class LMenuBar;
class ViewData;
class LCommander;

inline constexpr SInt32 kMenuBarHeight = 22;

class LMenuBarView : public LPane {
public:
    LMenuBarView(PaneIDT inID, const Rect& inFrame, LView* inSuperView);
    ~LMenuBarView() override;

    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // The menu whose title holds a local point; null when none.
    LMenu* MenuAt(Point inLocalPt, Rect* outTitleRect = nullptr) const;
    // Opens a menu as a click on its title would, with the button up (a key opened it).
    // Answers the command chosen and sent, or cmd_Nothing.
    CommandT OpenMenu(LMenu& inMenu, bool inButtonDown);
    // Sends a chosen command to the target when its status enables it; true when sent.
    static bool SendMenuCommand(CommandT inCommand);
    // Called before any menu of the bar opens, so that the program rebuilds the menus that
    // follow its state (a window list, say); null for none.
    using OpeningHook = void (*)(LMenuBar& ioBar);
    static void SetOpeningHook(OpeningHook inHook) { sOpeningHook = inHook; }
    // The same for a pop-up that shows menus of the bar as its submenus (a toolbar's overflow
    // menu shows the bookmark folders').
    static void PrepareMenus(LMenuBar& ioBar) {
        if (sOpeningHook) sOpeningHook(ioBar);
    }

private:
    static inline OpeningHook sOpeningHook = nullptr;

protected:
    void DrawSelf() override;
    void ClickSelf(const SMouseDownEvent& inMouseDown) override;
};
