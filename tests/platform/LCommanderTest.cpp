/*
 * Builds small trees of commanders that write their notifications into one shared log, then checks
 * the log to see who was told what and in which order. Commands, keys and status questions start
 * at one commander and climb through its supers until one of them answers. The target is a single
 * one shared by all commanders and outlives a test's objects, so every test has to end with it
 * switched to null, which Chain does in its destructor.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/framework/LAttachment.h"
#include "platform/framework/LCommander.h"

namespace {

// Logs every notification; obeys and enables only its own command.
class LoggingCommander : public LCommander {
public:
    LoggingCommander(std::string inName, LCommander* inSuper, std::vector<std::string>& ioLog,
                     CommandT inOwnCommand = 0)
        : LCommander(inSuper), mName(std::move(inName)), mLog(ioLog), mOwnCommand(inOwnCommand) {}

    bool ObeyCommand(CommandT inCommand, void* ioParam) override {
        // Zero means the commander has no command of its own, so the second check keeps a command
        // 0 from being obeyed by one built with the default.
        if (inCommand == mOwnCommand && mOwnCommand != 0) {
            mLog.push_back(mName + " obeys " + std::to_string(inCommand));
            return true;
        }
        return LCommander::ObeyCommand(inCommand, ioParam);
    }
    void FindCommandStatus(CommandT inCommand, bool& outEnabled, bool& outUsesMark, UInt16& outMark,
                           Str255 outName) override {
        if (inCommand == mOwnCommand && mOwnCommand != 0) {
            outEnabled = true;
            return;
        }
        LCommander::FindCommandStatus(inCommand, outEnabled, outUsesMark, outMark, outName);
    }
    bool HandleKeyPress(const EventRecord& inEvent) override {
        // The first letter of the name is the key a commander takes: 'w' sent to field1 passes it
        // by and stops at window1.
        if (char(inEvent.message & charCodeMask) == mName[0]) {
            mLog.push_back(mName + " takes key");
            return true;
        }
        return LCommander::HandleKeyPress(inEvent);
    }

    bool mRefuseToLeave = false;

protected:
    bool AllowDontBeTarget(LCommander*) override { return !mRefuseToLeave; }
    void BeTarget() override { mLog.push_back(mName + " target"); }
    void DontBeTarget() override { mLog.push_back(mName + " not target"); }
    void PutOnDuty(LCommander*) override { mLog.push_back(mName + " on"); }
    void TakeOffDuty() override { mLog.push_back(mName + " off"); }

private:
    std::string mName;
    std::vector<std::string>& mLog;
    CommandT mOwnCommand;
};

// Logs the one message it is made for, 42. The false given to the base keeps the host from acting
// on that message afterwards.
class CommandSwallower : public LAttachment {
public:
    explicit CommandSwallower(std::vector<std::string>& ioLog) : LAttachment(42, false), mLog(ioLog) {}

protected:
    void ExecuteSelf(MessageT inMessage, void*) override { mLog.push_back("attachment " + std::to_string(inMessage)); }

private:
    std::vector<std::string>& mLog;
};

// Two branches under one app: field1 in window1 and field2 in window2. The order of the members
// matters: the log comes first because every commander holds a reference to it, and each super
// comes before its subs, so destruction runs from the fields up and the log goes last. The
// destructor body runs before any member is destroyed, so the target is dropped while all of them
// still exist.
struct Chain {
    std::vector<std::string> log;
    LoggingCommander app{"app", nullptr, log, 1};
    LoggingCommander window1{"window1", &app, log, 2};
    LoggingCommander field1{"field1", &window1, log};
    LoggingCommander window2{"window2", &app, log};
    LoggingCommander field2{"field2", &window2, log};
    ~Chain() { LCommander::SwitchTarget(nullptr); }
};

}  // namespace

TEST(LCommander, SwitchingTargetMovesDutyBelowTheSharedCommander) {
    Chain c;
    ASSERT_TRUE(LCommander::SwitchTarget(&c.field1));
    EXPECT_EQ(c.log, (std::vector<std::string>{"app on", "window1 on", "field1 on", "field1 target"}));
    c.log.clear();
    ASSERT_TRUE(LCommander::SwitchTarget(&c.field2));
    // Duty is given up from the bottom and taken from the top. The app is above both fields, so it
    // stays on duty and logs nothing.
    EXPECT_EQ(c.log, (std::vector<std::string>{"field1 not target", "field1 off", "window1 off", "window2 on",
                                               "field2 on", "field2 target"}));
    EXPECT_TRUE(c.app.IsOnDuty());
    EXPECT_FALSE(c.window1.IsOnDuty());
    EXPECT_TRUE(c.field2.IsTarget());

    // The focus comes back to the field that had it when its window is brought back.
    c.window1.RestoreTarget();
    EXPECT_EQ(LCommander::GetTarget(), &c.field1);

    // A target that refuses to leave keeps the focus.
    c.field1.mRefuseToLeave = true;
    c.log.clear();
    EXPECT_FALSE(LCommander::SwitchTarget(&c.field2));
    // The target is asked before anyone is notified, so a refused switch leaves no trace in the
    // log.
    EXPECT_TRUE(c.log.empty());
    EXPECT_EQ(LCommander::GetTarget(), &c.field1);
    c.field1.mRefuseToLeave = false;
}

TEST(LCommander, CommandsKeysAndStatusTravelUpTheChain) {
    Chain c;
    LCommander::SwitchTarget(&c.field1);
    c.log.clear();
    // field1 has no command of its own: 2 climbs one level to window1, 1 climbs two levels to the
    // app, and 99 runs off the top and comes back as false.
    EXPECT_TRUE(LCommander::GetTarget()->ProcessCommand(2));
    EXPECT_TRUE(LCommander::GetTarget()->ProcessCommand(1));
    EXPECT_FALSE(LCommander::GetTarget()->ProcessCommand(99));
    EXPECT_EQ(c.log, (std::vector<std::string>{"window1 obeys 2", "app obeys 1"}));

    bool enabled = true, usesMark = false;
    UInt16 mark = 0;
    Str255 name = {0};
    c.field1.ProcessCommandStatus(2, enabled, usesMark, mark, name);
    EXPECT_TRUE(enabled);
    c.field2.ProcessCommandStatus(2, enabled, usesMark, mark, name);  // window1 is not above field2
    // enabled was still true from the call before, so the false was written by this one.
    EXPECT_FALSE(enabled);

    c.log.clear();
    EventRecord key;
    key.what = keyDown;
    key.message = 'w';
    EXPECT_TRUE(c.field1.ProcessKeyPress(key));
    key.message = 'z';
    EXPECT_FALSE(c.field1.ProcessKeyPress(key));
    EXPECT_EQ(c.log, (std::vector<std::string>{"window1 takes key"}));
}

TEST(LCommander, AttachmentsRunFirstAndCanStopTheHost) {
    Chain c;
    c.app.AddAttachment(new CommandSwallower(c.log));  // owned by the app from here
    // No commander obeys 42, yet the result is true: the command climbs from field1 to the app,
    // where the attachment counts as having handled it.
    EXPECT_TRUE(c.field1.ProcessCommand(42));
    EXPECT_TRUE(c.app.ProcessCommand(1));  // not the attachment's message: the host obeys
    EXPECT_EQ(c.log, (std::vector<std::string>{"attachment 42", "app obeys 1"}));
}

TEST(LCommander, DeletingTheTargetHandsTheFocusUp) {
    std::vector<std::string> log;
    LoggingCommander app("app", nullptr, log);
    auto* window = new LoggingCommander("window", &app, log);
    LoggingCommander field("field", window, log);
    LCommander::SwitchTarget(&field);
    // The window goes first although field is still below it. The target is field, which survives
    // but loses its super, so the focus passes to the app, the nearest commander left above.
    delete window;
    EXPECT_EQ(LCommander::GetTarget(), &app);
    EXPECT_EQ(field.GetSuperCommander(), nullptr);
    EXPECT_TRUE(app.GetSubCommanders().empty());
    // The app and the log are locals, so the target must let go of them before they are destroyed.
    LCommander::SwitchTarget(nullptr);
}
