#include "app/shell/Speak.h"

#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "document/tree/Node.h"
#include "document/tree/NodeAttr.h"
#include "document/tree/NodeDisplay.h"
#include "document/tree/NodeIterator.h"
#include "document/tree/NodeText.h"
#include "document/tree/parser/HTMLVocabulary.h"
#include "platform/framework/LCommander.h"
#include "platform/services/SpeechOutput.h"
#include "platform/text/UTF.h"

std::unique_ptr<Speak> Speak::sReader;
std::function<void(const std::string&)> Speak::sSpokenHook;

// Named: the program is built as unity files, where other files' helpers share this scope.
namespace SpeakSteps {

// Frames within frames and iframes within iframes: as deep as a page may nest them, and no
// further should a page manage to point one at itself.
constexpr int kDeepestNesting = 16;

// Boxes that stand apart from the text around them, each read after a pause: blocks, and
// tables with their rows and cells (a table's words would otherwise run together).
bool StandsApart(int16_t inDisplay) {
    switch (inDisplay) {
        case kDisplayInlineBlock: return false;
        case kDisplayTable:
        case kDisplayTableRow:
        case kDisplayTableCell: return true;
        default: return NodeDisplay::DisplayIsBlock(inDisplay);
    }
}

bool HasVisibleCharacter(const std::u16string& inText) {
    for (char16_t c : inText)
        if (c != u' ' && c != u'\t' && c != u'\r' && c != u'\n' && c != u'\f' && c != u'\u00A0') return true;
    return false;
}

class Collector {
public:
    std::vector<std::string> chunks;

    void Pause() {
        // One pause where blocks nest or follow a line break: a run of them says no more.
        if (chunks.empty() || chunks.back() != Speak::kPause) chunks.emplace_back(Speak::kPause);
    }
    void Text(const std::u16string& inText) {
        if (!HasVisibleCharacter(inText)) return;
        std::string text = UTF16ToUTF8(inText);
        for (char& c : text)
            if (c == '\r' || c == '\n' || c == '\t' || c == '\f') c = ' ';
        chunks.push_back(std::move(text));
    }
    void Attribute(Node* inElement, int16_t inAttribute) {
        NodeAttr* attribute = inElement->GetAttribute(inAttribute);
        const UniChar* value = nullptr;
        if (attribute == nullptr || !attribute->GetValue(&value) || value == nullptr) return;
        std::u16string text;
        for (const UniChar* c = value; *c; ++c) text.push_back(char16_t(*c));
        Text(text);
    }

    void Page(Document& inDocument, int inDepth) {
        if (inDepth > kDeepestNesting) return;
        if (inDocument.GetFrameNode() != nullptr) {
            // A frameset says nothing itself: its frames, each followed by a pause.
            for (long n = 1; n <= inDocument.CountFrames(); ++n) {
                if (Document* frame = inDocument.GetFrame(short(n))) Page(*frame, inDepth + 1);
                Pause();
            }
            return;
        }
        Node* body = inDocument.GetBodyNode();
        if (body == nullptr) return;
        NodeIterator walk(body, nullptr);
        for (Node* node = body; node != nullptr;) {
            node = walk.GetNext(Visit(node, inDepth) ? 1 : 0, nullptr);
        }
    }

private:
    // Reads what the node itself says; whether the walk goes inside it.
    bool Visit(Node* inNode, int inDepth) {
        if (inNode->IsTextNode()) {
            const UniChar* text = static_cast<NodeText*>(inNode)->GetText();
            if (text != nullptr) Text(std::u16string(reinterpret_cast<const char16_t*>(text)));
            return false;
        }
        if (!inNode->IsElement()) return false;
        const int16_t display = NodeDisplay::Of(inNode);
        // What the page does not show is not read: scripts and style sheets in the body, and
        // hidden elements.
        if (display == kDisplayNone || inNode->GetTag() == kTagScript || inNode->GetTag() == kTagStyle) return false;
        bool enter = true;
        switch (inNode->GetTag()) {
            case kTagApplet:
            case kTagEmbed:
            case kTagSelect:
            case kTagTextarea: enter = false; break;
            case kTagBr: Pause(); break;
            case kTagIframe:
                if (TreeDocument* nested = inNode->GetHTMLDocument())
                    Page(*static_cast<Document*>(nested), inDepth + 1);
                enter = false;
                break;
            case kTagImg:
            case kTagImage: Attribute(inNode, kAttrAlt); break;
            case kTagObject:
                Attribute(inNode, kAttrAlt);
                enter = false;
                break;
            case kTagTable: Attribute(inNode, kAttrSummary); break;
            default: break;
        }
        // Each block starts after a pause.
        if (StandsApart(display)) Pause();
        return enter;
    }
};

}  // namespace SpeakSteps

Speak::Speak(std::unique_ptr<SpeechOutput> inOutput) : mOutput(std::move(inOutput)) {}

Speak::~Speak() = default;

bool Speak::SpeechAvailable() { return SpeechOutput::Open() != nullptr; }

std::vector<std::string> Speak::CollectPage(Document& inDocument) {
    SpeakSteps::Collector collector;
    collector.Page(inDocument, 0);
    return std::move(collector.chunks);
}

bool Speak::Begin(std::vector<std::string> inChunks) {
    Stop();
    std::unique_ptr<SpeechOutput> output = SpeechOutput::Open();
    if (output == nullptr) return false;
    bool anyText = false;
    for (const std::string& chunk : inChunks) anyText = anyText || chunk != kPause;
    if (!anyText) return false;
    sReader.reset(new Speak(std::move(output)));
    sReader->mChunks.assign(std::make_move_iterator(inChunks.begin()), std::make_move_iterator(inChunks.end()));
    sReader->StartIdling();
    LCommander::SetUpdateCommandStatus(true);
    return true;
}

bool Speak::Start(const std::string& inText) {
    if (inText.empty()) return false;
    return Begin({inText});
}

bool Speak::Start(Document* inDocument) {
    if (inDocument == nullptr) {
        BrowserWindow* front = BrowserWindow::GetTopBrowser();
        BrowserArea* tab = front != nullptr ? front->GetCurrentTab() : nullptr;
        inDocument = tab != nullptr ? tab->GetDocument() : nullptr;
    }
    if (inDocument == nullptr) return false;
    return Begin(CollectPage(*inDocument));
}

void Speak::Stop() {
    if (sReader == nullptr) return;
    LCommander::SetUpdateCommandStatus(true);
    sReader.reset();  // stops the synthesizer
}

void Speak::SpendTime(const EventRecord& inMacEvent) {
    if (mOutput->Busy()) return;
    if (mPauseEnd != 0) {
        if (inMacEvent.when < mPauseEnd) return;
        mPauseEnd = 0;
    } else if (!mChunks.empty() && mChunks.front() == kPause) {
        mChunks.pop_front();
        mPauseEnd = inMacEvent.when + kPauseTicks;
        if (mPauseEnd == 0) mPauseEnd = 1;  // 0 means none
        if (sSpokenHook) sSpokenHook(kPause);
        return;
    }
    // The text up to the next pause goes as one stretch: one start of the synthesizer for it,
    // and no gap where the page has none.
    std::string stretch;
    while (!mChunks.empty() && mChunks.front() != kPause) {
        if (!stretch.empty()) stretch += ' ';
        stretch += mChunks.front();
        mChunks.pop_front();
    }
    if (stretch.empty()) {
        if (mChunks.empty()) Stop();  // the reading is over: the reader goes
        return;
    }
    if (sSpokenHook) sSpokenHook(stretch);
    if (!mOutput->Speak(SpeechOutput::EscapeText(stretch))) Stop();
}
