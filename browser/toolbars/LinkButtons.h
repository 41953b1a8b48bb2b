#pragma once

// The links toolbar of a browser window (bar 500): the navigation links the current page
// declares with link elements (home, contents, first, previous, next, last, up, index,
// search, help, copyright, author). Button 500 + k holds the links of kind k (1 to 12) and
// button 513 every link. A button with flags 0 offers its links as a menu, one with other
// flags opens its first link at once. The window empties and refills them whenever the
// current page or tab changes.

#include <string>
#include <vector>

#include "browser/toolbars/ToolbarButtons.h"

class StdLinkButton : public PrefsButton {
public:
    static constexpr PaneIDT kFirstButton = 501, kAllLinksButton = 513;
    static constexpr SInt16 kKinds = 12;

    StdLinkButton(PaneIDT inID, const Rect& inFrame, LView* inSuperView, UInt32 inFlags);
    // "flags" after the pane data.
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Appends a link: its menu text is a direction mark ("<" for a positive direction, ">" for
    // a negative one, a space for none) and the title or, without one, the address.
    void AddContent(const char* inURL, const std::u16string* inTitle, SInt8 inDirection);
    // Empties the button and disables it.
    void RemoveContent();
    size_t CountLinks() const { return mURLs.size(); }
    const std::u16string& GetLinkTitle(size_t inIndex) const { return mTitles[inIndex]; }
    const std::string& GetLinkURL(size_t inIndex) const { return mURLs[inIndex]; }

    // The first link's address as 'url ' and 'TEXT'.
    SInt16 GetButtonFlavorCount() override { return 2; }
    FlavorType GetButtonFlavorType(SInt16 inIndex) override;
    std::string GetButtonFlavorData(SInt16 inIndex) override;

    // The icon follows the chosen icon set.
    void RefreshIcon();

    void Click(SMouseDownEvent& inMouseDown) override;
    void MouseEnter(Point inPortPt, const EventRecord& inMacEvent) override;
    void MouseLeave() override;
    // A button that opens its first link shows the link cursor; one with a menu leaves the cursor.
    void AdjustMouseSelf(Point inPortPt, const EventRecord& inEvent, RgnHandle outMouseRgn) override;

protected:
    void FinishCreateSelf() override;

private:
    void OpenLink(const std::string& inURL, UInt16 inModifiers);

    std::vector<std::u16string> mTitles;
    std::vector<std::string> mURLs;
};

// The kind of link (1 to 12) of a rel or rev keyword's value id, 13 for any other keyword.
SInt16 StdLinkKind(SInt16 inRelation);

// Registers "LnBt".
void RegisterLinkButtons();
