#pragma once

// The application object: the top commander, and the event loop. Each pass asks the event
// source for an event, waiting at most the sleep time (in ticks) the application has set;
// an event is dispatched, and a pass without one gives the idlers time; the repeaters get
// time on every pass. The loop runs until DoQuit.
//
// Keys go to the target commander (the top commander when nothing is the target), except
// those the menu bar knows as command keys, which become that command. Other
// events go to DispatchOtherEvent, which the window layer overrides.

#include <atomic>
#include <deque>

#include "platform/framework/LCommander.h"

class EventSource;

enum EProgramState {
    programState_StartingUp = 0,
    programState_ProcessingEvents = 1,
    programState_Quitting = 2,
};

class LApplication : public LCommander {
public:
    explicit LApplication(EventSource& inEventSource);
    ~LApplication() override;

    // Initialize, StartUp, then the loop until quitting.
    virtual void Run();
    // One pass of the loop.
    virtual void ProcessNextEvent();
    virtual void DispatchEvent(const EventRecord& inEvent);
    virtual void UseIdleTime(const EventRecord& inNullEvent);

    // The loop ends after the current pass. AttemptQuit may refuse.
    virtual bool AttemptQuit(SInt32 inSaveOption);
    virtual void DoQuit(SInt32 inSaveOption = 0);
    // A run that must end (tool runs with a quit time): the loop ends after the current pass
    // without asking, and from now on nothing may hold it: modal loops end with their cancel
    // answer and running scripts are stopped (IsEnding).
    void QuitWithoutAsking();
    // The tick at which the run is to end (0: none). From then on IsEnding holds, also while
    // the loop itself cannot run (a script that never returns, a modal loop).
    void SetEndTick(UInt32 inTick) { mEndTick = inTick; }
    bool IsEnding() const;

    void SetSleepTime(UInt32 inTicks) { mSleepTime = inTicks; }
    UInt32 GetSleepTime() const { return mSleepTime; }
    EProgramState GetState() const { return mState; }

    EventSource& GetEventSource() const { return *mEventSource; }
    // The next event: one put back first, else the source's.
    bool GetNextEvent(UInt32 inSleepTicks, EventRecord& outEvent);
    // An event a nested loop looked at and leaves for whoever reads next (oldest first).
    void PushBackEvent(const EventRecord& inEvent);
    // The application whose loop runs (nested loops of menus, dialogs and mouse tracking
    // read its event source); null when there is none.
    static LApplication* GetApplication() { return sApplication; }
    // The menu bar's lookup of command keys (platform/views/LMenuBar.h installs it): the
    // command of a key event, or cmd_Nothing.
    using MenuKeyFinder = CommandT (*)(const EventRecord& inKeyEvent);
    static void SetMenuKeyFinder(MenuKeyFinder inFinder) { sMenuKeyFinder = inFinder; }
    void SetEventSource(EventSource& inEventSource) { mEventSource = &inEventSource; }

    // The mouse wheel's speed, as the settings choose it: 0 is normal, and each step up or down
    // scrolls one line (16 pixels) a notch more or less, never less than one line.
    static SInt16 sMouseWheelSpeed;
    // The pixels one notch of the wheel scrolls at the current speed.
    static SInt32 GetWheelStepPixels();

protected:
    virtual void Initialize();
    virtual void StartUp();
    // Events other than keys: mouse, update, activate, high-level events.
    virtual void DispatchOtherEvent(const EventRecord& inEvent);
    // An exception that reached the loop: reported, and the loop goes on.
    virtual void ReportLoopException(ExceptionCode inCode);

    EProgramState mState = programState_StartingUp;

private:
    static LApplication* sApplication;
    static MenuKeyFinder sMenuKeyFinder;

    EventSource* mEventSource;  // not owned: the backend outlives the loop
    std::deque<EventRecord> mPushedBack;
    UInt32 mSleepTime = 6;
    // Read by scripts' stop checks on other threads too.
    std::atomic<UInt32> mEndTick{0};
    std::atomic<bool> mEnding{false};
};
