#pragma once

// The web search box of a browser window's navigation toolbar (class id "Srch"): the user
// types a query and Return opens the selected engine's results (Preferences::sSearchEngine of
// the shared engine list, INSearchList.h). An empty field shows the engine's name in grey.
// Keys the window handles (Control keys, Home, End, Page Up and Down, Command-[ and ], tab
// switching) go to the window as message 40050; pasted text loses its line ends, tabs and
// surplus spaces. It is also the base of the location field.
//
// Made from view data ("rightButton", "leftButton", "topEdge", "bottomEdge": the ids of the
// companion panes that frame the box, 0 for none) or in code from a frame and a commander.

#include <string>

#include "browser/fields/CEditField.h"

class CURL;

class SearchField : public CEditField {
public:
    static constexpr SInt32 kMaxChars = 32000;

    SearchField(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Runs the search with the field's text; WindowTools::kCurrentModifiers reads the keys
    // held now. The field is empty afterwards, whether or not a request was built.
    virtual void Start(UInt16 inModifiers);

    // Engine inEngine's request for the query (INSearchList::GetSearchURL).
    static bool GetSearchURL(UInt16 inEngine, CURL& outURL, std::u16string_view inQuery);
    // The selected engine, pulled back to the last one when engines were removed (0: none).
    static UInt16 SelectedEngine();
    // Records a searched text: an equal earlier entry goes, the oldest ones go beyond ten.
    static void RecordKeyword(const std::u16string& inText);
    // The paste filter: characters above 32 stay, a space only between two of them.
    static std::u16string FilterPastedText(std::u16string_view inText);

    // True when the first browser window around the field has 2 or more tabs.
    bool HasTabs() const;
    // Copies the other field's text and selection (the toolbars are being rebuilt).
    void CopyContent(LEditField& inOther);
    // The whole search box: from the left button to the right button when both exist.
    void GetFrame(Rect& outFrame);
    void RefreshFrame();
    void SetCompanions(PaneIDT inRight, PaneIDT inLeft, PaneIDT inTop, PaneIDT inBottom);

    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    bool ObeyCommand(CommandT inCommand, void* ioParam = nullptr) override;

protected:
    void DrawSelf() override;
    void DrawFocusRing();
    void BeTarget() override;
    void DontBeTarget() override;
    void UserChangedText() override;
    // Sends a copy of the key to the window; true when the window used it.
    bool SendKeyToWindow(const EventRecord& inKeyEvent);

    PaneIDT mRightButton = 0, mLeftButton = 0, mTopEdge = 0, mBottomEdge = 0;
};
