#include "app/shell/Speak.h"

#include "browser/page/BrowserArea.h"
#include "browser/window/BrowserWindow.h"
#include "document/controller/Document.h"
#include "platform/framework/LCommander.h"
#include "platform/services/SpeechOutput.h"

std::unique_ptr<Speak> Speak::sReader;

namespace {

// The pause between a page's blocks: a third of a second.
constexpr char kSpeechPause[] = "<break time=\"333ms\"/>";

// A page's text as the reader speaks it: each block (parted by an empty line) followed by a
// pause, single line ends as spaces.
std::string PageSpeech(const std::string& inText) {
    std::string speech;
    size_t at = 0;
    while (at < inText.size()) {
        size_t end = inText.find("\r\r", at);
        if (end == std::string::npos) end = inText.size();
        std::string block = inText.substr(at, end - at);
        for (char& c : block)
            if (c == '\r' || c == '\n' || c == '\t') c = ' ';
        if (block.find_first_not_of(' ') != std::string::npos) speech += SpeechOutput::EscapeText(block) + kSpeechPause;
        at = end + 2;
    }
    return speech;
}

}  // namespace

Speak::Speak(std::unique_ptr<SpeechOutput> inOutput) : mOutput(std::move(inOutput)) {}

Speak::~Speak() = default;

bool Speak::SpeechAvailable() { return SpeechOutput::Open() != nullptr; }

bool Speak::Begin(const std::string& inSSML) {
    Stop();
    std::unique_ptr<SpeechOutput> output = SpeechOutput::Open();
    if (output == nullptr || inSSML.empty() || !output->Speak(inSSML)) return false;
    sReader.reset(new Speak(std::move(output)));
    sReader->StartIdling();
    LCommander::SetUpdateCommandStatus(true);
    return true;
}

bool Speak::Start(const std::string& inText) { return Begin(SpeechOutput::EscapeText(inText)); }

bool Speak::Start(Document* inDocument) {
    if (inDocument == nullptr) {
        BrowserWindow* front = BrowserWindow::GetTopBrowser();
        BrowserArea* tab = front != nullptr ? front->GetCurrentTab() : nullptr;
        inDocument = tab != nullptr ? tab->GetDocument() : nullptr;
    }
    if (inDocument == nullptr) return false;
    return Begin(PageSpeech(inDocument->GetAllText()));
}

void Speak::Stop() {
    if (sReader == nullptr) return;
    LCommander::SetUpdateCommandStatus(true);
    sReader.reset();  // stops the synthesizer
}

void Speak::SpendTime(const EventRecord&) {
    // The reading is over once the synthesizer is done: the reader goes.
    if (!mOutput->Busy()) Stop();
}
