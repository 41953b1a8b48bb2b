// tolm-js FILE.js...: runs script files, in order, in one script engine without a window (as
// the proxy auto-config engine runs), with a `print` function that writes its arguments,
// separated by blanks, and a newline to standard output. Parse errors, runtime errors and
// uncaught exceptions go to standard error with their number (where they have one) and line,
// and make the exit status 1; warnings are reported but do not fail the run.
//
// Files are UTF-8; characters beyond Latin-1 reach the engine as \uXXXX escapes, as the
// browser hands script text over, and the line and paragraph separators as line feeds.

#include "foundation/UnicodeText.h"
#include "scripting/bridge/ScriptHelperGroup.h"
#include "zeph/ZeEvaluator.h"
#include "zeph/Zeph.h"
#include "zeph/ZephControl.h"
#include "zeph/ZephErrors.h"
#include "zeph/ZephFunction.h"
#include "zeph/ZephGlobals.h"
#include "zeph/ZephList.h"
#include "zeph/ZephMemory.h"
#include "zeph/ZephMessages.h"
#include "zeph/ZephProperty.h"
#include "zeph/ZephSourceText.h"
#include "zeph/ZephStringFunction.h"
#include "zeph/ZephTypeString.h"
#include "zeph/ZephWorld.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string ToUTF8(const char16_t* units, int32_t length) {
    std::string out;
    for (int32_t i = 0; i < length; ++i) {
        uint32_t c = units[i];
        if (c >= 0xD800 && c < 0xDC00 && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] < 0xE000)
            c = 0x10000 + ((c - 0xD800) << 10) + (units[++i] - 0xDC00);
        UnicodeText::AppendUTF8(out, c);
    }
    return out;
}

// UTF-8 to the engine's 8-bit form; a malformed byte is taken as Latin-1.
std::string ToScriptText(const std::string& utf8) {
    std::u16string units;
    units.reserve(utf8.size());
    for (size_t i = 0; i < utf8.size();) {
        const auto b = static_cast<unsigned char>(utf8[i]);
        int extra = b >= 0xF0 ? 3 : b >= 0xE0 ? 2 : b >= 0xC0 ? 1 : 0;
        uint32_t c = extra == 3 ? (b & 0x07) : extra == 2 ? (b & 0x0F) : extra == 1 ? (b & 0x1F) : b;
        bool ok = b < 0x80 || extra > 0;
        for (int k = 1; ok && k <= extra; ++k) {
            const auto n = i + size_t(k) < utf8.size() ? static_cast<unsigned char>(utf8[i + size_t(k)]) : 0;
            ok = (n & 0xC0) == 0x80;
            c = (c << 6) | (n & 0x3F);
        }
        if (!ok) {
            c = b;
            extra = 0;
        }
        i += size_t(extra) + 1;
        if (c < 0x10000) {
            units.push_back(char16_t(c));
        } else {
            c -= 0x10000;
            units.push_back(char16_t(0xD800 + (c >> 10)));
            units.push_back(char16_t(0xDC00 + (c & 0x3FF)));
        }
    }
    return UnicodeToZeph(units.data(), units.size(), ZephSourceForm::kFile);
}

// The whole file; false when it cannot be opened or read. Plain stdio: the stream library
// would bring its locale facets into the shell, several hundred KB of code mapped at every
// start.
bool ReadFile(const char* path, std::string& bytes) {
    std::FILE* file = std::fopen(path, "rb");
    if (!file) return false;
    char buffer[1 << 16];
    std::size_t count;
    while ((count = std::fread(buffer, 1, sizeof buffer, file)) > 0) bytes.append(buffer, count);
    const bool ok = !std::ferror(file);
    std::fclose(file);
    return ok;
}

class PrintFunction final : public ZephFunction {
public:
    explicit PrintFunction(Zeph* engine) : ZephFunction(engine, "print", nullptr, 1) {}

    ZephValue Call(ZephList* arguments, ZephTypeObject*, ZephTypeObject*) override {
        std::string line;
        for (int32_t i = 0; arguments && i < arguments->getCount(); ++i) {
            ZephTypeString* text = arguments->getValue(i)->ToString();
            if (!text || ZephErrors::isError()) return nullptr;
            if (i) line += ' ';
            line += ToUTF8(text->getUnicode(), text->getLength());
        }
        line += '\n';
        std::fwrite(line.data(), 1, line.size(), stdout);
        return ZephGlobals::globalUndefined;
    }
};

// Answers the engine's questions as the browser does and reports its errors.
class ShellListener final : public ScriptHelperListener {
public:
    void ListenToMessage(MessageT message, void* data) override {
        switch (message) {
            case kZephMsgResourceString: {
                // Noted for the report of the error whose text this is.
                const auto* block = static_cast<const ZephResourceStringMessage*>(data);
                mListID = block->listID;
                mIndex = block->index;
                ScriptHelperListener::ListenToMessage(message, data);
                break;
            }
            case kZephMsgParseError:
            case kZephMsgRuntimeError: Report(message, *static_cast<ZephErrorMessage*>(data)); break;
            default: ScriptHelperListener::ListenToMessage(message, data); break;
        }
    }

    std::string file;
    bool failed = false;

private:
    void Report(MessageT message, const ZephErrorMessage& block) {
        std::string out = file + ':';
        if (block.startLine >= 0) out += std::to_string(block.endLine) + ':';
        out += ' ';
        const bool warning = block.kind == 1;
        if (message == kZephMsgParseError && mListID == kZephParseErrorList)
            out += "parse error " + std::to_string(mIndex);
        else if (warning && mListID == kZephWarningList)
            out += "warning " + std::to_string(mIndex);
        else
            out += warning ? "warning" : "error";
        out += ": " + ToUTF8(block.message, block.messageLength) + '\n';
        std::fflush(stdout);
        std::fputs(out.c_str(), stderr);
        if (!warning) failed = true;
        mListID = 0;
        mIndex = 0;
    }

    uint16_t mListID = 0;
    uint16_t mIndex = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fputs("usage: tolm-js FILE.js...\n", stderr);
        return 2;
    }
    ShellListener listener;
    ZephControl::init(&listener);
    ZeEvaluator::Install();
    Zeph* engine = ZephControl::openWindow(-1, nullptr, nullptr, nullptr, nullptr, 0, 3600);
    if (!engine) {
        std::fputs("tolm-js: the script engine could not be made\n", stderr);
        return 2;
    }
    engine->AddListener(&listener);
    {
        Zeph* previous = ZephControl::setActiveDocument(engine);
        ZephWorld::createGlobalProperties(*engine);
        engine->getGlobalPredefObject()->Put("print", new PrintFunction(engine), prDontEnum, false);
        ZephControl::setActiveDocument(previous);
    }
    int status = 0;
    for (int i = 1; i < argc; ++i) {
        std::string bytes;
        if (!ReadFile(argv[i], bytes)) {
            std::fprintf(stderr, "tolm-js: cannot read %s\n", argv[i]);
            status = 1;
            continue;
        }
        const std::string text = ToScriptText(bytes);
        listener.file = argv[i];
        listener.failed = false;
        // Lines are reported from 1.
        engine->Call(text.c_str(), 1, 0, nullptr);
        std::fflush(stdout);
        if (listener.failed) status = 1;
    }
    ZephControl::shutdown();
    return status;
}
