/*
 * Joins a source text view to two scroll bars and feeds it text, either handed in directly or read
 * from a file and decoded. Both ways end in the view's SetContent followed by AdjustScrollBars,
 * which copies the view's image size, frame size and position into the bars. The view's scrolled
 * hook also calls AdjustScrollBars, and a moved bar reaches ListenToMessage, which scrolls the
 * view. Both sides compare positions before acting, so a bar and a view that already agree leave
 * each other alone.
 */
#include "browser/fields/CSourceWindow.h"

#include <algorithm>

#include "browser/fields/CSourceTextField.h"
#include "browser/window/WindowManager.h"
#include "browser/window/WindowTools.h"
#include "foundation/UnicodeText.h"
#include "platform/files/Files.h"
#include "platform/views/ScrollbarControl.h"

namespace {

constexpr UInt8 kSourceWindowKind = 4;
constexpr SInt32 kBar = 16;
constexpr MessageT msg_SourceVertical = 1451;
constexpr MessageT msg_SourceHorizontal = 1452;
constexpr long kDecodeChunk = 512;

}  // namespace

CSourceWindow::CSourceWindow(LCommander* inSuper)
    : LWindow(Rect{80, 80, 680, 880}, "Source", windAttr_Regular, inSuper) {
    SetPaneID(kWindowID);
    SInt16 left = 80, top = 80, width = 800, height = 600;
    WindowManager::GetSize(kSourceWindowKind, left, top, width, height);
    // The window takes its size before GetFrameSize is asked, because the field and both bars are
    // laid out from it. In a frame of 800 by 600 the field gets 784 by 584 and the vertical bar
    // runs from 784 to 800.
    WindowTools::ResizeForScreen(this, left, top, width, height);
    SDimension32 size;
    GetFrameSize(size);
    mField = new CSourceTextField(Rect{0, 0, size.height - kBar, size.width - kBar}, this, this);
    mField->SetFrameBinding(SBooleanRect{true, true, true, true});
    mVertical = new ScrollbarControl(0, Rect{-1, size.width - kBar, size.height - kBar + 1, size.width}, this,
                                     msg_SourceVertical, 0, 0, 0, 0);
    // Unbound on the left but bound on the right, the bar keeps its width and follows the right
    // edge.
    mVertical->SetFrameBinding(SBooleanRect{false, true, true, true});
    mHorizontal = new ScrollbarControl(0, Rect{size.height - kBar, -1, size.height, size.width - kBar + 1}, this,
                                       msg_SourceHorizontal, 0, 0, 0, 0);
    mHorizontal->SetFrameBinding(SBooleanRect{true, false, true, true});
    mVertical->AddListener(this);
    mHorizontal->AddListener(this);
    mField->SetScrolledHook([this] { AdjustScrollBars(); });
    AdjustScrollBars();
}

CSourceWindow::~CSourceWindow() {
    SInt16 left = 0, top = 0, width = 0, height = 0;
    WindowTools::GetWindSize(this, left, top, width, height);
    WindowManager::SetSize(kSourceWindowKind, left, top, width, height);
    // The hook captures this window, so it is cleared before the window's members go; a later
    // scroll of the field must not reach AdjustScrollBars.
    if (mField) mField->SetScrolledHook(nullptr);
}

CSourceWindow* CSourceWindow::OpenOnce(LCommander* inSuper) {
    for (LWindow* window : LWindow::GetWindowList())
        if (auto* source = dynamic_cast<CSourceWindow*>(window)) {
            source->Select();
            return source;
        }
    auto* window = new CSourceWindow(inSuper);
    window->Show();
    window->Select();
    return window;
}

void CSourceWindow::SetContent(const UniChar* inText, SInt32 inLength, SInt32 inLine, SInt32 inColumn) {
    mField->SetContent(inText, inLength, inLine, inColumn);
    AdjustScrollBars();
}

bool CSourceWindow::SetContent(const FSSpec& inFile, const char* inCharset, SInt32 inLine, SInt32 inColumn) {
    std::string bytes;
    if (ReadWholeFile(inFile, bytes) != noErr) return false;
    UnicodeText decoder;
    decoder.SetInputEncoding(inCharset && *inCharset ? inCharset : "utf-8");
    // A file of 1300 bytes goes in as 512, 512 and 276; DataFinished follows the last piece,
    // before the text is read.
    for (size_t at = 0; at < bytes.size(); at += kDecodeChunk)
        decoder.AddData(bytes.data() + at, long(std::min<size_t>(kDecodeChunk, bytes.size() - at)));
    decoder.DataFinished();
    if (!decoder.mText || decoder.mTextLength <= 0) return false;
    // Reached only after a successful decode, so a failed read leaves the earlier text both here
    // and in the view.
    mText.assign(decoder.mText, decoder.mText + decoder.mTextLength);
    SetContent(reinterpret_cast<const UniChar*>(mText.data()), SInt32(mText.size()), inLine, inColumn);
    return true;
}

void CSourceWindow::AdjustScrollBars() {
    if (!mField || !mVertical || !mHorizontal) return;
    SDimension32 image, frame;
    mField->GetImageSize(image);
    mField->GetFrameSize(frame);
    SPoint32 scroll;
    mField->GetScrollPosition(scroll);
    // An image 5000 high in a frame of 584 scrolls up to 4416; an image smaller than the frame
    // gives 0 instead of a negative maximum.
    mVertical->SetMaxValue(std::max<SInt32>(0, image.height - frame.height));
    mVertical->SetViewSize(frame.height);
    mHorizontal->SetMaxValue(std::max<SInt32>(0, image.width - frame.width));
    mHorizontal->SetViewSize(frame.width);
    if (mVertical->GetValue() != scroll.v) mVertical->SetValue(scroll.v);
    if (mHorizontal->GetValue() != scroll.h) mHorizontal->SetValue(scroll.h);
}

void CSourceWindow::ListenToMessage(MessageT inMessage, void* ioParam) {
    if (!ioParam || !mField) return;
    const SInt32 value = *static_cast<SInt32*>(ioParam);
    SPoint32 scroll;
    mField->GetScrollPosition(scroll);
    if (inMessage == msg_SourceVertical && value != scroll.v)
        mField->ScrollImageTo(scroll.h, value, ERedraw::Yes);
    else if (inMessage == msg_SourceHorizontal && value != scroll.h)
        mField->ScrollImageTo(value, scroll.v, ERedraw::Yes);
}
