#pragma once

// Help tags: an ABalloon attached to a pane holds the pane's explanations (from a string list
// by item, or texts given in code) for its four states (on or off, enabled or disabled). One
// watcher, ABalloonHelper, follows the mouse for all of them: when the mouse rests over a
// pane with a tag for the delay, the innermost such pane's tag shows; any event other than
// an idle or update pass takes it down. Listeners of an attachment may veto its tag, move it
// off the default side or halve the delay.

#include <memory>
#include <string>
#include <vector>

#include "platform/framework/LAttachment.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Events.h"

class LPane;

enum : MessageT {
    msg_BalloonWillShow = MessageT(0xaba11001),  // BalloonShowRecord*
    msg_BalloonsHidden = MessageT(0xaba11002),   // none
    msg_BalloonDelay = MessageT(0xaba11003),     // SInt32* (set to 1: half the delay)
};

// What listeners hear before a tag shows: they may clear either flag.
struct BalloonShowRecord {
    UInt8 show = 1;
    UInt8 defaultSide = 1;
    Rect frame{};  // the pane's frame, global coordinates
};

class ABalloon : public LAttachment, public LBroadcaster {
public:
    // Items of a string list (0: none), in the order off-disabled, off-enabled, on-disabled,
    // on-enabled.
    ABalloon(SInt16 inListID, SInt16 inOffDisabled, SInt16 inOffEnabled, SInt16 inOnDisabled, SInt16 inOnEnabled);
    // Texts, same order; an empty text shows no tag.
    ABalloon(const std::string& inOffDisabled, const std::string& inOffEnabled, const std::string& inOnDisabled,
             const std::string& inOnEnabled);
    ~ABalloon() override;

    // Takes the tag and the tab preview down; the window calls it on a click in its content.
    static void HideBalloons();

    SInt16 ComputeStringIndex(const LPane& inPane) const;
    std::string ComputeString(const LPane& inPane) const;
    static Point ComputeTip(const Rect& inRect);
    // Shows the tag of the owner pane, when its listeners let it.
    virtual void DoBalloon();
    virtual void ShowBalloon(SInt16 inIndex, const Rect& inGlobal);
    virtual void ShowBalloon(const std::string& inText, const Rect& inGlobal);

    LPane* GetOwnerPane() const;
    bool IsDefaultSide() const { return mDefaultSide; }

protected:
    void ExecuteSelf(MessageT, void*) override {}

private:
    void Register();

    SInt16 mListID = 0;
    SInt16 mIndexes[4] = {};  // off-disabled, off-enabled, on-disabled, on-enabled
    bool mDefaultSide = true;
    std::string mTexts[4];
};

class ABalloonHelper : public LPeriodical {
public:
    static void CreateABalloonHelper();
    static ABalloonHelper* sTheHelper;
    static std::vector<ABalloon*>* sBalloonAttachments;

    // The watcher step, on every event and idle pass.
    void SpendTime(const EventRecord& inMacEvent) override;
    // The attachment whose pane is innermost at a global point, or null.
    static ABalloon* FindCandidate(Point inGlobal);
    // When the pending tag is due (ticks; 0: none).
    static UInt32 GetTimeout();

private:
    ABalloonHelper();
};
