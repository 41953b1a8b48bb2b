#pragma once

// The source window (window 145): one window of the program showing a page's source in its
// text view (pane 2, CSourceTextField) with scroll bars, opened once and reused. Its place and
// size are remembered as window kind 4.

#include <string>

#include "platform/framework/LListener.h"
#include "platform/views/LWindow.h"

class CSourceTextField;
class FSSpec;
class ScrollbarControl;

class CSourceWindow : public LWindow, public LListener {
public:
    static constexpr PaneIDT kWindowID = 145;

    explicit CSourceWindow(LCommander* inSuper);
    ~CSourceWindow() override;

    // The open source window, else a new one (shown, in front).
    static CSourceWindow* OpenOnce(LCommander* inSuper);

    void SetContent(const UniChar* inText, SInt32 inLength, SInt32 inLine, SInt32 inColumn);
    // The file's bytes decoded with the charset ("utf-8" when none is named); false when
    // nothing could be read or decoded.
    bool SetContent(const FSSpec& inFile, const char* inCharset, SInt32 inLine, SInt32 inColumn);
    CSourceTextField* GetTextField() const { return mField; }

    void ListenToMessage(MessageT inMessage, void* ioParam) override;

private:
    void AdjustScrollBars();

    CSourceTextField* mField = nullptr;  // a subpane
    ScrollbarControl* mVertical = nullptr;
    ScrollbarControl* mHorizontal = nullptr;
    std::u16string mText;  // the text the view shows was copied from this
};
