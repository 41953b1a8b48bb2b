#pragma once

// The certificate viewer (window 232, class "CrtW", remembered as window kind 97): the chain of
// the secure page in front, as its connection delivered it: the cipher, then for every
// certificate its subject, its issuer and its details (validity, version, signature, serial
// number, fingerprint), each certificate in a band of its own. The view ("CrtI", pane 2) also
// shows a single certificate of the root manager in its sheet, without the connection part.
//
// The texts are those of the chain message: text 1 is a heading (the cipher, or the manager's
// trust marker), then sixteen per certificate: the subject's country and state, locality,
// common name, organisation and unit, the issuer's five, version, signature, SHA-1
// fingerprint, serial number, start and end of validity. Labels come from string list 170.

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/LListener.h"
#include "platform/views/LView.h"
#include "platform/views/LWindow.h"

class ScrollbarControl;
class StringList;
class ViewData;

inline constexpr SInt16 kCertsWindowID = 232;
inline constexpr UInt8 kCertsWindowKind = 97;
inline constexpr SInt16 kCertsLabelStrings = 170;

// One thing the view draws, in view coordinates before scrolling.
struct CertsDrawItem {
    enum Kind { kBand, kRule, kHeading, kLabel, kValue };
    Kind kind;
    Rect box;           // the band, the rule's line, or the text's box
    std::string text;   // a heading's or label's text, a value line
    bool blue = false;  // a band's colour
};

class CCertsView : public LView {
public:
    CCertsView(PaneIDT inID, const Rect& inFrame, LView* inSuperView);
    ~CCertsView() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // The texts and their certificate count: chain mode shows the connection part and a band
    // per certificate; single mode one certificate of the manager.
    void SetContent(SInt32 inCount, const StringList& inTexts, bool inSingle);
    SInt32 CountCertificates() const { return mCount; }

    // What the view draws at a width, and the height it needs (the last line plus 16).
    std::vector<CertsDrawItem> Layout(SInt32 inWidth, SInt32& outHeight) const;
    // Scrolls the content so that this many pixels are above the top (kept within the content).
    void SetScrollTop(SInt32 inTop);
    SInt32 GetScrollTop() const { return mScrollTop; }

    bool WheelMoved(Point inPortPt, SInt32 inDeltaH, SInt32 inDeltaV) override;

protected:
    void DrawSelf() override;

private:
    // One text line or heading; the y below it.
    SInt32 AddLine(std::vector<CertsDrawItem>& ioItems, SInt32 inY, SInt16 inLabel, const std::string& inText,
                   SInt32 inLabelWidth, SInt32 inIndent, bool inSeveralLines, SInt32 inWidth) const;
    std::string Text(SInt32 inIndex) const;

    std::unique_ptr<StringList> mTexts;
    SInt32 mCount = 0;
    bool mSingle = false;
    SInt32 mScrollTop = 0;
};

class CCertsWindow : public LWindow, public LListener {
public:
    using LWindow::LWindow;
    ~CCertsWindow() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);
    // The viewer with a chain (opened once, brought to the front).
    static CCertsWindow* Open(SInt32 inCount, const StringList& inTexts);

    void SetContent(SInt32 inCount, const StringList& inTexts);
    CCertsView* GetView() const;
    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    // The wheel scrolled the view: the bar follows.
    void ViewScrolled();
    void DoSetBounds(const Rect& inBounds) override;

protected:
    void FinishCreateSelf() override;

private:
    // The scroll bar follows the view's content and size.
    void AdjustScrollBar();

    ScrollbarControl* mScrollBar = nullptr;  // a sub-pane: the window deletes it
};

// Registers "CrtW" and "CrtI" and lets pages open the viewer.
void RegisterCertsWindowClasses();
