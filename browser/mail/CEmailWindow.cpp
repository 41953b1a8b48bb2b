/*
 * Turns the fields of a mail window into a message and sends it on a second thread, while the
 * window shows the progress. Send builds the message and starts a SendThread; what that thread and
 * its connection broadcast arrives in ListenToMessage, waits in mProgress, and is shown by
 * Progress when SpendTime next runs. The end message leads to SendEnded, which lets the thread go
 * and gives the button its first title back. mThread decides whether the button starts or stops a
 * send, and mError whether the window stays open afterwards.
 */
#include "browser/mail/CEmailWindow.h"

#include <fstream>
#include <sstream>

#include "browser/dialogs/Dialog.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "foundation/OnlineTools.h"
#include "foundation/settings/Preferences.h"
#include "net/mail/LMailMessage.h"
#include "net/mail/LSMTPConnection.h"
#include "net/mail/MailTo.h"
#include "net/url/CURL.h"
#include "platform/framework/LBroadcaster.h"
#include "platform/framework/LException.h"
#include "platform/framework/LThread.h"
#include "platform/text/TXNObject.h"
#include "platform/text/UTF.h"
#include "platform/toolbox/PString.h"
#include "platform/toolbox/Resources.h"
#include "platform/views/LControl.h"
#include "platform/views/URegistrar.h"
#include "platform/views/UTextDrawing.h"

namespace {

constexpr SInt16 kEmptyToAlert = 154;
constexpr SInt16 kCannotSendAlert = 155;
constexpr SInt16 kGoOnlineAlert = 143;
constexpr SInt16 kStopSendingItem = 22;
constexpr SInt16 kProgressStrings = 133;
constexpr SInt16 kNetErrorCodeItem = 7;
constexpr size_t kMaxSignature = 4096;

std::string Item(SInt16 inList, SInt16 inIndex) {
    std::string text;
    GetIndexedString(inList, inIndex, text);
    return text;
}

// The user's signature: ~/.signature, as mail programs here read it.
std::string Signature() {
    const char* home = std::getenv("HOME");
    if (home == nullptr || *home != '/') return std::string();
    std::ifstream in(std::string(home) + "/.signature", std::ios::binary);
    std::string text(kMaxSignature, '\0');
    in.read(text.data(), std::streamsize(text.size()));
    // gcount is 0 when the file is missing or empty, so both give an empty signature. A longer
    // file is cut at kMaxSignature bytes.
    text.resize(size_t(in.gcount()));
    while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
    for (char& c : text)
        if (c == '\n') c = '\r';
    return text;
}

}  // namespace

// ---------------------------------------------------------------------------------------
// The send: one message to the mail server on a thread of its own. The window hears the
// connection's progress and, at the end, 202; it may drop the thread before (the stop
// button, the window closing), which then ends without telling anyone.

class CEmailWindow::SendThread : public LThread, public LBroadcaster {
public:
    SendThread(LMailMessage inMessage, std::string inServer, LListener* inWindow)
        : mMessage(std::move(inMessage)), mServer(std::move(inServer)), mWindow(inWindow) {
        mConnection.AddListener(inWindow);
        AddListener(inWindow);
    }
    // The window lets the send go: it stops, and nobody hears of it any more.
    void Forget() {
        // Both broadcasters are detached before Abort, so that nothing the broken-off connection
        // still says can reach a window that may be closing.
        mConnection.RemoveListener(mWindow);
        RemoveListener(mWindow);
        mConnection.Abort();
    }

protected:
    // A refusal is not reported as 619, since it has its own message, msg_SMTPRefused. The pointer
    // sent with 619 leads to a local variable, so the listener has to copy the value during the
    // call. The end message follows success and failure alike and comes last, because the window
    // then stops using its pointer to this thread.
    void* Run() override {
        try {
            mConnection.SendOneMessage(mServer, mMessage);
        } catch (const LException& e) {
            if (e.GetErrorCode() != kSMTPRefusedErr) {
                long code = e.GetErrorCode();
                mConnection.BroadcastMessage(619, &code);  // the server could not be reached
            }
        }
        BroadcastMessage(CEmailWindow::msg_SendEnded, this);
        return nullptr;
    }

private:
    LMailMessage mMessage;
    std::string mServer;
    LListener* mWindow;
    LSMTPConnection mConnection;
};

// ---------------------------------------------------------------------------------------
// CMailTextField

CMailTextField::CMailTextField(PaneIDT inID, const Rect& inFrame, LView* inSuperView, LCommander* inSuper)
    : LEditField(inID, inFrame, inSuperView, std::string(), 0, true, inSuper) {
    // Lines wrap at the field's edge, and a Return is a line break.
    mEngine = std::make_unique<TXNObject>(Rect{}, kTXNDontDrawSelectionWhenInactiveMask);
    // The new engine replaces the one the base class made, so the style is set here and its empty
    // rectangle is fitted to the field.
    mEngine->SetStyle(UTextDrawing::ThemeStyle(kThemeSystemFont));
    AlignTextEditRects();
}

LPane* CMailTextField::Create(const ViewData& inData, LView* inSuperView, LCommander* inCommander) {
    auto* field = new CMailTextField(inData.GetInt("id", PaneIDT_Unspecified), URegistrar::FrameOf(inData), inSuperView,
                                     inCommander);
    URegistrar::ApplyPaneData(*field, inData);
    return field;
}

// Return (0x0D) and Enter (0x03) go straight into the engine as a line break. That bypasses
// LEditField, so the redraw and the change notice have to be given here. With the command key
// held, both keys take the base class's path.
bool CMailTextField::HandleKeyPress(const EventRecord& inKeyEvent) {
    const char c = char(inKeyEvent.message & charCodeMask);
    if ((c == 0x0D || c == 0x03) && (inKeyEvent.modifiers & cmdKey) == 0) {
        mEngine->Type(u"\r");
        Refresh();
        UserChangedText();
        return true;
    }
    return LEditField::HandleKeyPress(inKeyEvent);
}

bool CMailTextField::ObeyCommand(CommandT inCommand, void* ioParam) {
    if (inCommand == CEmailWindow::cmd_TabSelect) {
        SwitchTarget(this);
        return true;
    }
    return LEditField::ObeyCommand(inCommand, ioParam);
}

// The selection is set a second time because typing leaves the insertion point behind the new
// text. With an empty string the call just moves the point to the start, which FinishCreateSelf
// uses to put it above the signature.
void CMailTextField::InsertAtStart(const std::u16string& inText) {
    mEngine->SetSelection(0, 0);
    if (!inText.empty()) mEngine->Type(inText);
    mEngine->SetSelection(0, 0);
    Refresh();
}

// ---------------------------------------------------------------------------------------
// CEmailWindow

LPane* CEmailWindow::Create(const ViewData& inData, LView*, LCommander* inCommander) {
    return URegistrar::MakeWindow<CEmailWindow>(inData, inCommander, kMailWindowID);
}

CEmailWindow* CEmailWindow::SendMailTo(CURL& inURL) {
    auto* window = dynamic_cast<CEmailWindow*>(WindowTools::Open(kMailWindowID, nullptr));
    if (window != nullptr) window->SetAddress(inURL);
    return window;
}

void CEmailWindow::FinishCreateSelf() {
    LWindow::FinishCreateSelf();
    for (PaneIDT id : {kSendButton})
        if (auto* control = dynamic_cast<LControl*>(FindPaneByID(id))) control->AddListener(this);
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowManager::GetSize(kMailWindowKind, left, top, width, height);
    WindowTools::ResizeForScreen(this, left, top, width, height);
    // Kept because Send replaces the title with the stop text; SendEnded puts this one back.
    mSendTitle = WindowTools::GetText(this, kSendButton);
    if (auto* body = dynamic_cast<CMailTextField*>(FindPaneByID(kBodyField))) {
        const std::string signature = Signature();
        if (!signature.empty()) {
            // "-- " on a line of its own is the usual mark before a mail signature. For the
            // signature "Jo" the field holds "\r-- \rJo", so its first line is free for the
            // message.
            body->SetText(UTF8ToUTF16("\r-- \r" + signature));
            body->InsertAtStart(std::u16string());
        }
    }
    if (auto* to = dynamic_cast<LEditField*>(FindPaneByID(kToField))) SetLatentSub(to);
}

CEmailWindow::~CEmailWindow() {
    // Once mThreadEnded is set the thread deletes itself and mThread no longer points to anything
    // usable, so Forget may be called only before that. A send still running must be let go, or it
    // would broadcast to a destroyed window.
    if (mThread != nullptr && !mThreadEnded) mThread->Forget();
    mThread = nullptr;
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowTools::GetWindSize(this, left, top, width, height);
    WindowManager::SetSize(kMailWindowKind, left, top, width, height);
}

void CEmailWindow::SetAddress(CURL& inURL) {
    const std::string text = inURL.GetURL() != nullptr ? inURL.GetURL() : "";
    const size_t colon = text.find(':');
    // What follows the first colon is parsed, so "mailto:X?subject=Hi" passes on "X?subject=Hi";
    // an address without a colon passes on an empty text. The To field is set in either case, the
    // others only when there is text for them.
    const MailToFields fields = ParseMailTo(colon == std::string::npos ? std::string() : text.substr(colon + 1));
    WindowTools::SetText(this, kToField, fields.to);
    if (!fields.subject.empty()) SetSubject(fields.subject);
    if (!fields.bcc.empty()) WindowTools::SetText(this, kBccField, fields.bcc);
    if (!fields.cc.empty()) WindowTools::SetText(this, kCcField, fields.cc);
    if (!fields.body.empty()) SetBody(fields.body.c_str());
}

void CEmailWindow::SetSubject(const std::string& inSubject) { WindowTools::SetText(this, kSubjectField, inSubject); }

void CEmailWindow::SetBody(const char* inText) {
    if (auto* body = dynamic_cast<CMailTextField*>(FindPaneByID(kBodyField)))
        body->InsertAtStart(UTF8ToUTF16(inText != nullptr ? inText : ""));
}

std::string CEmailWindow::GetStatusText() const {
    return WindowTools::GetText(const_cast<CEmailWindow*>(this), kStatusCaption);
}

void CEmailWindow::SetStatus(SInt16 inItem, const std::string& inName) {
    std::string text = Item(kProgressStrings, inItem);
    if (const size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, inName);
    if (!text.empty()) WindowTools::SetText(this, kStatusCaption, text);
}

void CEmailWindow::Send() {
    // Cleared first, so a send after a failed one starts afresh. The early returns below leave
    // mThread null, so the button still means send.
    mError = false;
    LMailMessage message;
    const std::string address = UserMailAddress();
    StartMailMessage(message, address);
    const std::string to = WindowTools::GetText(this, kToField);
    if (to.empty()) {
        Dialog::Do(kEmptyToAlert);
        return;
    }
    message.SetTo(to);
    message.SetBcc(WindowTools::GetText(this, kBccField));
    message.SetCc(WindowTools::GetText(this, kCcField));
    Str255 subject = {0};
    SetPString(subject, WindowTools::GetText(this, kSubjectField).c_str());
    HeaderToQuotedPrintable(subject);
    message.SetSubject(std::string(reinterpret_cast<const char*>(subject + 1), subject[0]));
    // The body is the program's own text, UTF-8.
    message.SetContentType("text/plain; charset=\"utf-8\"");
    message.SetHeader("Content-Transfer-Encoding", "Quoted-Printable");
    std::string body = WindowTools::GetText(this, kBodyField);
    if (body.empty()) body = " ";
    SMTPEncode(body);
    message.SetBody(body);
    mServer = UserMailServer();
    if (!message.IsReady() || mServer.empty()) {
        Dialog::Do(kCannotSendAlert);
        return;
    }
    if (Preferences::sOfflineMode != 0) {
        if (Dialog::Do(kGoOnlineAlert) == 901) return;
        Preferences::GoOffline(false);
    }
    WindowTools::SetText(this, kSendButton, Item(kInterfaceStrings, kStopSendingItem));
    // The order matters: old progress and the end flag are reset before there is a new thread, and
    // mThread is set and the repeated calls are started before Resume lets the thread run and
    // broadcast.
    mProgress.clear();
    mThreadEnded = false;
    mThread = new SendThread(std::move(message), mServer, this);
    StartRepeating();
    mThread->Resume();
}

// Serves both ends of a send: one that finished by itself, and one stopped by the button, where
// the thread is still alive and has to forget the window. Reports still waiting are dropped, so
// they cannot show up in the next send.
void CEmailWindow::SendEnded() {
    if (mThread != nullptr && !mThreadEnded) mThread->Forget();
    mThread = nullptr;
    StopRepeating();
    mProgress.clear();
    WindowTools::SetText(this, kSendButton, mSendTitle);
}

void CEmailWindow::ListenToMessage(MessageT inMessage, void* ioParam) {
    if (inMessage == msg_Send) {
        if (mThread == nullptr) {
            Send();
            return;
        }
        // A press during a send stops it. Unless a failure has been shown, the window then closes
        // as well.
        SendEnded();
        if (!mError) DoClose();
        return;
    }
    // The send thread's messages: windows change only on the main thread, so they wait for it.
    if (inMessage == msg_SendEnded) mThreadEnded = true;  // it is deleted as it returns
    long value = 0;
    if ((inMessage == msg_SMTPRefused || inMessage == 619) && ioParam != nullptr) value = *static_cast<long*>(ioParam);
    mProgress.emplace_back(inMessage, value);
}

void CEmailWindow::SpendTime(const EventRecord&) {
    std::vector<std::pair<MessageT, long>> waiting;
    // Swapped out because Progress can reach SendEnded, which clears mProgress; a loop over the
    // member itself would then run over erased elements.
    waiting.swap(mProgress);
    for (const auto& [message, value] : waiting) {
        Progress(message, value);
        if (message == msg_SendEnded) return;  // the window may be gone
    }
}

void CEmailWindow::Progress(MessageT inMessage, long inValue) {
    switch (inMessage) {
        case msg_SendEnded:
            SendEnded();
            if (!mError) DoClose();
            return;
        case msg_SMTPConnecting: SetStatus(17, mServer); return;
        case msg_SMTPConnected: SetStatus(18, mServer); return;
        case msg_SMTPSending: SetStatus(20, mServer); return;
        case 606: SetStatus(21, mServer); return;
        case msg_SMTPRefused: {
            mError = true;
            // The server's answer code in the network error text.
            std::string text = Item(kNetErrorStrings, kNetErrorCodeItem);
            if (const size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, std::to_string(inValue));
            WindowTools::SetText(this, kStatusCaption, text);
            return;
        }
        case msg_SMTPSent:
            if (!mError) SetStatus(19, mServer);
            return;
        case 619: {
            mError = true;
            std::string text = Item(kProgressStrings, 23);
            if (const size_t at = text.find('@'); at != std::string::npos) text.replace(at, 1, mServer);
            WindowTools::SetText(this, kStatusCaption, text + std::to_string(inValue));
            return;
        }
        default: return;
    }
}

void RegisterMailWindowClasses() {
    URegistrar::RegisterClass("EmlW", &CEmailWindow::Create);
    URegistrar::RegisterClass("EmlT", &CMailTextField::Create);
}
