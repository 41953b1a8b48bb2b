#pragma once

// Commanders form a chain from the target (the object that has the keyboard focus, such as
// a text field) up through its window to the application at the top. Keys, menu commands
// and command-status queries go to the target first and travel up the chain until some
// commander handles them. The target and every commander above it are "on duty".
//
// A commander that goes off duty remembers which of its subcommanders was on duty (its
// latent sub), so RestoreTarget can put the focus back where it was (a window that comes
// to the front again).
//
// Commanders do not own each other: a commander that is deleted lets go of its
// subcommanders (they are left without a supercommander) and hands the target to its own
// supercommander first when it was on duty.

#include <string_view>
#include <vector>

#include "platform/framework/LAttachable.h"
#include "platform/toolbox/Events.h"

// Command numbers every commander may meet.
inline constexpr CommandT cmd_Nothing = 0;
inline constexpr CommandT cmd_About = 1;
inline constexpr CommandT cmd_Undo = 11;
inline constexpr CommandT cmd_Cut = 12;
inline constexpr CommandT cmd_Copy = 13;
inline constexpr CommandT cmd_Paste = 14;
inline constexpr CommandT cmd_Clear = 15;
inline constexpr CommandT cmd_SelectAll = 16;
inline constexpr CommandT cmd_Redo = 17;

class LCommander : public LAttachable {
public:
    LCommander();
    explicit LCommander(LCommander* inSuper);
    ~LCommander() override;

    LCommander* GetSuperCommander() const { return mSuperCommander; }
    virtual void SetSuperCommander(LCommander* inSuper);
    const std::vector<LCommander*>& GetSubCommanders() const { return mSubCommanders; }

    bool IsOnDuty() const { return mOnDuty; }
    bool IsTarget() const { return sTarget == this; }

    // Commands: attachments first (under the command's number), then ObeyCommand. Answers
    // whether some commander handled it.
    bool ProcessCommand(CommandT inCommand, void* ioParam = nullptr);
    // The default passes the command up; the top commander answers false.
    virtual bool ObeyCommand(CommandT inCommand, void* ioParam = nullptr);

    // Menu item state: attachments first (msg_CommandStatus), then FindCommandStatus.
    void ProcessCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark, Str255 outName);
    // The default asks the supercommander; at the top every command is disabled.
    virtual void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                                   Str255 outName);

    // Keys: attachments first (msg_KeyPress), then HandleKeyPress; the default passes the
    // key up, and the top commander does not take it.
    bool ProcessKeyPress(const EventRecord& inKeyEvent);
    // The input method's text being composed (UTF-16, the caret inCursor code units into
    // it; empty when the composition ends). The default passes it up; the top commander
    // answers false. Committed text comes afterwards as key presses.
    virtual bool HandleInputArea(std::u16string_view inComposition, SInt32 inCursor);
    virtual bool HandleKeyPress(const EventRecord& inKeyEvent);

    // Makes inNewTarget the target: the old chain goes off duty below the commander both
    // chains share, the new one comes on duty. Answers false, changing nothing, when the
    // current target or the new one refuses.
    static bool SwitchTarget(LCommander* inNewTarget);
    static LCommander* GetTarget() { return sTarget; }
    // Makes the remembered chain below this commander the target again (this one when
    // nothing is remembered).
    void RestoreTarget();
    LCommander* GetLatentSub() const { return mLatentSub; }
    void SetLatentSub(LCommander* inSub);

    // The commander at the top of every chain (the application).
    static LCommander* GetTopCommander() { return sTopCommander; }
    static void SetTopCommander(LCommander* inCommander);
    static LCommander* GetDefaultCommander() { return sDefaultCommander; }
    static void SetDefaultCommander(LCommander* inCommander) { sDefaultCommander = inCommander; }
    // Menu state must be recomputed at the next chance.
    static void SetUpdateCommandStatus(bool inUpdate) { sUpdateCommandStatus = inUpdate; }
    static bool GetUpdateCommandStatus() { return sUpdateCommandStatus; }

    static LCommander* sTopCommander;
    static LCommander* sDefaultCommander;
    static bool sUpdateCommandStatus;

protected:
    // Refusals: the current target may keep the focus, a commander may refuse to take it.
    virtual bool AllowDontBeTarget(LCommander* inNewTarget);
    virtual bool AllowBeTarget(LCommander* inNewTarget);
    // Notifications, called after the change: becoming and ceasing to be the target, and
    // coming on and off duty (the target included).
    virtual void BeTarget();
    virtual void DontBeTarget();
    virtual void PutOnDuty(LCommander* inNewTarget);
    virtual void TakeOffDuty();

private:
    void AddSubCommander(LCommander* inSub);
    void RemoveSubCommander(LCommander* inSub);

    static LCommander* sTarget;

    LCommander* mSuperCommander = nullptr;    // not owned
    std::vector<LCommander*> mSubCommanders;  // not owned
    LCommander* mLatentSub = nullptr;         // not owned; one of mSubCommanders
    bool mOnDuty = false;
};
