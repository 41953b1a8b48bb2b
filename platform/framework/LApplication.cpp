/*
 * Runs the event loop: each pass takes one event, put back or from the source, offers it to the
 * attachments and dispatches it, or gives the idlers time when none came. Quitting only changes
 * mState, which Run tests between passes, so a pass under way is finished first. The end tick and
 * the ending flag are atomic because other threads ask IsEnding.
 */
#include "platform/framework/LApplication.h"

#include <algorithm>
#include <exception>
#include <string>

#include "platform/framework/EventSource.h"
#include "platform/framework/LAttachment.h"
#include "platform/framework/LException.h"
#include "platform/framework/LPeriodical.h"
#include "platform/toolbox/Clock.h"
#include "platform/toolbox/DebugOutput.h"

LApplication* LApplication::sApplication = nullptr;
LApplication::MenuKeyFinder LApplication::sMenuKeyFinder = nullptr;
SInt16 LApplication::sMouseWheelSpeed = 0;

SInt32 LApplication::GetWheelStepPixels() {
    constexpr SInt32 kLine = 16, kNormalLines = 3;
    // Speed 0 gives 16 * 3 = 48 pixels and 2 gives 80; -2 gives 16, and so does anything lower.
    return kLine * std::max<SInt32>(1, kNormalLines + sMouseWheelSpeed);
}

LApplication::LApplication(EventSource& inEventSource) : LCommander(nullptr), mEventSource(&inEventSource) {
    sApplication = this;
    SetTopCommander(this);
    SetDefaultCommander(this);
}

LApplication::~LApplication() {
    // A newer application may have registered itself since; its pointer must stay.
    if (sApplication == this) sApplication = nullptr;
}

void LApplication::Run() {
    Initialize();
    StartUp();
    // StartUp may already have quit; setting the state unconditionally would undo that and start
    // the loop.
    if (mState == programState_StartingUp) mState = programState_ProcessingEvents;
    while (mState != programState_Quitting) {
        try {
            ProcessNextEvent();
        } catch (const LException& e) {
            ReportLoopException(e.GetErrorCode());
        }
    }
}

void LApplication::ProcessNextEvent() {
    EventRecord event;
    const bool gotEvent = GetNextEvent(mSleepTime, event);
    if (gotEvent) {
        // An attachment that answers false keeps the event from being dispatched; the repeaters
        // still get their time.
        if (ExecuteAttachments(msg_Event, &event)) DispatchEvent(event);
    } else {
        UseIdleTime(event);
    }
    LPeriodical::DevoteTimeToRepeaters(event);
}

bool LApplication::GetNextEvent(UInt32 inSleepTicks, EventRecord& outEvent) {
    // Events put back come first and without waiting, in the order they were put back.
    if (!mPushedBack.empty()) {
        outEvent = mPushedBack.front();
        mPushedBack.pop_front();
        return true;
    }
    return mEventSource->WaitNextEvent(inSleepTicks, outEvent);
}

void LApplication::PushBackEvent(const EventRecord& inEvent) { mPushedBack.push_back(inEvent); }

void LApplication::DispatchEvent(const EventRecord& inEvent) {
    switch (inEvent.what) {
        case keyDown:
        case autoKey: {
            LCommander* target = GetTarget() != nullptr ? GetTarget() : sTopCommander;
            if (target == nullptr) break;
            if ((inEvent.modifiers & cmdKey) != 0 && sMenuKeyFinder != nullptr) {
                const CommandT command = sMenuKeyFinder(inEvent);
                // Once the key maps to a command it is used up, enabled or not, and never reaches
                // the target as typing.
                if (command != cmd_Nothing) {
                    // A disabled item's key does nothing, as its item cannot be chosen.
                    bool enabled = false, usesMark = false;
                    UInt16 mark = 0;
                    Str255 name = {0};
                    target->ProcessCommandStatus(command, enabled, usesMark, mark, name);
                    if (enabled) target->ProcessCommand(command, nullptr);
                    break;
                }
            }
            target->ProcessKeyPress(inEvent);
            break;
        }
        default: DispatchOtherEvent(inEvent); break;
    }
}

void LApplication::DispatchOtherEvent(const EventRecord&) {}

void LApplication::UseIdleTime(const EventRecord& inNullEvent) { LPeriodical::DevoteTimeToIdlers(inNullEvent); }

bool LApplication::AttemptQuit(SInt32) { return true; }

void LApplication::DoQuit(SInt32 inSaveOption) {
    // A refused AttemptQuit leaves the state alone, so the loop simply goes on.
    if (AttemptQuit(inSaveOption)) mState = programState_Quitting;
}

void LApplication::QuitWithoutAsking() {
    mEnding = true;
    mState = programState_Quitting;
}

bool LApplication::IsEnding() const {
    // Read once, so both tests see the same value if another thread sets it meanwhile. With 600,
    // IsEnding is false at tick 599 and true from 600 on.
    const UInt32 end = mEndTick;
    return mEnding || (end != 0 && TickCount() >= end);
}

void LApplication::Initialize() {}

void LApplication::StartUp() {}

void LApplication::ReportLoopException(ExceptionCode inCode) {
    DebugMessage(("The event loop caught platform error " + std::to_string(inCode) + "\n").c_str());
}
