#pragma once

// The mail window (window 153, class "EmlW", placed as window kind 5): a plain-text message
// with To, Cc, Bcc, Subject and a body, sent over SMTP to the user's mail server on a thread
// of its own while the status line under the fields tells how far it got. The program opens
// it for mailto: URLs it handles itself; the URL fills the fields.
//
// The send button sends, and stops a send under way. A send that ends well closes the
// window; one that failed leaves it open with the failure in the status line, to try again.

#include <string>
#include <utility>
#include <vector>

#include "platform/framework/LListener.h"
#include "platform/framework/LPeriodical.h"
#include "platform/views/LEditField.h"
#include "platform/views/LWindow.h"

class CURL;
class ViewData;

inline constexpr SInt16 kMailWindowID = 153;
inline constexpr UInt8 kMailWindowKind = 5;

// The body ("EmlT"): a text field of several lines, where Return starts a new line.
class CMailTextField : public LEditField {
public:
    CMailTextField(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper);
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    bool HandleKeyPress(const EventRecord& inKeyEvent) override;
    // The tab-selection command makes the field the target without selecting its text.
    bool ObeyCommand(CommandT inCommand, void* ioParam = nullptr) override;
    // Inserts the text at the start and puts the insertion point there.
    void InsertAtStart(const std::u16string& inText);
};

class CEmailWindow : public LWindow, public LListener, public LPeriodical {
public:
    static constexpr PaneIDT kSendButton = 1, kToField = 2, kSubjectField = 3, kBodyField = 5, kCcField = 6,
                             kStatusCaption = 7, kBccField = 8;
    static constexpr MessageT msg_Send = 1;
    static constexpr MessageT msg_SendEnded = 202;
    static constexpr CommandT cmd_TabSelect = 201;

    using LWindow::LWindow;
    ~CEmailWindow() override;
    static LPane* Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander);

    // Opens a new mail window filled from a mailto: URL; null when it cannot be made.
    static CEmailWindow* SendMailTo(CURL& inURL);
    void SetAddress(CURL& inURL);
    void SetSubject(const std::string& inSubject);
    // Inserts the text (none: nothing) at the start of the body.
    void SetBody(const char* inText);
    // Builds the message from the fields and starts sending it.
    void Send();

    // The send button, and the send thread's progress, which is taken up on the main thread.
    void ListenToMessage(MessageT inMessage, void* ioParam) override;
    void SpendTime(const EventRecord& inMacEvent) override;

    bool IsSending() const { return mThread != nullptr; }
    bool HasError() const { return mError; }
    std::string GetStatusText() const;

protected:
    void FinishCreateSelf() override;

private:
    class SendThread;
    void SetStatus(SInt16 inItem, const std::string& inName = std::string());
    void SendEnded();
    void Progress(MessageT inMessage, long inValue);

    SendThread* mThread = nullptr;
    bool mThreadEnded = false;                         // the thread said its last word and is gone
    std::vector<std::pair<MessageT, long>> mProgress;  // heard on the send thread, not yet shown
    std::string mSendTitle;
    std::string mServer;
    bool mError = false;
};

void RegisterMailWindowClasses();
